// Developer tool: the Privacy, Paste and Cleanup panes, the rule editor and the application picker in light and
// dark as PNG files, offscreen. Usage: settings_pane_shots <folder>
#include "BelorDesign/Tokens/BelorAppearance.h"
#include "BelorDesign/Tokens/Typography.h"
#include "BelorDesign/Views/BelorAppPickerSheet.h"
#include "Views/Settings/Widgets/AppListChips.h"
#include "Views/Settings/Widgets/CleanupSettingsView.h"
#include "Views/Settings/Widgets/SettingsForm.h"
#include "Views/Settings/Widgets/SettingsWindow.h"

#include "SettingsServices.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <cstdio>

using namespace vimo;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

struct Rig : test::SettingsServices {
    Rig() {
        installed.names = {{"com.tinyspeck.slackmacgap", "Slack"},
                           {"com.openai.chat", "ChatGPT"},
                           {"com.anthropic.claudefordesktop", "Claude"},
                           {"org.keepassxc.keepassxc", "KeePassXC"},
                           {"us.zoom.xos", "Zoom"},
                           {"org.telegram.desktop", "Telegram Desktop"},
                           {"discord", "<b>Discord</b> & friends"},
                           {"long", "An application whose desktop file gives it a very long name indeed"}};
        store.update([](VimoSettings& s) {
            s.protectedApps.append(AppRef{"discord", "Discord"});
            s.protectedApps.append(AppRef{"org.telegram.desktop", "Telegram"});
            s.ignoredApps.append(AppRef{"long", "Long"});
        });
        history.count = 3;
    }
    void answerScans() {
        const QList<InstalledApp> apps = {{{"com.openai.chat", "ChatGPT"}, true},
                                          {{"com.anthropic.claudefordesktop", "Claude"}, false},
                                          {{"discord", "<b>Discord</b> & friends"}, true},
                                          {{"org.gnome.TextEditor", "Text Editor"}, false},
                                          {{"org.keepassxc.keepassxc", "KeePassXC"}, false},
                                          {{"com.tinyspeck.slackmacgap", "Slack"}, true},
                                          {{"org.telegram.desktop", "Telegram Desktop"}, false}};
        for (qsizetype i = 0; i < listing.pending.size(); ++i)
            listing.answer(i, apps);
        settle();
    }
};

CleanupRule rule(const char* name, const char* pattern, const char* replacement, bool enabled,
                 std::optional<AppRef> app = std::nullopt) {
    CleanupRule r;
    r.id = QUuid::createUuid();
    r.name = QString::fromUtf8(name);
    r.matchKind = CleanupRule::MatchKind::regex;
    r.pattern = QString::fromUtf8(pattern);
    r.replacement = QString::fromUtf8(replacement);
    r.isEnabled = enabled;
    if (app)
        r.scope = CleanupRule::Scope::forApp(*app);
    return r;
}

// The window as the user sees it, and the pane's whole form, taller than the window, beside it.
void shoot(SettingsWindow& w, const QDir& out, const QString& name, const QString& suffix) {
    w.show();
    settle();
    w.grab().save(out.filePath(name + suffix));
    if (auto* form = w.pane()->findChild<SettingsForm*>()) {
        QWidget* content = form->content();
        content->grab().save(out.filePath(name + "-full" + suffix));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Belor::registerFonts();
    const QDir out(QString::fromLocal8Bit(argc > 1 ? argv[1] : "."));
    QDir().mkpath(out.absolutePath());
    for (const bool dark : {false, true}) {
        BelorAppearance::shared().setOverride(dark);
        const QString suffix = dark ? "-dark.png" : "-light.png";
        {
            Rig rig;
            SettingsWindow w(rig.deps(), SettingsSection::privacy);
            w.show();
            settle();
            rig.answerScans();
            shoot(w, out, "privacy", suffix);
            // The picker over the protected list.
            auto* chips = w.pane()->findChild<AppListChips*>();
            chips->openPicker();
            settle();
            chips->picker()->grab().save(out.filePath("picker" + suffix));
        }
        {
            Rig rig;
            rig.store.update([](VimoSettings& s) { s.mergeSeparator = MergeSeparator::custom(" | "); });
            SettingsWindow w(rig.deps(), SettingsSection::paste);
            rig.answerScans();
            shoot(w, out, "paste", suffix);
        }
        {
            Rig rig;
            rig.store.update([](VimoSettings& s) {
                s.customCleanupRules = {
                    rule("Ticket numbers", "JIRA-(\\d+)", "#$1", true),
                    rule("<i>Signatures</i> & more", "--\\s*\\n.*", "", false,
                         AppRef{"com.tinyspeck.slackmacgap", "Slack"}),
                    rule("A rule with a rather long name that runs on and on across the row and past it", "x", "y",
                         true)};
            });
            SettingsWindow w(rig.deps(), SettingsSection::cleanup);
            shoot(w, out, "cleanup", suffix);

            CleanupSettingsModel& model = w.models().cleanup();
            model.beginEdit(rig.store.snapshot().customCleanupRules[0]);
            RuleEditorModel& editor = *model.editor();
            editor.setSample(QStringLiteral("Fixed in JIRA-4521 and <b>JIRA-77</b>; see the notes."));
            rig.answerScans();
            RuleEditorSheet* sheet = static_cast<CleanupSettingsView*>(w.pane())->sheet();
            settle();
            sheet->grab().save(out.filePath("editor" + suffix));

            // A new rule with an invalid pattern, and the sample in its field.
            model.beginAdd();
            RuleEditorModel& fresh = *model.editor();
            fresh.setName(QStringLiteral("Broken"));
            fresh.setPattern(QStringLiteral("(unclosed"));
            settle();
            RuleEditorSheet* invalid = static_cast<CleanupSettingsView*>(w.pane())->sheet();
            invalid->findChild<QLineEdit*>("settings.cleanup.rule.find")->setText(fresh.pattern());
            invalid->findChild<QLineEdit*>("settings.cleanup.rule.name")->setText(fresh.name());
            settle();
            invalid->grab().save(out.filePath("editor-invalid" + suffix));
            model.cancelEditor();
        }
    }
    std::printf("written to %s\n", qPrintable(out.absolutePath()));
    return 0;
}
