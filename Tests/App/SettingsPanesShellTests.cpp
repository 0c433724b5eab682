// The History and Advanced panes inside the program's own delegate and composition root, on the test's X server:
// Clear History empties the real history but for its pinned clips, and the Advanced pane reads the real probes.
#include "AppDelegate.h"
#include "BelorDesign/Views/BelorStatusLabel.h"
#include "CompositionRoot.h"
#include "Platform/X11/AccessibilityPermission.h"
#include "Protocols/HistoryStoring.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"
#include "Support/EventLoop.h"
#include "Support/ManualClock.h"
#include "Views/Settings/Widgets/SettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// The program as launched with --open-settings at `section`, its first run already done.
struct OpenedAt {
    explicit OpenedAt(const char* section) {
        FileUserDefaults defaults;
        VimoSettings settings;
        settings.hasCompletedOnboarding = true;
        defaults.setData(QString::fromLatin1(SettingsStore::kSettingsKey), settings.toJson());
        CompositionRoot::Options options;
        options.clock = &clock;
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Options{options, {"vimo", "--open-settings", "--settings-section", section}});
        delegate->applicationDidFinishLaunching();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<SettingsWindow*>(w); s && s->isVisible())
                window = s;
    }
    template <typename T = QWidget> T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    HistoryStoring& history() const { return delegate->root()->history(); }

    test::ManualClock clock;
    std::unique_ptr<AppDelegate> delegate;
    SettingsWindow* window = nullptr;
};

void addClip(HistoryStoring& history, const QString& text, bool pinned) {
    NewClip clip;
    clip.contentHash = text;
    clip.title = text;
    clip.searchText = text;
    clip.representations = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), text.toUtf8(), 0}};
    const UpsertOutcome outcome = history.upsert(clip, Date::systemNow(), 0);
    if (pinned)
        history.setPinned(true, outcome.item.id);
}

} // namespace

TEST(SettingsPanesShellTest, ClearHistoryEmptiesTheProgramsHistoryButForThePinnedClips) {
    OpenedAt program("History");
    ASSERT_NE(program.window, nullptr);
    HistoryStoring& history = program.history();
    for (int i = 0; i < 4; ++i)
        addClip(history, QStringLiteral("clip %1 of the clear").arg(i), i == 0);
    auto* summary = program.find<QLabel>("settings.history.usage.summary");
    ASSERT_NE(summary, nullptr);
    const qint64 items = history.stats().itemCount;
    ASSERT_GE(items, 4);
    ASSERT_TRUE(test::spinUntil([&] { return summary->text().startsWith(QString::number(items) + " clips"); }))
        << summary->text().toStdString() << ": the history's changes reach the pane";

    program.click(program.find("settings.history.clear"));
    QDialog* sheet = nullptr;
    for (QDialog* d : program.window->findChildren<QDialog*>())
        if (d->isVisible())
            sheet = d;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    program.click(sheet->findChild<QAbstractButton*>("settings.confirm.clearHistory.confirm"));
    ASSERT_TRUE(test::spinUntil([&] { return history.stats().itemCount == history.stats().pinnedCount; }));
    ASSERT_TRUE(test::spinUntil([&] { return program.find("settings.history.clear")->isEnabled(); }));
    const QList<ClipItem> left = history.items(SearchQuery{}, 50);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].title, QStringLiteral("clip 0 of the clear"));
    EXPECT_TRUE(test::spinUntil([&] { return summary->text().startsWith(QStringLiteral("1 clips")); }))
        << summary->text().toStdString();
    EXPECT_FALSE(program.find("settings.history.clearError")->isVisible());
}

TEST(SettingsPanesShellTest, TheAdvancedPaneReadsTheRealProbesAndSaysWhatX11Offers) {
    OpenedAt program("Advanced");
    ASSERT_NE(program.window, nullptr);
    auto status = [&](const char* name) {
        auto* label = program.find<BelorStatusLabel>(name);
        return label ? label->text() : QStringLiteral("(none)");
    };
    EXPECT_EQ(status("settings.advanced.pasteboard.status"), QStringLiteral("Granted"));
    EXPECT_EQ(status("settings.advanced.kvm"), QStringLiteral("None detected"));
    const bool trusted = program.delegate->root()->accessibility().isTrusted();
    EXPECT_EQ(status("settings.advanced.accessibility.status"),
              trusted ? QStringLiteral("Granted") : QStringLiteral("Not Granted"));
    EXPECT_TRUE(program.find<QTimer>("settings.advanced.ticker")->isActive());

    program.click(program.find("settings.advanced.openSystemSettings"));
    auto* note = program.find<QLabel>("settings.advanced.systemSettingsNote");
    if (trusted) {
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().startsWith(QStringLiteral("X11 has no permission pages")));
    } else {
        // The router names what the display lacks.
        QStringList told;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                told << box->text();
        ASSERT_EQ(told.size(), 1);
        for (const QString& missing : AccessibilityPermission::missingRequirements())
            EXPECT_TRUE(told[0].contains(missing)) << missing.toStdString();
    }
}
