// Real pastes under Xvfb: the paste service writes the real clipboard and posts Ctrl+V into another process's
// window; the interceptor, seeing a hardware Ctrl+V while a protected application is in front and the clipboard
// holds a secret, makes the target paste the redacted text and then puts the original clipboard back.
#include "EventTapFakeKeyboard.h"
#include "KeyPostTargetProcess.h"
#include "Support/EventLoop.h"
#include "Support/Paste/X11PasteEdges.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

// What another program reading the clipboard gets.
QByteArray readWithXclip() {
    QProcess p;
    p.start("xclip", {"-selection", "clipboard", "-o"});
    p.waitForFinished(5000);
    return p.readAllStandardOutput();
}

// A loaded test machine can take a while to hand the focus back; the program's own default is 1 s.
KeyEventPoster::Options patientPoster() {
    KeyEventPoster::Options o;
    o.readyTimeout = 10.0;
    return o;
}

// The interceptor's timers run on the edges' swap clock, moved by the test.
class RealPaste : public ::testing::Test, protected X11PasteEdges, protected PasteRig {
protected:
    RealPaste() : X11PasteEdges(patientPoster()), PasteRig(rigEdges()) {}

    void SetUp() override {
        ASSERT_TRUE(target.start());
        ASSERT_TRUE(target.activate());
        settings.value.protectedApps = {chat};
        wasClipboardRead = [this](qint64 count) { return pasteboard.wasWriteFetched(count); };
        ASSERT_TRUE(target.sync());
        target.clearSeen();
    }
    void TearDown() override { interceptor.stopTap(); }

    KeyPostTargetProcess target;
    const AppRef chat{"org.example.chat", "Chat"};
    const AppRef editor{"org.example.editor", "Editor"};
};

} // namespace

TEST_F(RealPaste, APastePutsThePreparedTextIntoTheTargetAndOurOwnCtrlVPassesTheGrab) {
    ASSERT_TRUE(interceptor.start()); // the grab is in place: our own Ctrl+V must still reach the target
    history.reps[1] = text("hello from vimo");
    frontmost.app = editor;
    std::optional<PasteOutcome> outcome;
    service.paste(clip(1), PasteMode::standard, [&](PasteOutcome o) { outcome = o; });
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, PasteOutcome::pasted(0));
    const auto pasted = target.waitForLine("paste ", 15000);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(*pasted, "paste " + hex("hello from vimo"));
    EXPECT_FALSE(interceptor.hasPendingSwap());
}

TEST_F(RealPaste, HardwareCtrlVIntoAProtectedAppPastesTheRedactedTextThenRestores) {
    // Another program puts a secret on the clipboard.
    QProcess owner;
    owner.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
    ASSERT_TRUE(owner.waitForStarted());
    owner.write("token SECRET here");
    owner.waitForBytesWritten(5000);
    owner.closeWriteChannel();
    ASSERT_TRUE(spinUntil([&] { return readWithXclip() == "token SECRET here"; }));

    frontmost.app = chat;
    // The keyboard first: the grab is taken on every master keyboard present when the tap starts.
    EventTapFakeKeyboard keyboard;
    ASSERT_TRUE(keyboard.setUp());
    ASSERT_TRUE(keyboard.focus(target.window()));
    ASSERT_TRUE(interceptor.start());
    ASSERT_TRUE(target.sync());
    ASSERT_TRUE(keyboard.ctrlV(quint8(resolver.keyCode())));

    // The decision runs on this thread's event loop while the grab holds the key; our own Ctrl+V follows once the
    // user's keys are up.
    ASSERT_TRUE(spinUntil([&] { return interceptor.hasPendingSwap(); }));
    ASSERT_TRUE(spinUntil([&] { return pasteboard.wasWriteFetched(pasteboard.changeCount()); }));
    const auto pasted = target.waitForLine("paste ", 15000);
    ASSERT_TRUE(pasted) << target.seen().join('|').toStdString();
    EXPECT_EQ(*pasted, "paste " + hex("token [REDACTED:token] here"));

    // 2 s after the swap the original is back, for every program.
    swapClock.advance(2.0);
    EXPECT_FALSE(interceptor.hasPendingSwap());
    EXPECT_EQ(readWithXclip(), QByteArray("token SECRET here"));
    owner.kill();
    owner.waitForFinished(2000);
}
