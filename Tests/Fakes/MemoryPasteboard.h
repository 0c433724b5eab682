#pragma once

#include "Protocols/PasteboardAccessing.h"

#include <QList>
#include <QString>
#include <map>

namespace vimo::test {

// An in-memory clipboard: one item of typed flavours; markers are types with empty data. Every write, and every
// change a test makes "from another program", bumps the change count once and tells the change observer. With
// `keepsChanges` on, it also reads each change at once through the installed reader and keeps it, as the X11
// adapter does; change() then answers from what that reader read and nothing else.
class MemoryPasteboard : public PasteboardAccessing {
public:
    struct Flavour {
        QString type;
        std::optional<QByteArray> data; // absent: a promised type whose data cannot be read
    };

    // One change as its reader saw it.
    class KeptChange final : public PasteboardReading {
    public:
        KeptChange(qint64 count, QList<Flavour> flavours) : count_(count), flavours_(std::move(flavours)) {}
        qint64 changeCount() const override { return lostTo ? lostTo : count_; }
        QList<QString> types() override {
            if (!reading)
                return typesAsRead;
            QList<QString> out;
            for (const Flavour& f : flavours_)
                out.append(f.type);
            typesAsRead = out;
            return out;
        }
        std::optional<QByteArray> data(const QString& type) override {
            const PasteboardRead read = data(type, -1);
            return read.isOK() ? std::optional<QByteArray>(read.data) : std::nullopt;
        }
        std::optional<QString> string(const QString& type) override {
            const auto d = data(type);
            return d ? std::optional<QString>(QString::fromUtf8(*d)) : std::nullopt;
        }
        PasteboardRead data(const QString& type, qint64 maxBytes) override {
            if (!reading) {
                const auto it = readsAsRead.find({type, maxBytes});
                return it != readsAsRead.end() ? it->second : PasteboardRead{PasteboardRead::Status::failed, {}};
            }
            ++flavourReads;
            PasteboardRead read{PasteboardRead::Status::absent, {}};
            for (const Flavour& f : flavours_)
                if (f.type == type && f.data)
                    read = maxBytes >= 0 && f.data->size() > maxBytes
                               ? PasteboardRead{PasteboardRead::Status::tooLarge, {}}
                               : PasteboardRead{PasteboardRead::Status::ok, *f.data};
            readsAsRead[{type, maxBytes}] = read;
            return read;
        }

        bool reading = true; // while its reader runs; afterwards only what it read is answered
        qint64 lostTo = 0;
        int flavourReads = 0;
        QList<QString> typesAsRead;
        std::map<std::pair<QString, qint64>, PasteboardRead> readsAsRead;

    private:
        qint64 count_;
        QList<Flavour> flavours_;
    };

    bool keepsChanges = false;
    std::map<qint64, std::shared_ptr<KeptChange>> kept;

    void setChangeObserver(std::function<void()> observer) override { observer_ = std::move(observer); }
    // Whether it claims to tell the observer of every change, as the X11 adapter does while connected.
    bool announces = false;
    bool announcesChanges() const override { return announces; }
    void setChangeReader(ChangeReader reader) override { reader_ = std::move(reader); }
    void setReadAhead(ReadAhead ahead) override { readAhead = std::move(ahead); }
    ReadAhead readAhead; // what the reader allows to be read ahead, for tests to ask
    std::shared_ptr<PasteboardReading> change(qint64 changeCount) override {
        if (!keepsChanges || !reader_)
            return nullptr;
        if (const auto it = kept.find(changeCount); it != kept.end())
            return it->second;
        auto lost = std::make_shared<KeptChange>(changeCount, QList<Flavour>{});
        lost->lostTo = count_;
        return lost;
    }
    // Another program's change that the observer hears of only when the test says so (as when the poll comes first).
    bool quietChanges = false;
    void tellObserver() {
        if (observer_)
            observer_();
    }

    qint64 changeCount() const override { return count_; }
    QList<QString> types() override {
        QList<QString> out;
        for (const Flavour& f : flavours_)
            out.append(f.type);
        return out;
    }
    std::optional<QByteArray> data(const QString& type) override {
        for (const Flavour& f : flavours_)
            if (f.type == type)
                return f.data;
        return std::nullopt;
    }
    std::optional<QString> string(const QString& type) override {
        const auto d = data(type);
        return d ? std::optional<QString>(QString::fromUtf8(*d)) : std::nullopt;
    }
    PasteboardRead data(const QString& type, qint64 maxBytes) override {
        ++cappedReads;
        const auto d = data(type);
        if (!d)
            return {PasteboardRead::Status::absent, {}};
        if (maxBytes >= 0 && d->size() > maxBytes)
            return {PasteboardRead::Status::tooLarge, {}};
        return {PasteboardRead::Status::ok, *d};
    }
    qint64 write(const QList<ClipRepresentation>& reps, const QList<QString>& markers) override {
        flavours_.clear();
        for (const ClipRepresentation& r : reps)
            flavours_.append({r.uti, r.data});
        for (const QString& m : markers)
            flavours_.append({m, QByteArray()});
        ++writes;
        ++count_;
        changed();
        return count_;
    }

    // Another program takes the clipboard.
    void setFromOutside(QList<Flavour> flavours) {
        flavours_ = std::move(flavours);
        ++count_;
        changed();
    }
    void setText(const QString& text) { setFromOutside({{"public.utf8-plain-text", text.toUtf8()}}); }
    QByteArray text() { return data("public.utf8-plain-text").value_or(QByteArray()); }

    int writes = 0;
    int cappedReads = 0;

private:
    void changed() {
        if (keepsChanges && reader_) {
            auto change = std::make_shared<KeptChange>(count_, flavours_);
            kept[count_] = change;
            reader_(count_, *change);
            change->reading = false;
        }
        if (!quietChanges)
            tellObserver();
    }

    QList<Flavour> flavours_;
    qint64 count_ = 1;
    std::function<void()> observer_;
    ChangeReader reader_;
};

} // namespace vimo::test
