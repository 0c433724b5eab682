#pragma once

#include "Fakes/MemoryPasteboard.h"

#include <QHash>
#include <functional>

namespace vimo::test {

// The in-memory clipboard plus what capture tests observe and provoke: which reads were made with which cap,
// owners that stall or stream without end, and changes that happen while a read is under way.
class FakePasteboard final : public MemoryPasteboard {
public:
    PasteboardRead data(const QString& type, qint64 maxBytes) override {
        cappedReadTypes.append(type);
        capsByType.insert(type, maxBytes);
        if (onRead)
            onRead(type);
        if (stallingTypes.contains(type))
            return {PasteboardRead::Status::failed, {}};
        if (endlessTypes.contains(type)) {
            // An owner that never stops sending: the read gives up once the cap is passed.
            streamedBytes.insert(type, maxBytes + 1);
            return {PasteboardRead::Status::tooLarge, {}};
        }
        inCappedRead_ = true; // the base read goes through data(type); that is not an uncapped read
        const PasteboardRead read = MemoryPasteboard::data(type, maxBytes);
        inCappedRead_ = false;
        return read;
    }
    std::optional<QByteArray> data(const QString& type) override {
        if (!inCappedRead_)
            uncappedReadTypes.append(type);
        return MemoryPasteboard::data(type);
    }
    std::optional<QString> string(const QString& type) override {
        uncappedReadTypes.append(type);
        return MemoryPasteboard::string(type);
    }
    qint64 changeCount() const override { return MemoryPasteboard::changeCount() + extraChanges; }

    QList<QString> cappedReadTypes;
    QList<QString> uncappedReadTypes;
    QHash<QString, qint64> capsByType;
    QHash<QString, qint64> streamedBytes;
    QList<QString> stallingTypes;
    QList<QString> endlessTypes;
    std::function<void(const QString& type)> onRead;
    qint64 extraChanges = 0; // another program wrote meanwhile

private:
    bool inCappedRead_ = false;
};

} // namespace vimo::test
