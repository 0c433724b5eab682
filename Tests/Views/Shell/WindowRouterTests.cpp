/*
 * Drives WindowRouter with fake windows and recording callbacks, and checks both what it does and
 * in which order. Fakes and callbacks append to one string list in the fixture, so hiding the
 * panel and making, showing, closing and destroying windows can be compared as a single sequence.
 * take() runs the event loop before it empties that list, so destruction that the router puts off
 * still lands in the batch of the call that caused it. Accessibility requests go through a real
 * grant flow over a fake trust checker, with the messages collected in a second list. The final
 * tests pin the message wording and catch URLs handed to the desktop.
 */
#include "Fakes/PasteFakes.h"
#include "Platform/AccessibilityGrantFlow.h"
#include "Views/Shared/WindowRouter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace vimo;

namespace {

// Handling an event can post further events, so later passes give that follow-up work its turn
// before a test looks at the log.
void drain() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A window that writes what happens to it into the test's log.
class FakeWindow final : public RoutedWindow {
public:
    // The log is held by reference and must outlive the window, whose destructor writes to it.
    // Settings windows get no completion, so finish() is for windows built with one: calling an
    // empty std::function throws.
    FakeWindow(QString name, QStringList& log, std::function<void()> onComplete = {})
        : name_(std::move(name)), log_(log), onComplete_(std::move(onComplete)) {}
    // Logged apart from "close:", so a test can tell a window that was closed from one that was
    // freed, and see what happened in between.
    ~FakeWindow() override { log_ << "gone:" + name_; }

    bool isVisible() const override { return visible; }
    void bringToFront() override {
        visible = true;
        log_ << "front:" + name_;
    }
    // Closing hides the window but leaves the object alive; freeing it is up to its owner.
    void close() override {
        visible = false;
        log_ << "close:" + name_;
    }
    // "Get Started": the model completes from inside the window's own button handler, and the handler goes on
    // using the window afterwards.
    void finish() {
        // The router's completion runs nested in this call, so its log lines come before the one
        // below. That line still reads log_ and name_, which is why the router may not free the
        // window during the callback.
        onComplete_();
        log_ << "handler done:" + name_;
    }
    // Leaves no log line, unlike close(), so a "close:" entry in an expected list can come from
    // the router alone.
    void closedByUser() { visible = false; }

    bool visible = false;

private:
    QString name_;
    QStringList& log_;
    std::function<void()> onComplete_;
};

// Member order matters: router is declared last because makeRouter uses the members above it, and
// so it is also destroyed first, while log still exists for the "gone:" lines of its windows.
struct RouterFixture : ::testing::Test {
    test::Trust checker;
    int panes = 0;
    void SetUp() override { checker.trusted = false; }
    // The second argument stands for opening a settings page; here it just counts.
    AccessibilityGrantFlow grant{checker, [this] { ++panes; }};
    QStringList log;
    bool panelVisible = false;
    int windowCount = 0;
    QStringList missing{"XTEST"};
    QList<WindowRouter::Message> told;
    std::unique_ptr<WindowRouter> router = makeRouter(true);

    // With `withWindows` false both factories stay empty std::functions, which the router has to
    // test before calling.
    std::unique_ptr<WindowRouter> makeRouter(bool withWindows) {
        WindowRouter::Windows w;
        w.isPanelVisible = [this] { return panelVisible; };
        // Clears the flag as a real panel would, so a second openSettings finds nothing to hide.
        w.hidePanel = [this] {
            panelVisible = false;
            log << "hide panel";
        };
        if (withWindows) {
            w.makeSettingsWindow = [this](SettingsSection section) {
                log << "make settings:" + rawValue(section);
                return std::make_unique<FakeWindow>("settings" + QString::number(++windowCount), log);
            };
            w.makeOnboardingWindow = [this](std::function<void()> onComplete) {
                log << "make onboarding";
                return std::make_unique<FakeWindow>("onboarding" + QString::number(++windowCount), log,
                                                    std::move(onComplete));
            };
        }
        w.refreshPermissions = [this] { log << "refresh permissions"; };
        w.missingForAccessibility = [this] { return missing; };
        w.tell = [this](const QString& title, const QString& text) { told.append({title, text}); };
        return std::make_unique<WindowRouter>([this] { grant.grant(); }, checker, std::move(w));
    }
    // The cast holds because the factories above build FakeWindow objects, and null stays null.
    // Fetch the pointer again after each opening, since a replaced window is destroyed.
    FakeWindow* settings() const { return static_cast<FakeWindow*>(router->settingsWindow()); }
    FakeWindow* onboarding() const { return static_cast<FakeWindow*>(router->onboardingWindow()); }
    // The exchange leaves the log empty, so each comparison covers just the steps since the
    // previous take().
    QStringList take() {
        drain();
        return std::exchange(log, {});
    }
};

} // namespace

TEST_F(RouterFixture, SettingsHidesThePanelFirstAndOpensAtTheAskedSectionOrGeneral) {
    panelVisible = true;
    router->openSettings(std::nullopt);
    EXPECT_EQ(take(), QStringList({"hide panel", "make settings:General", "front:settings1"}));

    router->openSettings(std::nullopt); // the panel is hidden now: nothing to hide
    EXPECT_EQ(take(), QStringList({"front:settings1"}));
}

TEST_F(RouterFixture, AnOpenSettingsWindowIsReusedOnlyWhenNoSectionIsAsked) {
    struct Case {
        const char* name;
        bool visible;
        std::optional<SettingsSection> section;
        // What the second opening alone should log. In the replacing cases the old window is
        // closed first but freed last, after its successor is in front.
        QStringList expected;
    } cases[] = {
        {"visible, no section: to the front as it is", true, std::nullopt, {"front:settings1"}},
        {"visible, a section: replaced at that section",
         true,
         SettingsSection::privacy,
         {"close:settings1", "make settings:Privacy", "front:settings2", "gone:settings1"}},
        {"closed by the user: a new one at General",
         false,
         std::nullopt,
         {"close:settings1", "make settings:General", "front:settings2", "gone:settings1"}},
    };
    for (const Case& c : cases) {
        // A fresh router for each case. Whatever the old one logs while being torn down is thrown
        // away by the take() below, and resetting the count makes the names start at settings1
        // again.
        router = makeRouter(true);
        windowCount = 0;
        router->openSettings(std::nullopt);
        take();
        settings()->visible = c.visible;
        router->openSettings(c.section);
        EXPECT_EQ(take(), c.expected) << c.name;
    }
}

TEST_F(RouterFixture, FirstRunWindowIsReusedReplacedAndForgottenWhenCompleted) {
    router->openOnboarding();
    EXPECT_EQ(take(), QStringList({"make onboarding", "front:onboarding1"}));
    router->openOnboarding();
    EXPECT_EQ(take(), QStringList({"front:onboarding1"}));

    // Closed without completing: kept, and rebuilt by the next opening.
    onboarding()->closedByUser();
    // The router still holds the hidden window, so it calls close() on it before building the
    // second one.
    router->openOnboarding();
    EXPECT_EQ(take(), QStringList({"close:onboarding1", "make onboarding", "front:onboarding2", "gone:onboarding1"}));

    // Completing closes and forgets the window, but only after its own handler has returned.
    onboarding()->finish();
    EXPECT_EQ(router->onboardingWindow(), nullptr);
    // Reads log directly instead of through take(): no events have run yet, so the missing "gone:"
    // line proves that the window outlived its handler. The next line drains and finds it.
    EXPECT_EQ(log, QStringList({"close:onboarding2", "refresh permissions", "handler done:onboarding2"}));
    EXPECT_EQ(take().last(), "gone:onboarding2");
}

// A completion kept from a window that has been replaced still refreshes the permissions, but it
// must leave the current window open.
TEST_F(RouterFixture, AReplacedFirstRunWindowCannotCloseItsSuccessor) {
    std::function<void()> firstCompletion;
    WindowRouter::Windows w;
    int made = 0;
    // Stores a copy of the first completion, which stays callable after its window is gone. The
    // captured locals are declared before `r`, so they outlive it.
    w.makeOnboardingWindow = [&](std::function<void()> onComplete) {
        if (!firstCompletion)
            firstCompletion = onComplete;
        return std::make_unique<FakeWindow>("onboarding" + QString::number(++made), log, onComplete);
    };
    w.refreshPermissions = [this] { log << "refresh permissions"; };
    WindowRouter r([this] { grant.grant(); }, checker, std::move(w));
    r.openOnboarding();
    static_cast<FakeWindow*>(r.onboardingWindow())->closedByUser();
    r.openOnboarding();
    // Drains as well as clears, so the first window has been freed before its old completion is
    // called.
    take();
    firstCompletion();
    EXPECT_NE(r.onboardingWindow(), nullptr);
    EXPECT_EQ(take(), QStringList({"refresh permissions"}));
}

TEST_F(RouterFixture, WithoutWindowsInTheBuildNothingOpens) {
    router = makeRouter(false);
    panelVisible = true;
    router->openSettings(SettingsSection::about);
    router->openOnboarding();
    // The panel is hidden even though no settings window follows, and openOnboarding adds nothing.
    EXPECT_EQ(take(), QStringList({"hide panel"}));
    EXPECT_EQ(router->settingsWindow(), nullptr);
    EXPECT_EQ(router->onboardingWindow(), nullptr);
}

// While untrusted, the first request asks the checker and the second opens the page without asking
// again; the user is told both times.
TEST_F(RouterFixture, RequestingAccessibilityRunsTheGrantFlowAndSaysWhatTheDisplayLacks) {
    router->requestAccessibility();
    EXPECT_EQ(checker.requests, 1);
    EXPECT_EQ(panes, 0);
    router->requestAccessibility();
    EXPECT_EQ(checker.requests, 1);
    EXPECT_EQ(panes, 1);
    const WindowRouter::Message expected = WindowRouter::accessibilityMessage({"XTEST"});
    EXPECT_EQ(told, QList<WindowRouter::Message>({expected, expected}));

    // `missing` still holds XTEST here, so the silence comes from the checker's state and not from
    // an empty list.
    checker.trusted = true;
    router->requestAccessibility();
    EXPECT_EQ(panes, 2);
    EXPECT_EQ(told.size(), 2) << "nothing to say when the display has what pasting needs";
}

TEST(WindowRouterTest, TheMessageNamesWhatIsMissing) {
    const QString title = QStringLiteral("Vimo can\u2019t paste on this display");
    const QString prefix = QStringLiteral(
        "There is nothing to allow on X11: Vimo pastes through the X server, and this display doesn\u2019t offer ");
    const QString suffix = QStringLiteral(". Start the X server with XTEST and XInput 2.2 and Vimo pastes for you; "
                                          "until then, clips are copied for you to paste.");
    // An empty list reads the same as both extensions missing, so the sentence has no gap. A
    // missing display gets a text of its own, because starting extensions would not help there.
    struct Case {
        QStringList missing;
        QString text;
    } cases[] = {
        {{"XTEST"}, prefix + "XTEST" + suffix},
        {{"XInput 2.2"}, prefix + "XInput 2.2" + suffix},
        {{"XTEST", "XInput 2.2"}, prefix + "XTEST and XInput 2.2" + suffix},
        {{}, prefix + "XTEST and XInput 2.2" + suffix},
        {{"X display"},
         QStringLiteral("Vimo can\u2019t reach the X display, so it can\u2019t paste for you or watch Ctrl+V. Clips "
                        "are copied for you to paste.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowRouter::accessibilityMessage(c.missing), (WindowRouter::Message{title, c.text}))
            << c.missing.join(',').toStdString();
}

namespace {
// setUrlHandler finds its slot by name through the meta-object, hence Q_OBJECT, the slots section
// and the moc include at the end of the file.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};
} // namespace

TEST_F(RouterFixture, NoSystemSettingsLinkIsEverOpened) {
    UrlCatcher catcher;
    for (const char* scheme : {"x-apple.systempreferences", "file", "http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    router->openPasteboardPrivacySettings();
    router->requestAccessibility();
    router->requestAccessibility();
    checker.trusted = true;
    router->requestAccessibility();
    // Gives an opening that was merely queued the chance to reach the catcher before the check.
    drain();
    // Handlers are process-wide, so they are removed before the catcher goes out of scope and
    // other tests run.
    for (const char* scheme : {"x-apple.systempreferences", "file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EXPECT_TRUE(catcher.urls.isEmpty());
    EXPECT_EQ(router->settingsWindow(), nullptr);
    // Two messages from three requests: the third is made while trusted and says nothing.
    EXPECT_EQ(told.size(), 2) << "the pasteboard page tells the user nothing";
}

#include "WindowRouterTests.moc"
