#pragma once

#include "Protocols/PasteboardAccessing.h"

#include <QList>
#include <QString>

namespace vimo::test {

// An in-memory clipboard: one item of typed flavours; markers are types with empty data. Every write, and every
// change a test makes "from another program", bumps the change count once.
class MemoryPasteboard : public PasteboardAccessing {
public:
    struct Flavour {
        QString type;
        std::optional<QByteArray> data; // absent: a promised type whose data cannot be read
    };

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
        return ++count_;
    }

    // Another program takes the clipboard.
    void setFromOutside(QList<Flavour> flavours) {
        flavours_ = std::move(flavours);
        ++count_;
    }
    void setText(const QString& text) { setFromOutside({{"public.utf8-plain-text", text.toUtf8()}}); }
    QByteArray text() { return data("public.utf8-plain-text").value_or(QByteArray()); }

    int writes = 0;
    int cappedReads = 0;

private:
    QList<Flavour> flavours_;
    qint64 count_ = 1;
};

} // namespace vimo::test
