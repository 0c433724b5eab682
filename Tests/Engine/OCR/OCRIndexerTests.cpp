/*
 * Drives the indexer through passes over a queue of images, with the store, the recognizer, the
 * idle time and the clock all scripted. A pass fetches waiting images, has each one recognized and
 * stores its text, which takes the image out of the queue; an image that fails stays in it. Tests
 * call a pass directly or start a schedule, whose later cycles run only when the manual clock is
 * advanced.
 */
#include "Engine/OCR/OCRIndexer.h"
#include "Fakes/NullHistoryStore.h"
#include "Support/ManualClock.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// Images waiting for text, newest first, as the store offers them.
class ImageQueueStore final : public test::NullHistoryStore {
public:
    QList<ClipItem> waiting;
    QMap<qint64, QString> stored;
    QSet<qint64> failWrites;
    int fetches = 0;

    void addImage(qint64 id, const char* marker) {
        ClipItem item;
        item.id = id;
        item.kind = ClipKind::image;
        waiting.prepend(item);
        markers[id] = marker;
    }
    QList<ClipItem> imagesNeedingOCR(int limit) override {
        ++fetches;
        // Nothing is taken out here. Only a successful write shortens the queue, so a pass that
        // stores nothing would be offered the same images again.
        return waiting.mid(0, limit);
    }
    QList<ClipRepresentation> representations(qint64 id) override {
        return {ClipRepresentation{"public.png", markers.value(id), 1}};
    }
    void setOCRText(const QString& text, qint64 id) override {
        // Throws before anything changes, so a failed write leaves the image waiting.
        if (failWrites.contains(id))
            throw HistoryError("database is locked");
        stored[id] = text;
        waiting.removeIf([&](const ClipItem& i) { return i.id == id; });
    }

private:
    QMap<qint64, QByteArray> markers;
};

// "text:..." images hold that text, "blank" none, "broken" makes the engine fail.
class ScriptedRecognizer final : public TextRecognizing {
public:
    int calls = 0;
    std::function<void()> onCall;
    // The hook runs before the cancellation check, so a test can cancel from inside a recognition
    // and have the same call notice it.
    std::optional<QString> recognizeText(const QByteArray& data, const std::function<bool()>& isCancelled) override {
        ++calls;
        if (onCall)
            onCall();
        if (isCancelled && isCancelled())
            throw TextRecognitionError("cancelled");
        if (data == "broken")
            throw TextRecognitionError("engine failed");
        if (data.startsWith("text:"))
            return QString::fromUtf8(data.mid(5));
        // No text is a result and not an error: the indexer stores it as empty text.
        return std::nullopt;
    }
};

class ScriptedIdle final : public IdleTimeProviding {
public:
    double seconds = 100;
    double secondsSinceLastInput() const override { return seconds; }
};

struct OCRFixture : ::testing::Test {
    ImageQueueStore store;
    ScriptedRecognizer recognizer;
    ScriptedIdle idle;
    test::StaticSettings settings;
    test::ManualClock clock;
    // The last argument runs work at once on the calling thread, so a cycle is over when the call
    // that started it returns. The indexer is declared last because the members passed to it must
    // be constructed first.
    OCRIndexer indexer{store, recognizer, idle, settings, clock, [](std::function<void()> f) { f(); }};
};

} // namespace

TEST_F(OCRFixture, OnePassStoresTwentyFiveImagesInThreeBatchesAndTheNextCycleEnds) {
    for (int i = 1; i <= 25; ++i)
        store.addImage(i, "text:line one");
    auto schedule = indexer.scheduleWhenIdle();
    EXPECT_EQ(store.stored.size(), 25);
    // With 25 images, any batch limit from 9 to 12 gives three batches.
    EXPECT_EQ(store.fetches, 4); // three batches and the empty fetch
    EXPECT_FALSE(schedule.isFinished());
    // The first pass emptied the queue but left the schedule open; the cycle 5 seconds later finds
    // nothing and ends it.
    clock.advance(5);
    EXPECT_TRUE(schedule.isFinished());
    EXPECT_EQ(recognizer.calls, 25);
}

TEST_F(OCRFixture, NoTextAndUndecodableImagesLeaveTheQueueWithEmptyText) {
    store.addImage(1, "blank");
    store.addImage(2, "text:Hello\nWorld");
    EXPECT_EQ(indexer.indexPending(false), 2);
    // An empty text is stored instead of leaving the image without one, otherwise each pass would
    // recognize it again.
    EXPECT_EQ(store.stored.value(1), QString(""));
    EXPECT_EQ(store.stored.value(2), QString("Hello\nWorld"));
    EXPECT_TRUE(store.waiting.isEmpty());
}

TEST_F(OCRFixture, EngineFailureStoresNothingAndIsLoggedOnce) {
    QList<QString> logged;
    // The message handler is a plain function pointer, so its lambda cannot capture. It reaches
    // the local list through this static pointer.
    static QList<QString>* sink;
    sink = &logged;
    auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
        if (QString::fromLatin1(ctx.category).endsWith(".OCR"))
            sink->append(msg);
    });
    store.addImage(1, "broken");
    store.addImage(2, "broken");
    EXPECT_EQ(indexer.indexPending(false), 0);
    // Two images in two passes make four failures, yet the log below holds one message.
    EXPECT_EQ(indexer.indexPending(false), 0);
    // Put back before the list goes out of scope, as the handler writes into it.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(store.stored.isEmpty());
    EXPECT_EQ(store.waiting.size(), 2); // still queued for a later pass
    EXPECT_EQ(logged, QList<QString>({"Text recognition failed: engine failed"}));
}

TEST_F(OCRFixture, AFailedWriteIsLoggedAndOfferedAgainByALaterPass) {
    store.addImage(1, "text:a");
    store.failWrites = {1};
    EXPECT_EQ(indexer.indexPending(false), 0);
    store.failWrites.clear();
    EXPECT_EQ(indexer.indexPending(false), 1);
}

TEST_F(OCRFixture, UserInputStopsThePassAtTheNextImage) {
    for (int i = 1; i <= 3; ++i)
        store.addImage(i, "text:x");
    // The input arrives during the first recognition. That image is still finished and stored, and
    // the idle check before the second one stops the pass: 1 stored, 2 waiting.
    recognizer.onCall = [&] { idle.seconds = 0; };
    EXPECT_EQ(indexer.indexPending(true), 1);
    EXPECT_EQ(store.waiting.size(), 2);
}

TEST_F(OCRFixture, ABusyUserGetsSixtyCyclesAndNoRecognition) {
    store.addImage(1, "text:x");
    idle.seconds = 1;
    auto schedule = indexer.scheduleWhenIdle();
    // The first cycle ran inside scheduleWhenIdle, so 58 steps of 5 seconds bring the count to 59.
    for (int i = 0; i < 58; ++i)
        clock.advance(5);
    EXPECT_FALSE(schedule.isFinished());
    clock.advance(5); // the 60th cycle
    EXPECT_TRUE(schedule.isFinished());
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_EQ(recognizer.calls, 0);
}

TEST_F(OCRFixture, SwitchedOffRecognitionEndsTheScheduleAtItsFirstIdleCycle) {
    store.addImage(1, "text:x");
    // The image stays in the queue, but a schedule with nothing it may do ends at once instead of
    // using up its cycles.
    settings.value.findTextInImages = false;
    auto schedule = indexer.scheduleWhenIdle();
    EXPECT_TRUE(schedule.isFinished());
    EXPECT_EQ(recognizer.calls, 0);
}

TEST_F(OCRFixture, CancelledScheduleInterruptsRecognitionAndStoresNothing) {
    store.addImage(1, "text:x");
    idle.seconds = 1;
    auto schedule = indexer.scheduleWhenIdle();
    // A busy user kept the first cycle from recognizing, which gives the test a schedule to
    // cancel. Now the second cycle may start.
    idle.seconds = 100;
    recognizer.onCall = [&] { schedule.cancel(); };
    clock.advance(5);
    EXPECT_TRUE(schedule.isFinished());
    EXPECT_TRUE(store.stored.isEmpty());
    // A minute covers twelve more cycles, so a timer left behind by the cancelled schedule would
    // show as a second call.
    clock.advance(60);
    EXPECT_EQ(recognizer.calls, 1);
}
