#include "Platform/X11/IncrAssembler.h"

namespace vimo::x11 {

IncrAssembler::IncrAssembler(qint64 maxBytes) : maxBytes_(maxBytes) {}

IncrAssembler::State IncrAssembler::begin(qint64 announcedSize) {
    if (state_ == State::receiving && announcedSize > maxBytes_) {
        state_ = State::tooLarge;
        data_.clear();
    }
    return state_;
}

bool IncrAssembler::admits(qint64 size) {
    if (state_ != State::receiving)
        return false;
    if (size > maxBytes_ - data_.size()) {
        // An owner that streams without end stops here, at the cap, not when memory runs out.
        state_ = State::tooLarge;
        data_.clear();
        return false;
    }
    return true;
}

IncrAssembler::State IncrAssembler::add(QByteArrayView chunk, quint32 type, int format) {
    if (state_ != State::receiving)
        return state_;
    if (chunk.isEmpty()) {
        state_ = State::complete;
        return state_;
    }
    // The property may have grown since its size was asked for; the cap holds on what really came.
    if (!admits(chunk.size()))
        return state_;
    if (type_ == 0) {
        type_ = type;
        format_ = format ? format : 8;
    }
    data_.append(chunk);
    return state_;
}

} // namespace vimo::x11
