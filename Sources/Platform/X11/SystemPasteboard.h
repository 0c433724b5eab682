#pragma once

#include "Core/Clock.h"
#include "Protocols/PasteboardAccessing.h"

#include <memory>

namespace vimo {

// The X11 CLIPBOARD behind PasteboardAccessing: a client and owner on its own connection and thread. Type names are
// translated at this edge (public.utf8-plain-text <-> UTF8_STRING and friends, public.png <-> image/png, the
// concealed type <-> x-kde-passwordManagerHint, ...); everything else passes through as an atom of the same name.
// With a change reader installed, each change is read on reader threads of the adapter the moment the X server
// announces it, and kept until capture takes it.
class SystemPasteboard final : public PasteboardAccessing {
public:
    struct Options {
        double readTimeout = 1.5;                   // seconds one conversion may take
        qint64 defaultMaxBytes = 256 * 1024 * 1024; // the cap of the uncapped data(forType:)
        // Changes read but not yet captured: beyond either bound the oldest is dropped (and logged), never the
        // newest, and the X connection's thread never waits for capture.
        qint64 keptBytes = 128 * 1024 * 1024;
        int keptChanges = 64;
    };

    explicit SystemPasteboard(Clock& clock = SystemClock::shared());
    SystemPasteboard(Clock& clock, Options options);
    ~SystemPasteboard() override;

    qint64 changeCount() const override;
    QList<QString> types() override;
    std::optional<QByteArray> data(const QString& type) override;
    std::optional<QString> string(const QString& type) override;
    PasteboardRead data(const QString& type, qint64 maxBytes) override;
    qint64 write(const QList<ClipRepresentation>& representations, const QList<QString>& markers) override;
    void setChangeObserver(std::function<void()> observer) override;
    // While connected: XFixes tells of every owner change, and a broken connection tells the observer once.
    bool announcesChanges() const override;
    void setChangeReader(ChangeReader reader) override;
    void setReadAhead(ReadAhead readAhead) override;
    std::shared_ptr<PasteboardReading> change(qint64 changeCount) override;

    // Called once at quit: lets the desktop's clipboard manager keep what we own after we are gone.
    bool saveToClipboardManager(double timeoutSeconds = 2.0);

    bool isConnected() const;
    bool ownsClipboard() const;
    // Whether some program has fetched the content of our write with this change count (or of a later one).
    bool wasWriteFetched(qint64 changeCount) const;
    int pendingReads() const; // conversions in flight (tests wait on it before moving a manual clock)

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vimo
