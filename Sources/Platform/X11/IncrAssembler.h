#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace vimo::x11 {

// Puts together what an owner sends chunk by chunk (INCR): the chunks in order up to the first zero-length one,
// never more than the byte cap. Pure, so the rules hold without an X server; the connection's loop feeds it the
// properties it reads.
class IncrAssembler final {
public:
    enum class State { receiving, complete, tooLarge };

    explicit IncrAssembler(qint64 maxBytes);

    // The owner's lower bound on the whole size, from the INCR property; more than the cap ends the transfer.
    State begin(qint64 announcedSize);
    // Whether a chunk of `size` bytes (its property's size, asked for before its data) still fits. A chunk that
    // does not ends the transfer as tooLarge, so the data never comes over.
    bool admits(qint64 size);
    // One chunk as read. A zero-length chunk ends the transfer. The first chunk with data names the type and
    // format of the whole. Once the transfer ended, chunks are not taken.
    State add(QByteArrayView chunk, quint32 type, int format);

    State state() const { return state_; }
    const QByteArray& data() const { return data_; }
    QByteArray takeData() { return std::move(data_); }
    quint32 type() const { return type_; } // 0 while no chunk with data came
    int format() const { return format_; }

private:
    qint64 maxBytes_;
    State state_ = State::receiving;
    QByteArray data_;
    quint32 type_ = 0;
    int format_ = 8;
};

} // namespace vimo::x11
