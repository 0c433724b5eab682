// Wall time of one capture against owners that leave requests unanswered, with the adapter's real read timeout:
// what a hung or half-hung owner costs per clipboard change. Run: scripts/with-xvfb
// build/bench/bench_capture_hung_owner
#include "Engine/Capture/CapturePipeline.h"
#include "Engine/Secrets/Redactor.h"
#include "Engine/Secrets/SecretScanner.h"
#include "Fakes/FakeFrontmostApp.h"
#include "Fakes/NullHistoryStore.h"
#include "Platform/X11/SystemPasteboard.h"
#include "XTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace vimo;
using namespace vimo::test;

namespace {

const char* outcomeName(const CaptureOutcome& outcome) {
    switch (outcome.kind) {
    case CaptureOutcome::Kind::skipped:
        return "skipped";
    case CaptureOutcome::Kind::stored:
        return "stored";
    case CaptureOutcome::Kind::concealed:
        return "concealed";
    case CaptureOutcome::Kind::storeFailed:
        return "store failed";
    }
    // Reached only if kind holds a value none of the cases name; leaving out a default label lets
    // the compiler warn when a new kind is not handled.
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SystemPasteboard pasteboard;
    if (!pasteboard.isConnected()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    FakeFrontmostApp frontmost;
    StaticSettings settings;
    settings.value = VimoSettings::defaults();
    NullHistoryStore store;
    SecretScanner scanner;
    Redactor redactor;
    SystemDateProvider date;
    CapturePipeline pipeline(pasteboard, frontmost, settings, store, scanner, redactor, date);

    // Pairs of arguments for the test client: each -h names one target whose requests it leaves
    // unanswered. Appended to "own", they leave TARGETS as the one request that gets a reply.
    const QStringList contents{"-h", "org.nspasteboard.source",
                               "-h", "text/uri-list",
                               "-h", "image/png",
                               "-h", "text/html",
                               "-h", "UTF8_STRING",
                               "-h", "text/plain",
                               "-h", "STRING"};
    // The owner field is the test client's argument list. The last two cases run the same owner
    // and differ only in keepConcealed, so their times show what that setting changes.
    struct Case {
        const char* name;
        QStringList owner;
        bool keepConcealed;
    } cases[] = {
        {"answers nothing", {"hang"}, false},
        {"image unanswered, text answered", {"own", "-h", "image/png", "-t", "UTF8_STRING=text"}, false},
        {"marker unanswered, text answered", {"own", "-h", "org.nspasteboard.source", "-t", "UTF8_STRING=text"}, false},
        {"only TARGETS answered", QStringList{"own"} + contents, false},
        {"only TARGETS answered, with a hint", QStringList{"own", "-h", "x-kde-passwordManagerHint"} + contents, false},
        {"the same, concealed clips kept", QStringList{"own", "-h", "x-kde-passwordManagerHint"} + contents, true},
    };
    // Unbuffered, so each row shows as soon as its case ends, even when the next one blocks for
    // long.
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::unique_ptr<ClientProcess> owner;
    for (const Case& c : cases) {
        settings.value.keepConcealedItems = c.keepConcealed;
        // Read before the client starts; read later, it could already include the new owner's
        // change, and the wait below would look for one more.
        const qint64 before = pasteboard.changeCount();
        // The previous owner ends by itself when this one takes the clipboard.
        auto next = startTestClient(c.owner);
        waitUntil([&] { return pasteboard.changeCount() > before; });
        // The old client object is destroyed here, after the wait, so it is still there while the
        // new one takes the clipboard.
        owner = std::move(next);
        // Started after the wait, so launching the client is not counted. 1,500,000,000 ns would
        // print as 1500 ms.
        QElapsedTimer timer;
        timer.start();
        const CaptureOutcome outcome = pipeline.capture(pasteboard.changeCount());
        std::printf("%-40s %8.0f ms  %s\n", c.name, double(timer.nsecsElapsed()) / 1e6, outcomeName(outcome));
    }
    return 0;
}
