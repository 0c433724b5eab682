/*
 * Drives StandardUpdaterService over a scripted framework and checks both directions: service
 * calls become framework calls, and framework callbacks become states and events. A callback made
 * on the service's thread changes the state at once, while its event waits for the event loop, so
 * tests read the state directly but call drainEvents() before looking at the event log. Callbacks
 * from another thread wait for the service's thread with both. The automatic-check choice lives in
 * the defaults store, which the getter reads again on each call.
 */
#include "BelorUpdater/Backend/StandardUpdaterService.h"
#include "Support/LogCapture.h"
#include "UpdaterFakes.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace vimo;
using namespace vimo::test;

namespace {

// Spelled out here, so that a renamed key, which would lose the choice users have stored, fails
// these tests.
const QString kChoiceKey = QStringLiteral("BelorUpdater.automaticallyChecks");

} // namespace

TEST(StandardUpdaterServiceTest, NewServiceIsIdleAndLeavesTheFrameworkAloneUntilStarted) {
    ServiceOverFakeFramework s;
    QObject context;
    EventLog log;
    listen(*s.service, &context, log);
    drainEvents();
    EXPECT_EQ(s.service->state(), UpdaterState::idle());
    EXPECT_FALSE(s.service->lastCheckedAt().has_value());
    EXPECT_FALSE(s.service->includePrereleases());
    // The setter has no effect on this service; the getter still answers false afterwards.
    s.service->setIncludePrereleases(true);
    EXPECT_FALSE(s.service->includePrereleases());
    // Both calls must return the same stream, not one stream per caller.
    EXPECT_EQ(s.service->events(), s.service->events());
    // The fake is created while the service is being constructed. Stop here if it was not, as the
    // next lines dereference it.
    ASSERT_NE(s.framework, nullptr);
    EXPECT_TRUE(s.framework->calls.isEmpty());
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_TRUE(s.defaults->writes.isEmpty());
    // The framework asks the adapter for the feed; nothing else of the configuration reaches it.
    EXPECT_EQ(s.framework->delegate.feedURLString(), "https://updates.example.test/feeds/vimo.xml");
}

// The switches and the interval must reach the framework before startUpdater, so that it starts
// with the user's choice already in place.
TEST(StandardUpdaterServiceTest, StartHandsTheStoredChoiceAndThePresetToTheFrameworkInOrder) {
    // An absent key is normal and reads as false without a warning. White space around the value
    // is ignored, so " true\n" counts as true. Text other than true or false, such as yes, 1 or a
    // quoted "true", reads as false with one warning, and so does a key whose read throws.
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;
        bool unreadable;
        bool expectedChoice;
        int expectedWarnings;
    } cases[] = {
        {"absent", std::nullopt, false, false, 0},
        {"true", QByteArray("true"), false, true, 0},
        {"false", QByteArray("false"), false, false, 0},
        {"true with white space", QByteArray(" true\n"), false, true, 0},
        {"unreadable", std::nullopt, true, false, 1},
        {"not a Bool", QByteArray("yes"), false, false, 1},
        {"a number", QByteArray("1"), false, false, 1},
        {"a quoted string", QByteArray("\"true\""), false, false, 1},
    };
    for (const Case& c : cases) {
        auto defaults = std::make_shared<FakeUpdaterDefaults>();
        if (c.stored)
            defaults->values.insert(kChoiceKey, *c.stored);
        if (c.unreadable)
            defaults->unreadable.insert(kChoiceKey);
        ServiceOverFakeFramework s(defaults);
        LogCapture logs({"BelorUpdater"});
        s.service->start();
        // The download switch and the 1800 come from testConfiguration(); just the first entry
        // depends on the stored choice.
        const QStringList expected{QStringLiteral("automaticallyChecks=%1").arg(c.expectedChoice ? "true" : "false"),
                                   "automaticallyDownloads=true", "interval=1800", "startUpdater"};
        EXPECT_EQ(s.framework->calls, expected) << c.name;
        EXPECT_EQ(s.service->automaticallyChecks(), c.expectedChoice) << c.name;
        // Logged once, though start() and the getter both read it.
        EXPECT_EQ(logs.lines("BelorUpdater").size(), c.expectedWarnings) << c.name;
        // Falling back to false must not overwrite what is stored, even when that is malformed.
        EXPECT_TRUE(defaults->writes.isEmpty()) << c.name;
    }
}

TEST(StandardUpdaterServiceTest, WritingTheChoiceStoresItAndSwitchesTheFrameworkAtOnce) {
    auto defaults = std::make_shared<FakeUpdaterDefaults>();
    {
        ServiceOverFakeFramework s(defaults);
        s.service->start();
        // Drops the calls made by start(), so that the next comparison sees just what the setter
        // caused.
        s.framework->calls.clear();
        s.service->setAutomaticallyChecks(true);
        EXPECT_EQ(defaults->values.value(kChoiceKey), "true");
        EXPECT_EQ(s.framework->calls, QStringList{"automaticallyChecks=true"}); // nothing restarted
        EXPECT_TRUE(s.service->automaticallyChecks());
        s.service->setAutomaticallyChecks(false);
        EXPECT_EQ(defaults->values.value(kChoiceKey), "false");
        EXPECT_FALSE(s.framework->automaticallyChecks);
        // Leaves true in the store for the second service below. The first service and its
        // framework are gone by then, so the value can reach it through defaults alone.
        s.service->setAutomaticallyChecks(true);
    }
    // The next launch starts from the stored choice.
    ServiceOverFakeFramework next(defaults);
    next.service->start();
    EXPECT_EQ(next.framework->calls.value(0), "automaticallyChecks=true");
}

// The store is written first, and the framework is switched after the write has succeeded. A
// refused write therefore changes neither of them, and the user's switch cannot differ from what
// the next launch will read.
TEST(StandardUpdaterServiceTest, AFailedWriteIsLoggedAndLeavesTheSwitchAsStored) {
    auto defaults = std::make_shared<FakeUpdaterDefaults>();
    defaults->values.insert(kChoiceKey, "false");
    ServiceOverFakeFramework s(defaults);
    s.service->start();
    s.framework->calls.clear();
    // Set after start(), so the store fails just for the write under test.
    defaults->failWrites = true;
    LogCapture logs({"BelorUpdater"});
    s.service->setAutomaticallyChecks(true);
    EXPECT_FALSE(s.service->automaticallyChecks());
    EXPECT_FALSE(s.framework->automaticallyChecks);
    EXPECT_TRUE(s.framework->calls.isEmpty());
    // An assertion that stops the test, because first() needs a non-empty list.
    ASSERT_EQ(logs.lines("BelorUpdater").size(), 1);
    EXPECT_TRUE(logs.lines("BelorUpdater").first().contains(kChoiceKey));
}

// The warning is given once per run of bad reads, and a good read arms it again. Three unreadable
// reads log one line, the good read in the middle logs none, and two reads of "on" log one more,
// which makes two. Without this, a view that polls the getter would flood the log.
TEST(StandardUpdaterServiceTest, AnUnreadableChoiceReadsFalseAndIsLoggedOnceUntilItReadsAgain) {
    auto defaults = std::make_shared<FakeUpdaterDefaults>();
    // A value is present but its read throws, so the false below comes from the failure and not
    // from the data.
    defaults->values.insert(kChoiceKey, "true");
    defaults->unreadable.insert(kChoiceKey);
    ServiceOverFakeFramework s(defaults);
    LogCapture logs({"BelorUpdater"});
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(s.service->automaticallyChecks());
    EXPECT_EQ(logs.lines("BelorUpdater").size(), 1);
    // The reason is logged, never the value.
    EXPECT_TRUE(logs.lines("BelorUpdater").first().contains("permission denied"));
    defaults->unreadable.clear();
    EXPECT_TRUE(s.service->automaticallyChecks());
    defaults->values.insert(kChoiceKey, "on");
    EXPECT_FALSE(s.service->automaticallyChecks());
    EXPECT_FALSE(s.service->automaticallyChecks());
    EXPECT_EQ(logs.lines("BelorUpdater").size(), 2);
}

// A check records its time and passes the request on, but does not claim to be checking. That
// state comes with the framework's own callback, which may come later or not at all.
TEST(StandardUpdaterServiceTest, BothChecksStampTheTimeBeforeAskingTheFrameworkAndLeaveTheStateToIt) {
    using Check = void (StandardUpdaterService::*)();
    const struct {
        const char* name;
        Check check;
        const char* call;
    } cases[] = {{"user", &StandardUpdaterService::checkForUpdates, "checkForUpdates"},
                 {"background", &StandardUpdaterService::checkForUpdatesInBackground, "checkForUpdatesInBackground"}};
    for (const auto& c : cases) {
        ServiceOverFakeFramework s;
        QObject context;
        EventLog log;
        listen(*s.service, &context, log);
        std::optional<QDateTime> seenByFramework;
        // Runs inside the framework's check call, so it catches the time as it stands at that
        // moment. Stamping after the call would leave this empty on the first check.
        s.framework->onCheck = [&] { seenByFramework = s.service->lastCheckedAt(); };
        (s.service.get()->*c.check)();
        EXPECT_EQ(s.framework->calls, QStringList{c.call}) << c.name;
        EXPECT_EQ(seenByFramework, s.now) << c.name;
        drainEvents();
        EXPECT_EQ(s.service->state(), UpdaterState::idle()) << c.name;
        EXPECT_TRUE(log.events.isEmpty()) << c.name;
        // The callback, not the request, moves the state to checking.
        s.framework->delegate.willScheduleUpdateCheck(0);
        EXPECT_EQ(s.service->state(), UpdaterState::checking()) << c.name;
        // A second check while the first is still running goes through too and moves the stamp by
        // 60 seconds.
        s.now = s.now.addSecs(60);
        (s.service.get()->*c.check)();
        EXPECT_EQ(s.service->lastCheckedAt(), s.now) << c.name;
    }
}

// Each row plays its callbacks on a new service that starts idle. Rows with two callbacks set up a
// state first, to show what the second leaves alone. An update found and the user's choices do not
// move the state; an install choice and an unknown choice value send no event either.
TEST(StandardUpdaterServiceTest, EachFrameworkCallbackBecomesAtMostOneEvent) {
    using Play = std::function<void(UpdateFrameworkDelegate&)>;
    // An item with its second field set is announced with true in updateFound, one without it with
    // false.
    const UpdateFrameworkItem phased{"2.0", 86'400.0};
    const UpdateFrameworkItem plain{"2.0 (beta)", std::nullopt};
    struct Case {
        const char* name;
        Play play;
        QList<UpdaterEvent> events;
        UpdaterState state;
    } cases[] = {
        {"check scheduled",
         [](auto& d) { d.willScheduleUpdateCheck(3600); },
         {UpdaterEvent::checkStarted()},
         UpdaterState::checking()},
        {"no update",
         [](auto& d) { d.didNotFindUpdate(); },
         {UpdaterEvent::checkFinishedNoUpdate()},
         UpdaterState::idle()},
        {"phased update found",
         [&](auto& d) { d.didFindValidUpdate(phased); },
         {UpdaterEvent::updateFound("2.0", true)},
         UpdaterState::idle()},
        {"update found",
         [&](auto& d) { d.didFindValidUpdate(plain); },
         {UpdaterEvent::updateFound("2.0 (beta)", false)},
         UpdaterState::idle()},
        {"download",
         [&](auto& d) { d.willDownloadUpdate(plain); },
         {UpdaterEvent::downloadStarted(std::nullopt)},
         UpdaterState::downloading(0)},
        {"downloaded",
         [&](auto& d) { d.didDownloadUpdate(plain); },
         {UpdaterEvent::readyToInstall("2.0 (beta)")},
         UpdaterState::readyToInstall("2.0 (beta)")},
        {"install on quit",
         [&](auto& d) { EXPECT_FALSE(d.willInstallUpdateOnQuit(phased)); },
         {UpdaterEvent::willInstallOnQuit("2.0")},
         UpdaterState::readyToInstall("2.0")},
        {"skip keeps ready",
         [&](auto& d) {
             // The skipped version differs from the downloaded one, which shows that the event
             // names the item passed in while the state keeps "2.0".
             d.didDownloadUpdate(phased);
             d.userDidMakeChoice(UpdateFrameworkChoice::skip, plain);
         },
         {UpdaterEvent::readyToInstall("2.0"), UpdaterEvent::userSkipped("2.0 (beta)")},
         UpdaterState::readyToInstall("2.0")},
        {"dismiss keeps checking",
         [&](auto& d) {
             // Putting the update off sends userDeferred but leaves a running check as it is.
             d.willScheduleUpdateCheck(0);
             d.userDidMakeChoice(UpdateFrameworkChoice::dismiss, plain);
         },
         {UpdaterEvent::checkStarted(), UpdaterEvent::userDeferred()},
         UpdaterState::checking()},
        {"install choice",
         [&](auto& d) { d.userDidMakeChoice(UpdateFrameworkChoice::install, plain); },
         {},
         UpdaterState::idle()},
        {"unknown choice",
         [&](auto& d) { d.userDidMakeChoice(static_cast<UpdateFrameworkChoice>(7), plain); },
         {},
         UpdaterState::idle()},
        {"aborted",
         [](auto& d) {
             // Code 9 has its own error kind, so the message text is not carried into the event.
             d.didAbortWithError({updateFrameworkErrorDomain(), 9, "The signature is invalid."});
         },
         {UpdaterEvent::failed(UpdaterError::signatureInvalid())},
         UpdaterState::failed(UpdaterError::signatureInvalid())},
    };
    for (const Case& c : cases) {
        ServiceOverFakeFramework s;
        QObject context;
        EventLog log;
        listen(*s.service, &context, log);
        c.play(s.framework->delegate);
        // Read before the event loop runs: the state has already moved although no listener has
        // heard of it yet.
        EXPECT_EQ(s.service->state(), c.state) << c.name;
        drainEvents();
        EXPECT_EQ(log.events, c.events) << c.name;
        // Reacting to a callback must not call back into the framework.
        EXPECT_TRUE(s.framework->calls.isEmpty()) << c.name;
    }
}

// A code has a meaning just within the framework's own domain, and that domain must match exactly:
// lower case or a trailing space makes the error unknown. For example, code 9 is a bad signature
// in the framework's domain but unknown in NSURLErrorDomain. Within the domain, codes without a
// kind of their own, such as 3, 0 and -9, fall back to unknown as well.
TEST(StandardUpdaterServiceTest, FrameworkErrorsTranslateByDomainAndCode) {
    const QString framework = updateFrameworkErrorDomain();
    // Network and unknown errors carry this text on to the user. The curly apostrophe checks that
    // characters outside ASCII survive.
    const QString description = QStringLiteral("The operation couldn\u2019t be completed.");
    struct Case {
        QString domain;
        qint64 code;
        UpdaterError expected;
    } cases[] = {
        {framework, 7, UpdaterError::gatekeeperRejection()},
        {framework, 9, UpdaterError::signatureInvalid()},
        {framework, 11, UpdaterError::insufficientPrivileges()},
        {framework, 2001, UpdaterError::network(description)},
        {framework, 3, UpdaterError::unknown(description)},
        {framework, 0, UpdaterError::unknown(description)},
        {framework, -9, UpdaterError::unknown(description)},
        {"NSURLErrorDomain", 9, UpdaterError::unknown(description)},
        {"NSURLErrorDomain", 2001, UpdaterError::unknown(description)},
        {"", 7, UpdaterError::unknown(description)},
        {framework.toLower(), 9, UpdaterError::unknown(description)},
        {framework + " ", 11, UpdaterError::unknown(description)},
    };
    for (const Case& c : cases) {
        ServiceOverFakeFramework s;
        s.framework->delegate.didAbortWithError({c.domain, c.code, description});
        EXPECT_EQ(s.service->state(), UpdaterState::failed(c.expected))
            << qPrintable(c.domain) << " " << c.code << " gave " << qPrintable(s.service->state().error.description());
    }
}

// An error returned by startUpdater() is translated like an aborted check and sent as a failed
// event. The failure does not lock the service: the next callbacks lead it through checking back
// to idle.
TEST(StandardUpdaterServiceTest, AnUpdaterThatCannotStartReportsAFailureAndStaysUsable) {
    ServiceOverFakeFramework s;
    QObject context;
    EventLog log;
    listen(*s.service, &context, log);
    s.framework->startError = UpdateFrameworkError{updateFrameworkErrorDomain(), 2001, "The network is down."};
    s.service->start();
    EXPECT_EQ(s.service->state(), UpdaterState::failed(UpdaterError::network("The network is down.")));
    // The fake only records this call, so the test plays the callbacks of a check itself.
    s.service->checkForUpdates();
    s.framework->delegate.willScheduleUpdateCheck(0);
    s.framework->delegate.didNotFindUpdate();
    drainEvents();
    const QList<UpdaterEvent> expected{UpdaterEvent::failed(UpdaterError::network("The network is down.")),
                                       UpdaterEvent::checkStarted(), UpdaterEvent::checkFinishedNoUpdate()};
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(s.service->state(), UpdaterState::idle());
}

// The listener reads the state when its event is delivered, not when it was sent. Events are
// therefore drained after each step; played in one go, the earlier events would be read with a
// later state.
TEST(StandardUpdaterServiceTest, AListenerReadingTheStateSeesWhatItsEventProduced) {
    ServiceOverFakeFramework s;
    QObject context;
    EventLog log;
    listen(*s.service, &context, log);
    const UpdateFrameworkItem item{"3.1", std::nullopt};
    const std::function<void(UpdateFrameworkDelegate&)> steps[] = {
        [](auto& d) { d.willScheduleUpdateCheck(0); },
        [&](auto& d) { d.didFindValidUpdate(item); },
        [&](auto& d) { d.willDownloadUpdate(item); },
        [&](auto& d) { d.didDownloadUpdate(item); },
        [](auto& d) {
            d.didAbortWithError({"Other", 1, "Disk full"});
        },
    };
    for (const auto& step : steps) {
        step(s.framework->delegate);
        drainEvents();
    }
    // The second entry is still checking because finding an update does not change the state. The
    // last error comes from a foreign domain and so turns into unknown with its text kept.
    const QList<UpdaterState> expected{UpdaterState::checking(), UpdaterState::checking(), UpdaterState::downloading(0),
                                       UpdaterState::readyToInstall("3.1"),
                                       UpdaterState::failed(UpdaterError::unknown("Disk full"))};
    EXPECT_EQ(log.states, expected);
}

// The stream is shared, so it outlives the service. An event sent before the destruction but not
// yet delivered must still arrive, followed by exactly one end.
TEST(StandardUpdaterServiceTest, DestroyingTheServiceEndsAWaitingListenerAfterWhatWasSent) {
    auto s = std::make_unique<ServiceOverFakeFramework>();
    auto stream = s->service->events();
    QObject context;
    QList<UpdaterEvent> events;
    int ends = 0;
    stream->listen(
        &context, [&](const UpdaterEvent& e) { events << e; }, [&] { ++ends; });
    drainEvents();
    EXPECT_EQ(ends, 0);
    s->framework->delegate.didNotFindUpdate();
    // No drain before this line: the event is still waiting when the service goes away.
    s.reset();
    drainEvents();
    EXPECT_EQ(events, QList<UpdaterEvent>{UpdaterEvent::checkFinishedNoUpdate()});
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(stream->isFinished());
}

TEST(StandardUpdaterServiceTest, CallbacksFromAnotherThreadMoveTheStateOnTheServiceThreadInOrder) {
    ServiceOverFakeFramework s;
    QObject context;
    EventLog log;
    listen(*s.service, &context, log);
    // Taken before the worker starts, so the worker touches nothing but the delegate.
    UpdateFrameworkDelegate& delegate = s.framework->delegate;

    // A worker reports a long run of callbacks; the state must not move on its thread.
    constexpr int kRounds = 200;
    // 200 rounds of three callbacks make 600 reports, and they must arrive complete and in this
    // order.
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            const UpdateFrameworkItem item{QString::number(i), std::nullopt};
            delegate.willScheduleUpdateCheck(0);
            delegate.willDownloadUpdate(item);
            delegate.didDownloadUpdate(item);
        }
    });
    // Reading the state meanwhile is what the GUI does; it sees the state of before.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(s.service->state(), UpdaterState::idle());
    // After the join all reports have been made, yet nothing has moved, because this thread has
    // not run its event loop.
    worker.join();
    EXPECT_EQ(s.service->state(), UpdaterState::idle());
    EXPECT_TRUE(log.events.isEmpty());

    // A callback on the service's own thread comes after everything already reported.
    delegate.didNotFindUpdate();
    EXPECT_EQ(s.service->state(), UpdaterState::idle());
    drainEvents();

    QList<UpdaterEvent> expected;
    for (int i = 0; i < kRounds; ++i)
        expected << UpdaterEvent::checkStarted() << UpdaterEvent::downloadStarted(std::nullopt)
                 << UpdaterEvent::readyToInstall(QString::number(i));
    // The service thread's own callback must close the list as event 601. Had a worker's round
    // been applied after it, the state would have ended as readyToInstall("199"), and the idle
    // check after the second worker would fail.
    expected << UpdaterEvent::checkFinishedNoUpdate();
    EXPECT_EQ(log.events, expected);
    // Listeners run on the thread of their context, here the main thread, whichever thread
    // reported.
    for (QThread* thread : log.threads)
        ASSERT_EQ(thread, QCoreApplication::instance()->thread());

    // Without one on its own thread, the worker's reports arrive with the next turn of the event loop.
    std::thread late([&] { delegate.didDownloadUpdate({"9.9", std::nullopt}); });
    // Joined first, so the idle state below means that the report is waiting and not that it is
    // still to be made.
    late.join();
    EXPECT_EQ(s.service->state(), UpdaterState::idle());
    drainEvents();
    EXPECT_EQ(s.service->state(), UpdaterState::readyToInstall("9.9"));
}
