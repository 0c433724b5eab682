// The real program's Privacy and Cleanup panes under the test's own X server: what the user does there changes
// what the user's own Ctrl+V pastes into another program's window. Controls are found where the same window,
// built in this process with the same fonts and style on the same server, puts them.
#include "BelorDesign/Tokens/Typography.h"
#include "BelorDesign/Views/BelorAppPickerSheet.h"
#include "EventTapFakeKeyboard.h"
#include "KeyPostTargetProcess.h"
#include "ProgramRunner.h"
#include "Support/TestEnvironment.h"
#include "Views/Settings/Widgets/AppListChips.h"
#include "Views/Settings/Widgets/CleanupSettingsView.h"
#include "Views/Settings/Widgets/SettingsWindow.h"

#include "Fakes/SettingsPaneFakes.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

// The settings window as the program builds it, over services that answer as the test's desktop does.
struct LocalWindow : SettingsWindowFakes {
    std::unique_ptr<SettingsWindow> window;

    explicit LocalWindow(SettingsSection section) {
        static const bool fonts = (Belor::registerFonts(), true);
        (void)fonts;
        window = std::make_unique<SettingsWindow>(dependencies(), section);
        window->show();
        QTest::qWaitForWindowExposed(window.get());
    }
    static QPoint centreIn(QWidget* control) {
        return control ? control->mapTo(control->window(), control->rect().center()) : QPoint(-1, -1);
    }
};

void clickIn(const QString& window, QPoint at) {
    runTool("xdotool", {"windowactivate", "--sync", window});
    runTool("xdotool",
            {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

void typeIn(const QString& window, QPoint at, const QString& text) {
    clickIn(window, at);
    runTool("xdotool", {"type", "--delay", "20", text});
}

class SettingsPasteProgramTest : public ::testing::Test {
protected:
    TempDir dir;
    ProgramHome home{dir.path()};
    EventTapFakeKeyboard keyboard;
    KeyPostTargetProcess target;
    std::unique_ptr<ProgramRun> run;
    QProcess owner;

    void TearDown() override {
        owner.kill();
        owner.waitForFinished(5000);
        if (!run)
            return;
        run->terminate();
        EXPECT_TRUE(run->waitForExit());
    }
    std::string output() const { return run ? run->output().toStdString() : std::string(); }
    void writeFile(const QString& path, const QByteArray& content) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The program with its first run done and these settings, its settings window open at `section`; the
    // window's X id, empty when it never showed.
    QString start(const QByteArray& settings, const QString& section) {
        writeFile(home.root + "/config/app.vimo.Vimo/vimo.settings.v1", settings);
        // The keyboard first: the program grabs Ctrl+V on every master keyboard present when its tap starts.
        if (!keyboard.setUp())
            return {};
        run = std::make_unique<ProgramRun>(home, QStringList{"--open-settings", "--settings-section", section});
        if (!run->waitForOutput("Ctrl+V event tap installed"))
            return {};
        return waitForShownWindow("Vimo Settings");
    }
    // Copies `text` in another program and waits until the program has it in its history (its only clip).
    bool copy(const QString& text) {
        if (!copyWithXclip(owner, text))
            return false;
        const QString database = home.dataDirectory() + "/vimo.sqlite";
        return eventually([&] { return !storedTexts(database).isEmpty(); }, 30000);
    }
    // The user's own Ctrl+V in the target window; what it pasted, empty when nothing came.
    QByteArray ctrlV() {
        if (!target.activate() || !keyboard.focus(target.window()) || !target.sync()) {
            ADD_FAILURE() << "the target window did not get the focus";
            return {};
        }
        target.clearSeen();
        if (!keyboard.ctrlV(55)) { // V on the evdev layout
            ADD_FAILURE() << "XTest refused the keys";
            return {};
        }
        const auto pasted = target.waitForLine("paste ", 15000);
        if (!pasted || *pasted == "paste -")
            ADD_FAILURE() << "the target saw: " << target.seen().join(" | ").toStdString() << " | "
                          << (pasted ? pasted->toStdString() : "no paste");
        return pasted ? QByteArray::fromHex(pasted->mid(6).toLatin1()) : QByteArray();
    }
    std::string settingsText() const {
        QFile file(home.root + "/config/app.vimo.Vimo/vimo.settings.v1");
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    bool settingsHold(const QByteArray& fragment) {
        return eventually(
            [&] {
                QFile file(home.root + "/config/app.vimo.Vimo/vimo.settings.v1");
                return file.open(QIODevice::ReadOnly) && file.readAll().contains(fragment);
            },
            15000);
    }
};

} // namespace

TEST_F(SettingsPasteProgramTest, ARuleMadeInTheEditorChangesWhatCtrlVPastes) {
    // Where Add Rule… and the editor's fields are.
    QPoint add, name, find, replace;
    {
        LocalWindow local(SettingsSection::cleanup);
        add = LocalWindow::centreIn(local.window->findChild<QWidget*>("settings.cleanup.addRule"));
        local.window->models().cleanup().beginAdd();
        auto* sheet = local.window->findChild<RuleEditorSheet*>();
        ASSERT_NE(sheet, nullptr);
        QTest::qWaitForWindowExposed(sheet);
        name = LocalWindow::centreIn(sheet->findChild<QWidget*>("settings.cleanup.rule.name"));
        find = LocalWindow::centreIn(sheet->findChild<QWidget*>("settings.cleanup.rule.find"));
        replace = LocalWindow::centreIn(sheet->findChild<QWidget*>("settings.cleanup.rule.replace"));
    }
    ASSERT_GE(add.x(), 0);
    const QString window = start(R"({"hasCompletedOnboarding":true})", "Cleanup");
    ASSERT_FALSE(window.isEmpty()) << output();
    ASSERT_TRUE(target.start());

    clickIn(window, add);
    const QString sheet = waitForShownWindow("New Rule");
    ASSERT_FALSE(sheet.isEmpty()) << output();
    typeIn(sheet, name, "Colours");
    typeIn(sheet, find, "colou?r");
    typeIn(sheet, replace, "hue");
    runTool("xdotool", {"key", "Return"});
    ASSERT_TRUE(settingsHold(R"("pattern":"colou?r")")) << output();
    EXPECT_TRUE(eventually([&] {
        return !runTool("xwininfo", {"-id", sheet}).contains("IsViewable");
    })) << "Return saved and closed the sheet";

    ASSERT_TRUE(copy("the colour and the color")) << output();
    EXPECT_EQ(ctrlV(), QByteArray("the hue and the hue")) << output();
}

TEST_F(SettingsPasteProgramTest, AnAppAddedToTheProtectedListGetsSecretsRedacted) {
    // The desktop knows the target window as Notes: its desktop entry claims the window's class.
    writeFile(home.root + "/data/applications/notes.desktop",
              "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\nStartupWMClass=Notes\n");
    // Where Add App… and the picker's only row and Done are.
    QPoint add, row, done;
    {
        LocalWindow local(SettingsSection::privacy);
        auto* chips = local.window->findChild<AppListChips*>();
        ASSERT_NE(chips, nullptr);
        add = LocalWindow::centreIn(local.window->findChild<QWidget*>("settings.privacy.protected.add"));
        chips->openPicker();
        auto* picker = chips->picker()->findChild<BelorAppPickerSheet*>();
        picker->setItems({{"notes", "Notes", "notes", {}, false}});
        QTest::qWaitForWindowExposed(chips->picker());
        QCoreApplication::processEvents();
        ASSERT_EQ(picker->rows().size(), 1);
        row = LocalWindow::centreIn(picker->rows()[0]);
        done = LocalWindow::centreIn(picker->findChild<QWidget*>("app-picker.done"));
    }
    ASSERT_GE(add.x(), 0);
    const QString window =
        start(R"({"hasCompletedOnboarding":true,"appPresetsVersion":2,"protectedApps":[]})", "Privacy");
    ASSERT_FALSE(window.isEmpty()) << output();
    ASSERT_TRUE(target.start("Notes"));

    clickIn(window, add);
    const QString picker = waitForShownWindow("Choose Apps");
    ASSERT_FALSE(picker.isEmpty()) << output();
    clickIn(picker, row);
    clickIn(picker, done);
    ASSERT_TRUE(settingsHold(R"("protectedApps":[{"bundleID":"notes","name":"Notes"}])")) << output() << settingsText();

    const QString secret = "key ghp_aB3dE5fG7hJ9kL1mN3pQ5rS7tU9vW1xY3z4A end";
    ASSERT_TRUE(copy(secret)) << output();
    EXPECT_EQ(ctrlV(), QByteArray("key [REDACTED:github-pat] end")) << output();
}
