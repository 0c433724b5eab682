// Developer tool: the Privacy, Paste and Cleanup panes, the rule editor and the application picker in light and
// dark as PNG files, offscreen. Usage: settings_more_pane_shots <folder>; `make screenshots` runs it with the others.
#include "BelorDesign/Views/BelorAppPickerSheet.h"
#include "Views/Settings/Widgets/AppListChips.h"
#include "Views/Settings/Widgets/CleanupSettingsView.h"
#include "Views/Settings/Widgets/SettingsForm.h"
#include "Views/Settings/Widgets/SettingsWindow.h"

#include "Fakes/SettingsPaneFakes.h"
#include "ShotWriter.h"

#include <QApplication>
#include <QLineEdit>

using namespace vimo;

namespace {

// Drains the event queue in five rounds, not until some condition holds: work that one round
// queues, such as a layout or repaint after a show, gets a later round to run in. Nothing waits
// for slow timers, so a picture that depends on one would be taken too early.
void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Holds the fakes behind one window, filled before any pane reads them. The names given to the
// install checker differ on purpose from those in the settings ("Telegram Desktop" against
// "Telegram"), so a picture shows which one a chip uses; markup and an overlong name test escaping
// and eliding.
struct Rig : test::SettingsWindowFakes {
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
    // Replies to the scans that are pending at the moment of the call, so it has to come after
    // whatever starts them. The id "long" is in the ignored list but not in this catalog, which
    // gives the panes an application that the scan did not find.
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

// Builds a regex rule with a fresh random id on each call. Without an application the scope keeps
// the default of CleanupRule.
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
void shoot(SettingsWindow& w, ShotWriter& out, const QString& name) {
    w.show();
    settle();
    out.shoot(w, name);
    // The full picture is taken from the form's content widget, so it includes what is scrolled
    // out of view. A pane without a SettingsForm yields the window picture alone.
    if (auto* form = w.pane()->findChild<SettingsForm*>())
        out.shoot(*form->content(), name + "-full");
}

} // namespace

int main(int argc, char** argv) {
    return runShots(argc, argv, QStringLiteral("settings"), [](ShotWriter& out) {
        {
            // Each scene has its own block, rig and window. Locals are destroyed in reverse order,
            // so the window goes before the fakes it was built on, and settings changed for one
            // picture do not reach the next.
            Rig rig;
            SettingsWindow w(rig.dependencies(), SettingsSection::privacy);
            // Shown and settled before the reply, so that scans started by showing the window are
            // already pending when answerScans looks for them.
            w.show();
            settle();
            rig.answerScans();
            shoot(w, out, "privacy");
            // The picker over the protected list.
            auto* chips = w.pane()->findChild<AppListChips*>();
            chips->openPicker();
            settle();
            out.shoot(*chips->picker(), "picker");
        }
        {
            Rig rig;
            // Set before the window is built, so the pane opens with the custom separator already
            // stored.
            rig.store.update([](VimoSettings& s) { s.mergeSeparator = MergeSeparator::custom(" | "); });
            SettingsWindow w(rig.dependencies(), SettingsSection::paste);
            rig.answerScans();
            shoot(w, out, "paste");
        }
        {
            Rig rig;
            rig.store.update([](VimoSettings& s) {
                // Replaces the whole list, so the pane shows exactly these three rows: an enabled
                // rule, a disabled one limited to an application with markup in its name, and one
                // whose name is too long for the row.
                s.customCleanupRules = {
                    rule("Ticket numbers", "JIRA-(\\d+)", "#$1", true),
                    rule("<i>Signatures</i> & more", "--\\s*\\n.*", "", false,
                         AppRef{"com.tinyspeck.slackmacgap", "Slack"}),
                    rule("A rule with a rather long name that runs on and on across the row and past it", "x", "y",
                         true)};
            });
            SettingsWindow w(rig.dependencies(), SettingsSection::cleanup);
            shoot(w, out, "cleanup");

            CleanupSettingsModel& model = w.models().cleanup();
            // Edits the first rule, which turns JIRA-4521 into #4521. The editor is dereferenced
            // on the next line, so beginEdit must come first.
            model.beginEdit(rig.store.snapshot().customCleanupRules[0]);
            RuleEditorModel& editor = *model.editor();
            editor.setSample(QStringLiteral("Fixed in JIRA-4521 and <b>JIRA-77</b>; see the notes."));
            rig.answerScans();
            // The cast is unchecked and holds only because this window was opened on the cleanup
            // section.
            RuleEditorSheet* sheet = static_cast<CleanupSettingsView*>(w.pane())->sheet();
            settle();
            out.shoot(*sheet, "editor");

            // A new rule with an invalid pattern, and the sample in its field.
            model.beginAdd();
            // Editor and sheet are looked up again after beginAdd, because the earlier ones belong
            // to the edit of the first rule.
            RuleEditorModel& fresh = *model.editor();
            fresh.setName(QStringLiteral("Broken"));
            fresh.setPattern(QStringLiteral("(unclosed"));
            settle();
            RuleEditorSheet* invalid = static_cast<CleanupSettingsView*>(w.pane())->sheet();
            // The model was filled directly, so the fields are given the same text here.
            // QLineEdit::setText emits textChanged but not textEdited, unlike real typing.
            invalid->findChild<QLineEdit*>("settings.cleanup.rule.find")->setText(fresh.pattern());
            invalid->findChild<QLineEdit*>("settings.cleanup.rule.name")->setText(fresh.name());
            settle();
            out.shoot(*invalid, "editor-invalid");
            // Ends the edit while the window and its rig are still alive.
            model.cancelEditor();
        }
    });
}
