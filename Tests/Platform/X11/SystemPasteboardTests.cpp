/*
 * Runs the X11 clipboard adapter against real X clients: xclip, a purpose-built test client in
 * child processes, and further adapters in the same process. The usual path is to note
 * changeCount(), let another program take the clipboard, wait for the count to rise, and then read
 * through the adapter under test. Reads block the calling thread while the adapter's loop keeps
 * serving other programs, so tests with unresponsive owners read on another thread or through a
 * helper. Those tests mostly use a manual clock, where a timeout passes when the test advances it.
 * Later tests cover changes kept by a reader callback, reading ahead, and the notice given when
 * the X server goes away.
 */
#include "ExitWatchClock.h"
#include "Models/PasteboardType.h"
#include "Platform/X11/ClipboardConnection.h"
#include "Platform/X11/SystemIdleTime.h"
#include "Platform/X11/SystemPasteboard.h"
#include "Platform/X11/SystemPasteboardPrivacy.h"
#include "Support/ManualClock.h"
#include "XTestSupport.h"

#include <QtConcurrent>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <vector>

using namespace vimo;
using namespace vimo::test;

namespace {

// Cycles through a to z, so a lost, repeated or swapped chunk shows up in a comparison as well as
// a wrong length; pattern(28) ends in "zab". The test client's -n option has to produce the same
// sequence, because its data is compared with this.
QByteArray pattern(qsizetype size) {
    // The buffer starts with undefined bytes, which is fine only because the loop below writes
    // each index from 0 to size - 1.
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char('a' + i % 26);
    return data;
}

// Reads the clipboard as a separate X client and returns what the tool printed. The call waits for
// that process, so an adapter that owns the clipboard must be able to answer while the test thread
// is blocked here.
QByteArray xclipRead(const QString& target = QStringLiteral("UTF8_STRING")) {
    return runTool(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                             QStringLiteral("-t"), target, QStringLiteral("-o")});
}

// Each test gets a fresh adapter with a change count of its own. Owners started as locals in a
// test body are destroyed before this fixture, so they end while the adapter still exists.
class SystemPasteboardTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test goes on to wait
    // for changes on a connection that does not exist.
    void SetUp() override { ASSERT_TRUE(pasteboard.isConnected()); }

    // An outside owner took the clipboard: exactly one bump since `before`.
    void expectOneOutsideChange(qint64 before) {
        // A fatal assertion in a helper leaves just the helper: the calling test carries on after
        // a timeout here.
        ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before; }));
        // The wait ends as soon as the count has risen at all; this equality is what catches one
        // takeover being counted twice.
        EXPECT_EQ(pasteboard.changeCount(), before + 1);
    }

    SystemPasteboard pasteboard;
};

} // namespace

TEST_F(SystemPasteboardTest, EachXclipWriteBumpsTheChangeCountOnceAndReadsBack) {
    const qint64 start = pasteboard.changeCount();
    auto first = startXclipOwner("caf\xc3\xa9 first");
    expectOneOutsideChange(start);
    EXPECT_EQ(pasteboard.types(), QList<QString>{PasteboardType::plainText()});
    EXPECT_EQ(pasteboard.data(PasteboardType::plainText()), QByteArray("caf\xc3\xa9 first"));
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), QString::fromUtf8("caf\xc3\xa9 first"));
    // A flavour the owner does not offer reads as nullopt, which is distinct from the empty byte
    // array of a flavour present with zero length.
    EXPECT_EQ(pasteboard.data(PasteboardType::html()), std::nullopt);

    auto second = startXclipOwner("<p>second</p>", QStringLiteral("text/html"));
    // The first owner already used one change. With start = 0 it made the count 1, so this
    // takeover must make it exactly 2.
    expectOneOutsideChange(start + 1);
    first->process->waitForFinished(10000); // it lost the selection and ends: no further change
    EXPECT_EQ(pasteboard.types(), QList<QString>{PasteboardType::html()});
    EXPECT_EQ(pasteboard.data(PasteboardType::html()), QByteArray("<p>second</p>"));
    // Checked again after the first xclip has ended: an owner's exit changes nothing once the
    // selection belongs to someone else.
    EXPECT_EQ(pasteboard.changeCount(), start + 2);
}

TEST_F(SystemPasteboardTest, AnEmptiedClipboardHasNoTypesAndNoData) {
    qint64 before = pasteboard.changeCount();
    auto owner = startXclipOwner("short-lived");
    expectOneOutsideChange(before);
    before = pasteboard.changeCount();
    // Ending the process while it still owns the selection leaves the clipboard without an owner,
    // and that counts as a change too. The baseline was therefore taken again just above.
    owner.reset(); // the owner goes away and takes the clipboard with it
    expectOneOutsideChange(before);
    EXPECT_EQ(pasteboard.types(), QList<QString>{});
    EXPECT_EQ(pasteboard.data(PasteboardType::plainText()), std::nullopt);
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), std::nullopt);
    // The overload with a cap reports why there is no data. An unowned clipboard is absent, not
    // failed, since no read went wrong.
    EXPECT_EQ(pasteboard.data(PasteboardType::plainText(), 10).status, PasteboardRead::Status::absent);

    // Only markers: the clipboard declares just them.
    pasteboard.write({}, {PasteboardType::internalMarker()});
    // A second adapter is needed to see what other clients see, because the owning one answers
    // types() from its own data.
    SystemPasteboard other;
    EXPECT_EQ(other.types(), QList<QString>{PasteboardType::internalMarker()});
}

TEST_F(SystemPasteboardTest, BinaryImageFromXclipIsByteIdentical) {
    // The length is given explicitly so that the signature is taken as 8 raw bytes. With the
    // additions below the image has 8 + 100,000 + 5,000 = 105,008 bytes, and the run of zeros
    // would expose code that stops at a terminator.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += QByteArray(100000, '\0') + pattern(5000); // zero bytes and more than one xclip chunk
    const qint64 before = pasteboard.changeCount();
    auto owner = startXclipOwner(png, QStringLiteral("image/png"));
    expectOneOutsideChange(before);
    EXPECT_EQ(pasteboard.types(), QList<QString>{PasteboardType::png()});
    const PasteboardRead read = pasteboard.data(PasteboardType::png(), 20 * 1024 * 1024);
    ASSERT_TRUE(read.isOK());
    EXPECT_EQ(read.data, png);
}

TEST_F(SystemPasteboardTest, OwnWriteCountsOnceCarriesItsMarkerAndServesOtherClients) {
    const qint64 before = pasteboard.changeCount();
    const qint64 count =
        pasteboard.write({{PasteboardType::plainText(), "own text", 7}, {PasteboardType::html(), "<i>own</i>", 6}},
                         {PasteboardType::internalMarker(), PasteboardType::transient()});
    // There is no wait here: write() has to return the new count with the change already made. The
    // later echo of the ownership from the server must not add another.
    EXPECT_EQ(count, before + 1);
    EXPECT_EQ(pasteboard.changeCount(), count);
    EXPECT_TRUE(pasteboard.ownsClipboard());

    // Real clients read it; serving them means the loop has also seen the echo of our own ownership by now.
    EXPECT_EQ(xclipRead(), QByteArray("own text"));
    EXPECT_EQ(xclipRead(QStringLiteral("text/html")), QByteArray("<i>own</i>"));
    const QByteArray targets = xclipRead(QStringLiteral("TARGETS"));
    EXPECT_TRUE(targets.contains("app.vimo.Vimo.internal")) << targets.constData();
    EXPECT_TRUE(targets.contains("org.nspasteboard.TransientType"));
    EXPECT_TRUE(targets.contains("TIMESTAMP"));
    EXPECT_EQ(pasteboard.changeCount(), count) << "the echo of our own write counted again";

    // A second adapter reads it over X, markers as present zero-length flavours.
    SystemPasteboard other;
    // The new adapter learns of the present owner through its own connection, so its first answer
    // may come before it has seen the markers.
    ASSERT_TRUE(waitUntil([&] { return other.types().contains(PasteboardType::internalMarker()); }));
    const QList<QString> types = other.types();
    // Order is part of the contract: flavours as they were written, then markers as they were
    // passed. Protocol targets such as TIMESTAMP, which xclip did see in TARGETS, are left out of
    // types().
    EXPECT_EQ(types, (QList<QString>{PasteboardType::plainText(), PasteboardType::html(),
                                     PasteboardType::internalMarker(), PasteboardType::transient()}));
    EXPECT_EQ(other.data(PasteboardType::internalMarker()), QByteArray());
    EXPECT_EQ(other.data(PasteboardType::plainText()), QByteArray("own text"));
    EXPECT_EQ(pasteboard.types(), types) << "our own answer without asking the server";
}

TEST_F(SystemPasteboardTest, MultipleAndTimestampAreServed) {
    pasteboard.write({{PasteboardType::plainText(), "one", 7}, {PasteboardType::html(), "<i>two</i>", 6}},
                     {PasteboardType::internalMarker()});
    // Asks for three targets in one request. The refused image in the middle must not spoil the
    // other two, and the answers keep the order of the request rather than the order of the write.
    const QByteArray out =
        runTool(QStringLiteral(VIMO_TEST_XCLIENT), {"read-multiple", "text/html", "image/png", "UTF8_STRING"});
    EXPECT_EQ(out, QByteArray("text/html=<i>two</i>\nimage/png=<refused>\nUTF8_STRING=one\ndone\n"));
    SystemPasteboard other;
    const std::optional<QByteArray> stamp = other.data(QStringLiteral("TIMESTAMP"));
    ASSERT_TRUE(stamp);
    // The size has to be settled before the cast below, which reads exactly four bytes as one
    // 32-bit number in the machine's byte order.
    ASSERT_EQ(stamp->size(), 4);
    EXPECT_NE(*reinterpret_cast<const quint32*>(stamp->constData()), 0u) << "the time we took the clipboard";
}

TEST_F(SystemPasteboardTest, ConcealedWritesCarryTheHintAndTheHintIsHonouredOnlyWhenSecret) {
    pasteboard.write({{PasteboardType::plainText(), "hunter2", 7}},
                     {PasteboardType::internalMarker(), PasteboardType::concealed()});
    // The concealed marker also goes out as the hint target that other programs look for, with the
    // value "secret".
    EXPECT_EQ(xclipRead(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    {
        // The reverse direction: from the hint an adapter reports the concealed marker again. The
        // inner scope ends this second connection before other owners are started.
        SystemPasteboard other;
        EXPECT_TRUE(other.types().contains(PasteboardType::concealed()));
    }

    // Both cases offer the same hint target and differ in its value alone, so a check for the mere
    // presence of the target would get "accepted" wrong.
    struct Case {
        const char* hint;
        bool concealed;
    };
    // Each owner stays until the next has taken the clipboard: one ended while it still owned it would empty the
    // clipboard, a change of its own that could land while the next case is being read.
    std::vector<std::unique_ptr<ClientProcess>> owners;
    for (const Case& c : {Case{"secret", true}, Case{"accepted", false}}) {
        const qint64 before = pasteboard.changeCount();
        owners.push_back(startTestClient(
            {"own", "-t", "UTF8_STRING=pw", "-t", QStringLiteral("x-kde-passwordManagerHint=") + c.hint}));
        ASSERT_EQ(owners.back()->readyLine, "ready");
        expectOneOutsideChange(before);
        EXPECT_EQ(pasteboard.types().contains(PasteboardType::concealed()), c.concealed) << c.hint;
    }
}

TEST_F(SystemPasteboardTest, SeveralTargetsMarkersAndIncrFromAnotherOwner) {
    const qint64 before = pasteboard.changeCount();
    // One owner mixes the kinds of answer: short values with -t, a zero-length marker with -z, and
    // a patterned 3,000,000-byte image with -n. The 65536 given to -i makes the image travel by
    // INCR, in pieces rather than as one property.
    auto owner = startTestClient({"own", "-t", "UTF8_STRING=hello", "-t", "text/html=<b>hello</b>", "-z",
                                  "org.example.marker", "-n", "image/png=3000000", "-i", "65536"});
    ASSERT_EQ(owner->readyLine, "ready");
    expectOneOutsideChange(before);
    // The list follows the owner's order, and a marker the adapter has no constant for passes
    // through under its own name.
    EXPECT_EQ(pasteboard.types(), (QList<QString>{PasteboardType::plainText(), PasteboardType::html(),
                                                  QStringLiteral("org.example.marker"), PasteboardType::png()}));
    EXPECT_EQ(pasteboard.data(QStringLiteral("org.example.marker")), QByteArray());
    const PasteboardRead png = pasteboard.data(PasteboardType::png(), 20 * 1024 * 1024);
    ASSERT_TRUE(png.isOK());
    EXPECT_EQ(png.data, pattern(3000000));
    // Reading a short flavour after the INCR transfer shows that the stream was consumed to its
    // end and left nothing behind to disturb the next read.
    EXPECT_EQ(pasteboard.data(PasteboardType::html()), QByteArray("<b>hello</b>"));
}

TEST_F(SystemPasteboardTest, LargeOwnWritesGoOutByIncrToManyRequestorsAtOnce) {
    const QByteArray big = pattern(5 * 1024 * 1024);
    pasteboard.write({{PasteboardType::plainText(), big, 7}}, {PasteboardType::internalMarker()});
    // Each xclip call blocks until it has all 5 MiB, so the readers run on pool threads to
    // overlap. Their lambda captures nothing, so an early return from the test leaves them no
    // dangling reference.
    QList<QFuture<QByteArray>> readers;
    for (int i = 0; i < 3; ++i)
        readers.append(QtConcurrent::run([] { return xclipRead(); }));
    SystemPasteboard other; // and an adapter of our own at the same time
    // This read blocks the test thread while the first adapter serves it and the three tools
    // together. The cap of 6 MiB leaves room for the 5 MiB text.
    const PasteboardRead read = other.data(PasteboardType::plainText(), 6 * 1024 * 1024);
    ASSERT_TRUE(read.isOK());
    EXPECT_EQ(read.data, big);
    for (QFuture<QByteArray>& f : readers) {
        ASSERT_TRUE(waitUntil([&] { return f.isFinished(); }, 60000));
        EXPECT_EQ(f.result(), big);
    }
}

TEST_F(SystemPasteboardTest, CapsHoldWhileReading) {
    struct Case {
        const char* name;
        QStringList args;
    };
    // Each case passes the 1 MiB (1,048,576 byte) cap by another route: a stream that grows beyond
    // it, a single 4,000,000-byte property (-i is set above the size, so no INCR), and a stream
    // with no end, where waiting for the last piece would hang.
    const Case cases[] = {
        {"incr stream larger than the cap", {"own", "-n", "UTF8_STRING=3000000", "-i", "65536"}},
        {"one huge property", {"own", "-n", "UTF8_STRING=4000000", "-i", "100000000"}},
        {"endless incr", {"endless", "-t", "UTF8_STRING=x"}},
    };
    for (const Case& c : cases) {
        const qint64 before = pasteboard.changeCount();
        auto owner = startTestClient(c.args);
        ASSERT_EQ(owner->readyLine, "ready") << c.name;
        // The previous owner going away counts as a change too: wait for the new one to offer its text.
        ASSERT_TRUE(waitUntil([&] {
            // The count alone is not enough. With before = 1, the old owner's end can make it 2
            // while the clipboard is empty, and the new owner then makes it 3; the second
            // condition waits for that state.
            return pasteboard.changeCount() > before && pasteboard.types().contains(PasteboardType::plainText());
        }));
        const PasteboardRead read = pasteboard.data(PasteboardType::plainText(), 1024 * 1024);
        EXPECT_EQ(read.status, PasteboardRead::Status::tooLarge) << c.name;
        // A read over the cap hands out no truncated data, so a caller cannot mistake the
        // beginning of a text for the whole.
        EXPECT_TRUE(read.data.isEmpty());
    }
    // Under the cap the same stream is read whole.
    const qint64 before = pasteboard.changeCount();
    auto owner = startTestClient({"own", "-n", "UTF8_STRING=3000000", "-i", "65536"});
    ASSERT_TRUE(waitUntil(
        [&] { return pasteboard.changeCount() > before && pasteboard.types().contains(PasteboardType::plainText()); }));
    // The cap is inclusive: a value of exactly 3,000,000 bytes still fits a cap of 3,000,000.
    const PasteboardRead read = pasteboard.data(PasteboardType::plainText(), 3000000);
    ASSERT_TRUE(read.isOK());
    EXPECT_EQ(read.data.size(), 3000000);
}

TEST_F(SystemPasteboardTest, BogusTargetsRepliesGiveNoTypesAndNoCrash) {
    const qint64 before = pasteboard.changeCount();
    auto junk = startTestClient({"bogus-targets"});
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before; }));
    EXPECT_EQ(pasteboard.types(), QList<QString>{});
    // With an unusable list of targets the adapter cannot tell that the text is missing, so the
    // status is failed and not absent.
    EXPECT_EQ(pasteboard.data(PasteboardType::plainText(), 1024).status, PasteboardRead::Status::failed);

    auto atoms = startTestClient({"bogus-atoms", "-t", "UTF8_STRING=ok"});
    // The junk owner accounts for before + 1, so only a count beyond that belongs to the owner of
    // the odd atoms.
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before + 1; }));
    // Bad entries are dropped one by one; the valid target in the same reply stays usable.
    EXPECT_EQ(pasteboard.types(), QList<QString>{PasteboardType::plainText()});
    EXPECT_EQ(pasteboard.data(PasteboardType::plainText()), QByteArray("ok"));
}

TEST(SystemPasteboardHungOwnerTest, AHungOwnerCostsOneReadTimeoutAndNeverStallsTheLoop) {
    // The adapter's time stands still until the test moves it, so the hung read cannot time out
    // early on a slow machine.
    ManualClock clock;
    SystemPasteboard pasteboard(clock, SystemPasteboard::Options{1.5, 1024 * 1024});
    ASSERT_TRUE(pasteboard.isConnected());
    auto hung = startTestClient({"hang"});
    ASSERT_EQ(hung->readyLine, "ready");
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() == 1; }));

    // types() has to ask the owner and would block this thread, leaving nobody to advance the
    // clock. It therefore runs on a pool thread.
    QFuture<QList<QString>> types = QtConcurrent::run([&] { return pasteboard.types(); });
    // Waiting for the pending read makes sure the request is out before the clipboard changes;
    // otherwise the read might be answered from the new contents.
    ASSERT_TRUE(waitUntil([&] { return pasteboard.pendingReads() == 1; }));

    // While that read waits, the loop still takes the clipboard and serves it to real clients.
    const qint64 own = pasteboard.write({{PasteboardType::plainText(), "still alive", 7}}, {});
    // The counts trace the whole sequence: 1 for the hung owner, 2 for this write, 3 for the xclip
    // that follows.
    EXPECT_EQ(own, 2);
    EXPECT_EQ(xclipRead(), QByteArray("still alive"));
    auto xclip = startXclipOwner("outside");
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() == 3; }));
    // Two later changes do not finish the old read. It stays with the owner it asked until that
    // owner's time is up.
    EXPECT_FALSE(types.isFinished());

    // Moving exactly the configured 1.5 seconds is enough, so the timeout falls due at its limit
    // and not just beyond it.
    clock.advance(1.5);
    ASSERT_TRUE(waitUntil([&] { return types.isFinished(); }));
    // A timed-out list is reported as empty, although the clipboard by now holds the xclip text:
    // the answer belongs to the change that was asked.
    EXPECT_EQ(types.result(), QList<QString>{});
    EXPECT_EQ(pasteboard.pendingReads(), 0);
    // The clipboard moved on meanwhile and reads normally again.
    EXPECT_EQ(pasteboard.data(PasteboardType::plainText()), QByteArray("outside"));
}

TEST(SystemPasteboardHungOwnerTest, AfterOneTimeoutTheSameOwnerIsNotAskedAgain) {
    ManualClock clock;
    SystemPasteboard pasteboard(clock, SystemPasteboard::Options{1.5, 1024 * 1024});
    auto hung = startTestClient({"hang"});
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() == 1; }));
    QFuture<PasteboardRead> first =
        QtConcurrent::run([&] { return pasteboard.data(PasteboardType::plainText(), 1024); });
    // The clock may move only once the read is waiting. Advanced earlier, the time would pass
    // before the read began and would not count towards its timeout.
    ASSERT_TRUE(waitUntil([&] { return pasteboard.pendingReads() == 1; }));
    clock.advance(2.0);
    ASSERT_TRUE(waitUntil([&] { return first.isFinished(); }));
    EXPECT_EQ(first.result().status, PasteboardRead::Status::failed);
    // Every further read of this change fails at once, without a conversion (the clock does not move again).
    for (const QString& type : PasteboardType::capturePriority())
        EXPECT_EQ(pasteboard.data(type, 1024).status, PasteboardRead::Status::failed);
    // The list is covered by the earlier timeout as well, even though that one hit a data read and
    // not a list read. A new request would block here for good, since the clock stands still.
    EXPECT_EQ(pasteboard.types(), QList<QString>{});
    EXPECT_EQ(pasteboard.pendingReads(), 0);
}

namespace {

// Used both for the adapter and for the helper that moves the clock past unanswered reads; the two
// must agree or a read would stay stuck.
constexpr double kReadTimeout = 1.5;

// An adapter on a manual clock and owners from the test client that leave chosen targets unanswered.
class SystemPasteboardSlowOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasteboard.isConnected()); }

    // Starts the owner and waits until the adapter has seen it take the clipboard (without reading from it: a read
    // on this thread would wait on the manual clock). The previous owner stays until then and ends by itself on
    // losing the clipboard: killed while it owned it, it would count as a change of its own.
    ClientProcess& own(const QStringList& args) {
        const qint64 before = pasteboard.changeCount();
        auto next = startTestClient(args);
        // GoogleTest's fatal assertions need a function returning void, so this one, which returns
        // a reference, uses the non-fatal form.
        EXPECT_EQ(next->readyLine, "ready");
        EXPECT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before; }));
        owner = std::move(next);
        // The reference is good until the next call of own(), which replaces the process it points
        // to.
        return *owner;
    }

    // Every read a capture makes, in its order: the types, the source marker, then the flavours by priority.
    QList<PasteboardRead> captureReads() {
        // Position 0 holds the source marker and position i + 1 the flavour at index i of
        // capturePriority(); readAt() depends on that layout. With an owner that leaves targets
        // unanswered, call this through runPastUnansweredReads(), since the reads block on the
        // manual clock.
        QList<PasteboardRead> reads;
        types = pasteboard.types();
        reads.append(pasteboard.data(PasteboardType::source(), 4096));
        for (const QString& type : PasteboardType::capturePriority())
            reads.append(pasteboard.data(type, 1024 * 1024));
        return reads;
    }

    // Declaration order matters: the clock is built before the adapter that is given it and
    // outlives it. The owner comes last and so ends first.
    ManualClock clock;
    SystemPasteboard pasteboard{clock, SystemPasteboard::Options{kReadTimeout, 1024 * 1024}};
    QList<QString> types;
    std::unique_ptr<ClientProcess> owner;
};

// The + 1 skips the source marker. A type that is not in capturePriority() gives index -1, hence
// position 0, and returns the source marker's result rather than an error.
PasteboardRead readAt(const QList<PasteboardRead>& reads, const QString& type) {
    return reads.value(PasteboardType::capturePriority().indexOf(type) + 1);
}

} // namespace

TEST_F(SystemPasteboardSlowOwnerTest, AFlavourThatTimesOutStillLeavesThePlainTextToRead) {
    using S = PasteboardRead::Status;
    // The cases pin down how timeouts are spent on one change. After the first, other flavours
    // offered ahead of the plain text are held back and reported as failed, so that the text still
    // gets its chance. A second timeout ends the change: in the last case UTF8_STRING times out
    // and the text/plain fallback is not tried. Flavours the owner never offered stay absent
    // throughout.
    struct Case {
        const char* name;
        QStringList owner;
        // The targets expected to time out, in the order they were asked. A flavour held back is
        // missing here although its status is failed.
        QList<QByteArray> unanswered;
        S png, html, text;
    } cases[] = {
        {"image never answered",
         {"own", "-h", "image/png", "-t", "UTF8_STRING=the text"},
         {"image/png"},
         S::failed,
         S::absent,
         S::ok},
        {"source marker never answered",
         {"own", "-h", "org.nspasteboard.source", "-t", "text/html=<b>x</b>", "-t", "UTF8_STRING=the text"},
         {"org.nspasteboard.source"},
         S::absent,
         S::failed, // kept back: the plain text was still to come
         S::ok},
        {"marker and image never answered",
         {"own", "-h", "org.nspasteboard.source", "-h", "image/png", "-t", "UTF8_STRING=the text"},
         {"org.nspasteboard.source"},
         S::failed, // kept back: the plain text was still to come
         S::absent,
         S::ok},
        {"marker and the first text target never answered: the second timeout ends the change",
         {"own", "-h", "org.nspasteboard.source", "-h", "UTF8_STRING", "-t", "text/plain=the text", "-t",
          "text/html=<b>x</b>"},
         {"org.nspasteboard.source", "UTF8_STRING"},
         S::absent,
         S::failed,
         S::failed},
    };
    for (const Case& c : cases) {
        ClientProcess& current = own(c.owner);
        QList<PasteboardRead> reads;
        // The capture would block this thread for good on a clock that nobody moves, so the helper
        // gets the clock and the timeout along with the reads to run.
        const QList<QByteArray> unanswered =
            runPastUnansweredReads(clock, kReadTimeout, current, [&] { reads = captureReads(); });
        // Comparing the whole list checks number and order too: a target asked twice, or one asked
        // that should have been held back, adds an entry.
        EXPECT_EQ(unanswered, c.unanswered) << c.name;
        EXPECT_EQ(readAt(reads, PasteboardType::png()).status, c.png) << c.name;
        EXPECT_EQ(readAt(reads, PasteboardType::html()).status, c.html) << c.name;
        EXPECT_EQ(readAt(reads, PasteboardType::plainText()).status, c.text) << c.name;
        if (c.text == S::ok) {
            EXPECT_EQ(readAt(reads, PasteboardType::plainText()).data, QByteArray("the text")) << c.name;
        }
    }
}

TEST_F(SystemPasteboardSlowOwnerTest, WithoutPlainTextTheOtherFlavoursAreStillAsked) {
    // No text target is offered, so after the marker's timeout there is nothing to hold the image
    // back for, and it is asked as usual.
    ClientProcess& current = own({"own", "-h", "org.nspasteboard.source", "-t", "image/png=not really a png"});
    QList<PasteboardRead> reads;
    EXPECT_EQ(runPastUnansweredReads(clock, kReadTimeout, current, [&] { reads = captureReads(); }),
              QList<QByteArray>{"org.nspasteboard.source"});
    EXPECT_EQ(reads.value(0).status, PasteboardRead::Status::failed);
    EXPECT_EQ(readAt(reads, PasteboardType::png()).data, QByteArray("not really a png"));
}

TEST_F(SystemPasteboardSlowOwnerTest, AHungOwnerCostsAtMostTwoTimeoutsPerChange) {
    // In the first case the missing list ends everything after one timeout. In the second, types()
    // spends the first timeout on the password hint and the plain text spends the other, so nine
    // silent targets cost 2 x 1.5 = 3 seconds instead of 13.5.
    struct Case {
        const char* name;
        QStringList owner;
        QList<QByteArray> unanswered;
    } cases[] = {
        {"answers nothing, not even TARGETS", {"hang"}, {"TARGETS"}},
        {"lists everything and answers none of it",
         {"own", "-h", "x-kde-passwordManagerHint", "-h", "org.nspasteboard.source", "-h", "text/uri-list", "-h",
          "image/png", "-h", "text/html", "-h", "UTF8_STRING", "-h", "text/plain", "-h", "STRING", "-h",
          "text/x-moz-url"},
         {"x-kde-passwordManagerHint", "UTF8_STRING"}},
    };
    for (const Case& c : cases) {
        ClientProcess& current = own(c.owner);
        QList<PasteboardRead> first, again;
        const QList<QByteArray> unanswered = runPastUnansweredReads(clock, kReadTimeout, current, [&] {
            first = captureReads();
            again = captureReads(); // a second look at the same change asks nothing
        });
        EXPECT_EQ(unanswered, c.unanswered) << c.name;
        // This accepts absent as well as failed, because what counts here is that a silent owner
        // yields no usable data in either round.
        for (const PasteboardRead& read : first + again)
            EXPECT_FALSE(read.isOK()) << c.name;
        EXPECT_EQ(pasteboard.pendingReads(), 0);
    }
}

TEST_F(SystemPasteboardSlowOwnerTest, APasswordHintConcealsUnlessItReadsAsAnotherValue) {
    // types() itself reads the hint's value, so even listing the flavours can run into a timeout
    // here and needs the helper.
    for (const PasswordHintOwner& c : passwordHintOwners()) {
        ClientProcess& current = own(QStringList{"own", "-t", "UTF8_STRING=hunter2"} + c.hint);
        QList<QString> first, again;
        runPastUnansweredReads(clock, kReadTimeout, current, [&] {
            first = pasteboard.types();
            again = pasteboard.types();
        });
        EXPECT_EQ(first.contains(PasteboardType::concealed()), c.concealed) << c.name;
        // The verdict must hold for the whole change. If the second look decided anew, a password
        // could be concealed in one answer and plain in the next.
        EXPECT_EQ(again, first) << c.name;
        EXPECT_TRUE(first.contains(PasteboardType::plainText())) << c.name;
    }
}

TEST_F(SystemPasteboardSlowOwnerTest, TheNextChangeIsAskedAfresh) {
    // This owner uses up both timeouts, first on the image and then on the text. If that state
    // outlived the change, the next owner's text would fail without being asked.
    runPastUnansweredReads(clock, kReadTimeout, own({"own", "-h", "image/png", "-h", "UTF8_STRING"}),
                           [&] { captureReads(); });
    ClientProcess& next = own({"own", "-h", "image/png", "-t", "UTF8_STRING=next"});
    QList<PasteboardRead> reads;
    EXPECT_EQ(runPastUnansweredReads(clock, kReadTimeout, next, [&] { reads = captureReads(); }),
              QList<QByteArray>{"image/png"});
    EXPECT_EQ(readAt(reads, PasteboardType::plainText()).data, QByteArray("next"));
}

TEST_F(SystemPasteboardTest, FileListsTravelAsUriListsBothWays) {
    const qint64 before = pasteboard.changeCount();
    // The list mixes a comment line, two files and a web address. Reading keeps just the two file
    // entries, joined by a single line feed, and leaves the escape %20 as it is.
    auto owner = startXclipOwner("# copied\r\nfile:///tmp/a%20b.txt\r\nfile:///tmp/c.png\r\nhttps://x.org/\r\n",
                                 QStringLiteral("text/uri-list"));
    expectOneOutsideChange(before);
    EXPECT_EQ(pasteboard.types(), QList<QString>{PasteboardType::fileURL()});
    EXPECT_EQ(pasteboard.data(PasteboardType::fileURL()), QByteArray("file:///tmp/a%20b.txt\nfile:///tmp/c.png"));

    pasteboard.write({{PasteboardType::fileURL(), "file:///tmp/a%20b.txt\nfile:///tmp/c.png", 0}},
                     {PasteboardType::internalMarker()});
    // Writing does the reverse and ends each entry with CR LF, the last one included. The file
    // manager format below differs: a first line "copy", plain line feeds and none at the end.
    EXPECT_EQ(xclipRead(QStringLiteral("text/uri-list")), QByteArray("file:///tmp/a%20b.txt\r\nfile:///tmp/c.png\r\n"));
    EXPECT_EQ(xclipRead(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.png"));
}

TEST_F(SystemPasteboardTest, Latin1StringOnlyOwnersAreReadAsUtf8) {
    const qint64 before = pasteboard.changeCount();
    // The bytes 63 61 66 e9 are "caf" followed by e9, which is é in Latin-1, the encoding of
    // STRING. Taken as UTF-8 a lone e9 is invalid; converted properly it becomes c3 a9.
    auto owner = startTestClient({"own", "-x", "STRING=636166e9"});
    expectOneOutsideChange(before);
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), QString::fromUtf8("caf\xc3\xa9"));
}

TEST_F(SystemPasteboardTest, SaveTargetsHandsTheClipboardToTheManagerAtQuit) {
    EXPECT_FALSE(pasteboard.saveToClipboardManager(1.0)) << "nothing owned yet";
    // The manager has to be ready before the hand-over, since it is the client that must fetch the
    // data while this adapter still owns it.
    auto manager = startTestClient({"manager"});
    ASSERT_EQ(manager->readyLine, "ready");
    pasteboard.write({{PasteboardType::plainText(), "keep me", 7}}, {PasteboardType::internalMarker()});
    EXPECT_TRUE(pasteboard.saveToClipboardManager(10.0));
    QByteArray saved;
    // The output is collected over several polls because it can arrive in pieces. Both the text
    // and the empty internal marker must have been saved, so the marker survives the hand-over
    // too.
    ASSERT_TRUE(waitUntil([&] {
        saved += manager->output();
        return saved.contains("saved UTF8_STRING=keep me") && saved.contains("saved app.vimo.Vimo.internal=");
    })) << saved.constData();
}

TEST(SystemPasteboardPrivacyTest, AccessIsAlwaysAllowed) {
    EXPECT_EQ(SystemPasteboardPrivacy().access(), PasteboardAccessState::allowed);
}

TEST(SystemIdleTimeTest, ReadsTheServersIdleTimeAndSeesInput) {
    SystemIdleTime idle;
    const double before = idle.secondsSinceLastInput();
    EXPECT_GE(before, 0.0);
    // Two different positions make sure the pointer really moves at least once, even if it already
    // stood on one of them.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("17"), QStringLiteral("23")});
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("60")});
    EXPECT_LE(idle.secondsSinceLastInput(), before + 1.0);
}

TEST(ClipboardConnectionTest, RequestorsThatStopTakingIncrChunksAreDropped) {
    ManualClock clock;
    // Uses the connection directly, below the adapter, because the number of running outgoing
    // transfers is visible at this level.
    x11::ClipboardConnection connection(clock);
    ASSERT_TRUE(connection.isConnected());
    // 2 MiB is large enough to go out by INCR, so serving it depends on the requestor taking one
    // chunk after another.
    connection.write({{"UTF8_STRING", "UTF8_STRING", pattern(2 * 1024 * 1024)}});

    auto stalled = startTestClient({"stall-read", "UTF8_STRING"});
    ASSERT_EQ(stalled->readyLine, "ready");
    // The transfer must be under way before the clock moves, or there would be nothing to time
    // out.
    ASSERT_TRUE(waitUntil([&] { return connection.activeTransfers() == 1; }));
    clock.advance(6.0); // past the transfer timeout
    EXPECT_TRUE(waitUntil([&] { return connection.activeTransfers() == 0; }));

    // A requestor that goes away mid-transfer is dropped at once.
    auto gone = startTestClient({"stall-read", "UTF8_STRING"});
    ASSERT_TRUE(waitUntil([&] { return connection.activeTransfers() == 1; }));
    // The clock is not moved this time, so the transfer can end only because its requestor has
    // gone.
    gone.reset();
    EXPECT_TRUE(waitUntil([&] { return connection.activeTransfers() == 0; }));
    // Dropping requestors must not cost the clipboard itself; the next client can still ask for
    // the text.
    EXPECT_TRUE(connection.ownsSelection());
}

// Qt ends the process with exit() when the X server goes away: static objects such as the shared clock are
// destroyed then, while nothing destroys the services that use them. The loop stops before the clock goes.
TEST(ClipboardConnectionTest, ExitStopsTheLoopBeforeStaticObjectsAreDestroyed) {
    // In this style GoogleTest starts the test program anew for the child instead of continuing
    // after a bare fork, which matters because a fork copies only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Static objects are destroyed in reverse order of their construction and of exit handler
    // registration. The clock is built first, so a handler registered while the connection is
    // constructed runs before the clock's destructor. Exit code 2 marks a child that got no
    // connection, and _Exit() leaves without running any of those destructors.
    EXPECT_EXIT(
        {
            static ExitWatchClock clock;
            auto* connection = new x11::ClipboardConnection(clock); // never destroyed, as at exit()
            if (!connection->isConnected())
                std::_Exit(2);
            clock.stillRunning = [connection] { return connection->isConnected(); };
            connection->write({{"UTF8_STRING", "UTF8_STRING", "x"}});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SystemPasteboardDefaultCapTest, TheUncappedReadIsStillBoundedAgainstEndlessOwners) {
    // Real time runs here, because the stream keeps delivering and the read has to come to an end
    // without help from the test.
    SystemPasteboard pasteboard(SystemClock::shared(), SystemPasteboard::Options{1.5, 1024 * 1024});
    auto endless = startTestClient({"endless", "-t", "UTF8_STRING=x"});
    ASSERT_EQ(endless->readyLine, "ready");
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() == 1; }));
    EXPECT_EQ(pasteboard.data(PasteboardType::plainText()), std::nullopt);
    EXPECT_EQ(pasteboard.string(PasteboardType::plainText()), std::nullopt);
}

namespace {

// Takes the clipboard with one text as another program and waits until the adapter has seen it.
struct Copy {
    // Keep this as long as the copy should stand: destroying it ends the process, and if that
    // still owns the clipboard, the clipboard empties and the change count moves again.
    std::unique_ptr<ClientProcess> owner;
    qint64 count = 0;
};
Copy copyFromOutside(SystemPasteboard& pasteboard, const QStringList& targets) {
    const qint64 before = pasteboard.changeCount();
    Copy copy{startTestClient(QStringList{"own"} + targets), 0};
    EXPECT_EQ(copy.owner->readyLine, "ready");
    EXPECT_TRUE(waitUntil([&] { return pasteboard.changeCount() > before; }));
    // Read after the wait, so it names this copy's change as long as nobody else takes the
    // clipboard in between. Tests use it as the key for change().
    copy.count = pasteboard.changeCount();
    return copy;
}

} // namespace

TEST(SystemPasteboardChangesTest, EachChangeIsKeptAsReadWhenSeenWithinItsBoundsOldestDroppedFirst) {
    SystemPasteboard::Options options;
    // The copies have 40,000 to 40,003 bytes. The last two make 80,005 and fit the bound; a third
    // would bring it to 120,006, so exactly two survive.
    options.keptBytes = 100'000;
    SystemPasteboard pasteboard(SystemClock::shared(), options);
    std::atomic<int> read{0};
    // The reader runs for each change as it is seen, away from the test thread, which is why the
    // counter is atomic. What it reads here is what is kept for later.
    pasteboard.setChangeReader([&](qint64, PasteboardReading& change) {
        change.data(PasteboardType::plainText(), 1024 * 1024);
        ++read;
    });
    // Four copies of 40,000 bytes, each replaced (and its owner gone) before anyone takes it.
    std::vector<Copy> copies;
    QList<qint64> counts;
    for (int i = 0; i < 4; ++i) {
        copies.push_back(copyFromOutside(pasteboard, {"-n", QStringLiteral("UTF8_STRING=%1").arg(40'000 + i)}));
        counts << copies.back().count;
        // The next copy may come only after the reader has this text, since the replaced owner can
        // no longer be asked for it.
        ASSERT_TRUE(waitUntil([&] { return read == i + 1; }));
    }
    // The two oldest went to keep the rest within 100,000 bytes; the newer ones read as they were.
    for (int i = 0; i < 4; ++i) {
        const std::shared_ptr<PasteboardReading> change = pasteboard.change(counts[i]);
        ASSERT_TRUE(change);
        if (i < 2) {
            // A dropped change does not give null but a reading with another change count. Callers
            // have to compare the count before taking the data for the change they asked for.
            EXPECT_NE(change->changeCount(), counts[i]) << i;
            continue;
        }
        EXPECT_EQ(change->changeCount(), counts[i]) << i;
        const PasteboardRead kept = change->data(PasteboardType::plainText(), 1024 * 1024);
        EXPECT_EQ(kept.status, PasteboardRead::Status::ok) << i;
        EXPECT_EQ(kept.data, pattern(40'000 + i)) << i;
    }
    // The callback refers to a local declared after the adapter and so destroyed before it.
    // Removing the reader here keeps it from being called with a dangling reference.
    pasteboard.setChangeReader({});
    EXPECT_EQ(pasteboard.change(counts[3]), nullptr) << "no reader, nothing kept: the clipboard is read as it stands";
}

TEST(SystemPasteboardChangesTest, AChangeReadInPartFromTheNextOwnerIsLostNotMixed) {
    SystemPasteboard pasteboard;
    std::promise<void> replaced;
    std::shared_future<void> whenReplaced = replaced.get_future().share();
    std::atomic<int> readers{0};
    pasteboard.setChangeReader([&](qint64, PasteboardReading& change) {
        change.data(PasteboardType::plainText(), 1024);
        // Only the first change is held between its two reads. By the time it asks for the HTML,
        // the second owner would answer, and the text "first" would be paired with
        // "<b>second</b>".
        if (++readers == 1)
            whenReplaced.wait(); // the first change's second read goes out only after the next owner took over
        change.data(PasteboardType::html(), 1024);
    });
    Copy first = copyFromOutside(pasteboard, {"-t", "UTF8_STRING=first", "-t", "text/html=<b>first</b>"});
    Copy second = copyFromOutside(pasteboard, {"-t", "UTF8_STRING=second", "-t", "text/html=<b>second</b>"});
    replaced.set_value();

    // The mixed change is given up as a whole: not even the text that was read in time is offered
    // under its count.
    EXPECT_NE(pasteboard.change(first.count)->changeCount(), first.count);
    const std::shared_ptr<PasteboardReading> next = pasteboard.change(second.count);
    EXPECT_EQ(next->changeCount(), second.count);
    EXPECT_EQ(next->data(PasteboardType::html(), 1024).data, QByteArray("<b>second</b>"));
    pasteboard.setChangeReader({});
}

namespace {

// The reader's first flavour asked the moment a change is seen: its text.
PasteboardAccessing::ReadAhead textAhead() {
    // The list of types is ignored: the plain text is asked for with a cap of 1024 bytes whatever
    // the copy offers.
    return {[] { return true; },
            [](const QList<QString>&) { return std::make_optional(std::pair(PasteboardType::plainText(), 1024)); }};
}

} // namespace

TEST(SystemPasteboardChangesTest, CopiesThatComeWhileEveryReaderIsBusyKeepWhatWasAskedOfThemInTime) {
    SystemPasteboard pasteboard;
    pasteboard.setReadAhead(textAhead());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Readers for several changes can run at the same time, so the map they fill needs a lock.
    std::mutex mutex;
    std::map<qint64, QByteArray> texts;
    pasteboard.setChangeReader([&](qint64 count, PasteboardReading& change) {
        released.wait(); // every reader is held while the copies come
        const PasteboardRead text = change.data(PasteboardType::plainText(), 1024);
        std::lock_guard lock(mutex);
        // Both conditions are needed: the reading must still be of the change the callback was
        // called for, and its text must have been fetched before the owner handed over.
        texts[count] = change.changeCount() == count && text.isOK() ? text.data : QByteArray("<lost>");
    });
    // Each copy's owner hands over to the next as soon as its text has been fetched, which only the read ahead does.
    const qint64 before = pasteboard.changeCount();
    auto burst = startTestClient({"burst", "burst copy", "10", "wait"});
    ASSERT_EQ(burst->readyLine, "ready");
    // Reaching ten while the readers are held shows that the burst does not depend on them: the
    // read ahead alone moves it along.
    ASSERT_TRUE(waitUntil([&] { return pasteboard.changeCount() == before + 10; }));
    release.set_value();
    for (qint64 count = before + 1; count <= before + 10; ++count)
        ASSERT_TRUE(pasteboard.change(count));
    // The lock is held to the end of the test, even while the reader is removed. The loop above
    // has by then asked for all ten changes, and change() is relied on to return once the reader
    // is through with them.
    std::lock_guard lock(mutex);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(texts[before + i], QByteArray("burst copy ") + QByteArray::number(i));
    pasteboard.setChangeReader({});
}

TEST(SystemPasteboardChangesTest, AReaderWaitingOnAnAnswerLetGoToStayInBoundsHearsItsChangeIsLost) {
    ManualClock clock; // no read times out by itself
    SystemPasteboard::Options options;
    // With room for two changes, the four later copies are more than enough to push out the first
    // one, whose answer is still outstanding.
    options.keptChanges = 2;
    SystemPasteboard pasteboard(clock, options);
    pasteboard.setReadAhead(textAhead());
    std::promise<PasteboardRead> heard;
    std::atomic<bool> first{true};
    pasteboard.setChangeReader([&](qint64, PasteboardReading& change) {
        // exchange() returns true to a single caller, even if readers run at once. A promise can
        // be fulfilled just once, so a second set_value() would throw.
        if (first.exchange(false))
            heard.set_value(change.data(PasteboardType::plainText(), 1024)); // its owner never answers
    });
    std::future<PasteboardRead> waited = heard.get_future();
    Copy hung = copyFromOutside(pasteboard, {"-h", "UTF8_STRING"});
    std::vector<Copy> later;
    for (int i = 0; i < 4; ++i) // enough for its answer to go, whatever the bound
        later.push_back(copyFromOutside(pasteboard, {"-t", QStringLiteral("UTF8_STRING=later %1").arg(i)}));
    // This limit is real time, while the adapter's clock stands still. The wait can therefore end
    // only because the adapter let the read go, not because it timed out.
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waited.get().status, PasteboardRead::Status::failed);
    EXPECT_NE(pasteboard.change(hung.count)->changeCount(), hung.count);
    pasteboard.setChangeReader({});
}

// The watcher's poll rests on this: while connected every change is told of, and a broken connection is told once.
TEST(SystemPasteboardAnnouncementTest, EveryChangeIsToldOfWhileConnectedAndTheLossOnce) {
    // A server of its own can be killed without taking away the display that the other tests use.
    PrivateXServer server;
    ASSERT_FALSE(server.display.isEmpty()) << "Xvfb did not start";
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.display); // the adapter connects to $DISPLAY
    SystemPasteboard pasteboard;
    // Restored right after construction, which is when the adapter connects, so that later clients
    // go to the usual display.
    qputenv("DISPLAY", display);
    ASSERT_TRUE(pasteboard.isConnected());
    EXPECT_TRUE(pasteboard.announcesChanges());
    std::atomic<int> told{0};
    pasteboard.setChangeObserver([&] { ++told; });
    const qint64 before = pasteboard.changeCount();
    pasteboard.write({ClipRepresentation{PasteboardType::plainText(), "own write", 0}}, {});
    ASSERT_TRUE(waitUntil([&] { return told >= 1; }));
    EXPECT_GT(pasteboard.changeCount(), before);
    // Taken after the write was told of. If that was one notice, the loss must bring the total to
    // exactly 2.
    const int beforeLoss = told;
    server.xvfb.kill();
    server.xvfb.waitForFinished(10000);
    ASSERT_TRUE(waitUntil([&] { return told > beforeLoss; })) << "the loss is told of";
    // After the loss no more changes will be told of, so a caller that relies on the notices has
    // to check this to know they have ended.
    EXPECT_FALSE(pasteboard.announcesChanges());
    EXPECT_EQ(told, beforeLoss + 1);
    pasteboard.setChangeObserver({});
}
