// Developer tool: renders every component of the design library in the light and the dark appearance into PNG
// files, so that a reviewer can look at them. Usage: belor_gallery <output folder>
#include "BelorDesign/Components/BelorShortcut.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Views/BelorAboutHero.h"
#include "BelorDesign/Views/BelorAppPickerSheet.h"
#include "BelorDesign/Views/BelorBanner.h"
#include "BelorDesign/Views/BelorButton.h"
#include "BelorDesign/Views/BelorInlineEditLabel.h"
#include "BelorDesign/Views/BelorKeycap.h"
#include "BelorDesign/Views/BelorOnboardingFeatureGrid.h"
#include "BelorDesign/Views/BelorOnboardingShell.h"
#include "BelorDesign/Views/BelorPermissionRow.h"
#include "BelorDesign/Views/BelorSearchField.h"
#include "BelorDesign/Views/BelorSegmentedSwitch.h"
#include "BelorDesign/Views/BelorSettingsShell.h"
#include "BelorDesign/Views/BelorShortcutRecorder.h"
#include "BelorDesign/Views/BelorSlider.h"
#include "BelorDesign/Views/BelorStatusLabel.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorTextField.h"
#include "ShotWriter.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <functional>

using namespace vimo;
using M = BelorShortcut::Modifiers;

namespace {

// One picture of the gallery. `name` becomes the middle part of the file name, so two entries with
// the same name would overwrite each other. `make` returns a new widget without a parent on each
// call, and the caller takes it over.
struct Entry {
    QString name;
    std::function<QWidget*()> make;
    int width = 420; // 0 keeps the component's own size
};

// Stacks the widgets from top to bottom in the order given. The layout is already installed on
// `w`, so addWidget makes each one a child of `w`, and deleting the column deletes them too.
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 10) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* c : widgets)
        l->addWidget(c);
    return w;
}

// A small secondary-coloured label that names the sample below or beside it. The colour is
// resolved once, at construction, and does not follow a later appearance change; that is enough
// here because the widgets are built afresh for each appearance.
QWidget* caption(const QString& text) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(10);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, BelorColors::textSecondary().resolved());
    l->setPalette(p);
    return l;
}

// Draws the symbols in rows of eleven, each with its name as a tooltip. The colour is resolved
// when the view is built, so this has to run after the appearance has been chosen.
QWidget* symbols() {
    auto* w = new QWidget;
    auto* grid = new QVBoxLayout(w);
    // Every symbol, then how a name the library does not know is drawn.
    const QStringList names = BelorSymbol::names() + QStringList{"unknown"};
    auto* row = new QHBoxLayout;
    int i = 0;
    for (const QString& n : names) {
        auto* s = new BelorSymbolView(n, 18);
        s->setColor(BelorColors::text().resolved());
        s->setToolTip(n);
        row->addWidget(s);
        // The counter is raised before the test, so a row closes after its 11th symbol: 25 names
        // would give rows of 11, 11 and 3.
        if (++i % 11 == 0) {
            grid->addLayout(row);
            row = new QHBoxLayout;
        }
    }
    // Adds the last, partly filled row, which the loop has not handed over yet. After an exact
    // multiple of eleven the row is empty and takes part all the same, which gives it to the grid
    // to own.
    grid->addLayout(row);
    return w;
}

// Shows colour tokens as small chips with their names beside them. A new colour needs its own line
// in the table, since nothing here finds the tokens by itself.
QWidget* swatches() {
    struct Swatch {
        const char* name;
        // The token itself is kept, not a finished colour; resolved() is called only when the chip
        // is painted.
        const BelorColor& color;
    };
    const Swatch list[] = {
        {"surface", BelorColors::surface()},
        {"surfaceSecondary", BelorColors::surfaceSecondary()},
        {"surfaceTertiary", BelorColors::surfaceTertiary()},
        {"text", BelorColors::text()},
        {"textSecondary", BelorColors::textSecondary()},
        {"textSubdued", BelorColors::textSubdued()},
        {"separator", BelorColors::separator()},
        {"border", BelorColors::border()},
        {"success", BelorColors::success()},
        {"warning", BelorColors::warning()},
        {"danger", BelorColors::danger()},
        {"successText", BelorColors::successText()},
        {"warningText", BelorColors::warningText()},
        {"dangerText", BelorColors::dangerText()},
        {"dangerBackground", BelorColors::dangerBackground()},
    };
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setSpacing(2);
    for (const Swatch& s : list) {
        auto* row = new QHBoxLayout;
        auto* chip = new QLabel;
        QPixmap pm(40, 14);
        // A new pixmap has undefined contents, so it is cleared first; a token with some
        // transparency would otherwise blend with leftover pixels.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.fillRect(pm.rect(), s.color.resolved());
        // The painter must let go of the pixmap before the label takes a copy of it.
        p.end();
        chip->setPixmap(pm);
        row->addWidget(chip);
        row->addWidget(caption(QString::fromLatin1(s.name)));
        // The stretch takes the spare width, so the chip and its caption stay together at the
        // left.
        row->addStretch(1);
        l->addLayout(row);
    }
    return w;
}

// Builds the table of pictures. No widget exists yet when this returns, because each entry only
// holds a function that makes one. Captures must therefore be by value: the functions run after
// the locals of this one are gone. An entry that gives no width gets 420.
QList<Entry> entries() {
    const BelorShortcut panel{8, M::shift() | M::command()};
    QList<Entry> list;
    list << Entry{"tokens-colours", swatches, 300};
    list << Entry{"symbols", symbols, 420};
    list << Entry{"status-label", [] {
                      return column({new BelorStatusLabel("Accessibility granted", BelorStatusTone::success),
                                     new BelorStatusLabel("Secure input is on", BelorStatusTone::warning),
                                     new BelorStatusLabel("History unavailable", BelorStatusTone::danger),
                                     new BelorStatusLabel("Not checked yet", BelorStatusTone::neutral),
                                     new BelorSectionHeader("Section header", QString("gearshape"))});
                  }};
    // The first banner has no action; the other two pass a button title with a handler that does
    // nothing. The long message in the second shows wrapping, and the spacing of 0 sets the
    // banners edge to edge.
    list << Entry{"banner", [] {
                      return column({new BelorBanner(BelorBannerTone::warning, std::nullopt,
                                                     "Capture is paused while a password field is focused."),
                                     new BelorBanner(BelorBannerTone::danger, std::nullopt,
                                                     "Vimo needs Accessibility to paste. A long message wraps onto "
                                                     "more lines and makes the banner taller.",
                                                     QString("Grant"), [] {}),
                                     new BelorBanner(BelorBannerTone::accent, std::nullopt, "3 clips in the stack",
                                                     QString("End"), [] {})},
                                    0);
                  }};
    // The host adds a margin of 12 around the two messages. Width 0 leaves the sizes to the
    // components, one with a detail and a symbol, one with the title alone.
    list << Entry{"hud",
                  [] {
                      auto* host = new QWidget;
                      auto* l = new QVBoxLayout(host);
                      l->setContentsMargins(12, 12, 12, 12);
                      l->addWidget(new BelorHUD("Copied", QString("Redacted 2 secrets"), QString("doc.on.clipboard")));
                      l->addWidget(new BelorHUD("Pasted"));
                      return host;
                  },
                  0};
    list << Entry{"keycaps-and-hints", [] {
                      auto* caps = new QWidget;
                      auto* row = new QHBoxLayout(caps);
                      row->setContentsMargins(0, 0, 0, 0);
                      for (const char* k : {"\u2318", "\u21E7", "C", "Space", ""})
                          row->addWidget(new BelorKeycap(QString::fromUtf8(k)));
                      row->addWidget(new BelorKeyHint({"\u2318", "C"}, "Copy"));
                      // Without the stretch the keycaps would share out the full width of the row.
                      row->addStretch(1);
                      // The second hint bar gets no status text, no hints and no actions, which
                      // shows how the bar looks with nothing in it.
                      return column({caps,
                                     new BelorKeyHintBar(QString("12 clips"),
                                                         {{{"\u21A9"}, "Paste"}, {{"\u2318", "\u21A9"}, "Original"}},
                                                         {BelorFooterAction::make("gearshape", "Settings"),
                                                          BelorFooterAction::make("power", "Quit")}),
                                     new BelorKeyHintBar(std::nullopt, {}, {}),
                                     new BelorFooterToolbar({BelorFooterAction::make("gearshape", "Settings")},
                                                            {BelorFooterAction::make("power", "Quit")})});
                  }};
    // `panel` is captured by copy because this runs after entries() has returned. Each recorder is
    // put into one state, and the caption above it names that state.
    list << Entry{"shortcut-recorder",
                  [panel] {
                      auto* idle = new BelorShortcutRecorder("Panel", panel, panel);
                      auto* none = new BelorShortcutRecorder("Panel", std::nullopt, panel);
                      // The current shortcut differs from the third argument here, whereas the
                      // idle recorder gets the same value for both.
                      auto* changed = new BelorShortcutRecorder("Panel", BelorShortcut{40, M::command()}, panel);
                      auto* recording = new BelorShortcutRecorder("Panel", panel, panel);
                      // The states are reached by calling the model directly, so no recorder needs
                      // the keyboard focus and several can appear to record in one picture.
                      // Recording has to be started before a modifier or a key is reported.
                      recording->model()->startRecording();
                      recording->model()->modifiersChanged(M::command());
                      auto* warning = new BelorShortcutRecorder("Panel", panel, panel);
                      warning->model()->startRecording();
                      // The same key code 40 serves above as a shortcut with command; here it
                      // comes with shift alone, and the picture shows the recorder's answer to
                      // that.
                      warning->model()->keyDown(40, M::shift());
                      auto* reserved = new BelorShortcutRecorder("Panel", panel, panel);
                      reserved->model()->startRecording();
                      // This key does come with command, so the answer shown is a different one
                      // from that for a lone shift.
                      reserved->model()->keyDown(13, M::command());
                      return column({caption("idle"), idle, caption("no shortcut"), none, caption("changed"), changed,
                                     caption("recording, \u2318 held"), recording, caption("needs a modifier"), warning,
                                     caption("reserved"), reserved},
                                    4);
                  },
                  320};
    // The shell opens on "history", the second of the four sections. The last section has an empty
    // keyword list.
    list << Entry{"settings-shell",
                  [] {
                      QList<BelorSettingsSection> sections{{"general", "General", "gearshape", {"hotkey"}},
                                                           {"history", "History", "clock", {"storage"}},
                                                           {"privacy", "Privacy", "lock", {"secrets"}},
                                                           {"paste", "Paste", "doc.on.clipboard", {}}};
                      // The same pane is built for whichever section is passed in; only the title
                      // at the end of the note tells them apart.
                      return new BelorSettingsShell(sections, "history", [](const BelorSettingsSection& s) {
                          auto* pane = new QWidget;
                          auto* l = new QVBoxLayout(pane);
                          l->setContentsMargins(22, 8, 22, 8);
                          l->addWidget(new BelorSlider(512, 50, 2048, 25, "MB", 0));
                          l->addWidget(new BelorSettingsNote(
                              "Older clips are removed when the history grows past this size. " + s.title));
                          l->addWidget(new BelorToggle("Launch at login", true));
                          l->addWidget(new BelorToggle("Show in taskbar", false));
                          // Takes up the height left over, so the controls stay at the top of the
                          // pane.
                          l->addStretch(1);
                          return pane;
                      });
                  },
                  0};
    // The same search field with an empty query, where the placeholder can show, and with a query
    // typed in. The long note is there to wrap at a width of 260.
    list << Entry{"settings-search",
                  [] {
                      return column({new BelorSettingsSearchField("", "Search settings\u2026"),
                                     new BelorSettingsSearchField("hot", "Search settings\u2026"),
                                     new BelorSettingsNote("A settings note wraps onto as many lines as it needs, in "
                                                           "the caption font and the subdued colour.")});
                  },
                  260};
    // The page function ignores its index and returns the same welcome view for whichever page the
    // shell asks for, so the picture is about the shell around it.
    list << Entry{"onboarding-shell",
                  [] {
                      return new BelorOnboardingShell(
                          5, [] {},
                          [](int) {
                              return new BelorOnboardingWelcomeView("Vimo", "doc.on.clipboard",
                                                                    "Your clipboard, remembered.", std::nullopt);
                          });
                  },
                  0};
    list << Entry{"onboarding-welcome-gradient",
                  [] {
                      // Passes two colours for the symbol where the shell entry above passes none.
                      auto* v =
                          new BelorOnboardingWelcomeView("Vimo", "sparkles", "A gradient symbol.",
                                                         QList<QColor>{QColor(255, 120, 80), QColor(200, 60, 220)});
                      // The view fixes its own size, so the entry's width must stay 0: a positive
                      // width would replace the 420 set here.
                      v->setFixedSize(420, 300);
                      return v;
                  },
                  0};
    list << Entry{"onboarding-feature-grid",
                  [] {
                      // An odd number of features on purpose: in two columns seven make three full
                      // rows and one item alone in the fourth.
                      QList<BelorOnboardingFeature> f{
                          {"doc.on.clipboard", "History", "Everything you copy, searchable."},
                          {"lock", "Secrets", "Passwords and keys are masked and expire."},
                          {"sparkles", "Cleanup", "Tracking parameters and chat noise removed."},
                          {"keyboard", "Shortcuts", "Open the panel from anywhere."},
                          {"clock", "Retention", "Keep as much as you like, for as long as you like."},
                          {"hand.raised", "Privacy", "Ignored apps are never recorded."},
                          {"gearshape", "Seventh", "Sits alone in the left column."}};
                      auto* g = new BelorOnboardingFeatureGrid("What Vimo does", f);
                      g->setFixedSize(540, 460);
                      return g;
                  },
                  0};
    // One row with the permission granted and one without it, so both the "Granted" text and the
    // "Grant Access" button have a case. The second explanation is long enough to wrap.
    list << Entry{"permission-rows", [] {
                      return column({new BelorPermissionRow("Accessibility", "Needed to paste into other apps.", true,
                                                            "Granted", "Grant Access", [] {}),
                                     new BelorPermissionRow("Input monitoring",
                                                            "A long explanation wraps onto several lines and makes "
                                                            "the row taller; it is never cut off with an ellipsis.",
                                                            false, "Granted", "Grant Access", [] {})});
                  }};
    list << Entry{
        "buttons-card-empty",
        [] {
            auto* cardContent = new QLabel("Card content");
            cardContent->setContentsMargins(12, 12, 12, 12);
            auto* card = new BelorCard(true, cardContent);
            auto* hover = new QLabel("Hover effect target");
            // Nothing here moves a pointer over the label, so the picture is meant to show it at
            // rest.
            belorHoverEffect(hover);
            return column(
                {new BelorButton("Continue", QString("checkmark.circle"), BelorButtonVariant::primary),
                 new BelorButton("Secondary", std::nullopt, BelorButtonVariant::secondary),
                 new BelorButton("Delete All", QString("xmark.octagon"), BelorButtonVariant::destructive),
                 new BelorDestructiveButton("Clear History"), new BelorToggle("Toggle on", true),
                 new BelorToggle("Toggle off", false), card, hover,
                 new BelorEmptyState("magnifyingglass", "No results", "Try another search or clear the filter.")});
        },
        320};
    list << Entry{"text-fields",
                  [] {
                      // Only numericOnly differs from the defaults. The field takes the options by
                      // value, so this local may go once the widgets are built. The "42" it starts
                      // with passes the numeric filter unchanged.
                      BelorTextField::Options numeric;
                      numeric.numericOnly = true;
                      auto* inlineAlways = new BelorInlineEditLabel("Work snippets", QFont(),
                                                                    BelorInlineEditLabel::PencilVisibility::always);
                      return column({new BelorTextField("Placeholder", ""), new BelorTextField("Amount", "42", numeric),
                                     inlineAlways, new BelorSearchField("", "Search clips"),
                                     new BelorSearchField("query", "Search clips")});
                  },
                  320};
    list << Entry{"app-picker",
                  [] {
                      // The chosen identifiers below are "code", which is in this list, and
                      // "gone.app", which is not, as for an application that has been removed. The
                      // Firefox title carries markup to show that it is drawn as plain characters.
                      QList<BelorAppPickerItem> items{
                          {"org.gnome.Terminal", "Terminal", "org.gnome.Terminal", {}, true},
                          {"firefox", "Firefox <b>not bold</b>", "firefox", {}, false},
                          {"code", "Visual Studio Code", "code", {}, true},
                          {"org.keepassxc.KeePassXC", "KeePassXC", "org.keepassxc.KeePassXC", {}, false}};
                      return new BelorAppPickerSheet(items, {"code", "gone.app"}, "Search applications", [] {});
                  },
                  0};
    list << Entry{"slider-and-switch",
                  [] {
                      // The labels come from the values: 1 gives "Rich". value() returns an empty
                      // string for an index outside the list, where operator[] would assert or
                      // read out of bounds.
                      auto* seg = new BelorSegmentedSwitch({0, 1, 2}, 1, [](const QVariant& v) {
                          return QStringList{"Plain", "Rich", "Original"}.value(v.toInt());
                      });
                      // The current value 7 is not among 0 and 1, so this switch shows the case
                      // where no segment matches.
                      auto* none = new BelorSegmentedSwitch({0, 1}, 7, [](const QVariant& v) {
                          return QStringList{"None", "Selected"}.value(v.toInt());
                      });
                      // The same range is drawn at 512 and at its lower end of 50, then a range
                      // from 0 to 1 with two decimals and its own colour.
                      return column({new BelorSlider(512, 50, 2048, 25, "MB", 0),
                                     new BelorSlider(50, 50, 2048, 25, "MB", 0),
                                     new BelorSlider(0.5, 0, 1, 0.01, "", 2, QColor(52, 199, 89)), seg, none});
                  },
                  360};
    // The symbol is made white to stand out on the gradient of three colours. No width is given,
    // so the hero is drawn at 420.
    list << Entry{"about-hero", [] {
                      auto* icon = new BelorSymbolView("doc.on.clipboard", 60);
                      icon->setColor(Qt::white);
                      return new BelorAboutHero("Vimo", "Version 0.1.0 (1)",
                                                "A clipboard manager that keeps what you "
                                                "copy and forgets what it should.",
                                                {QColor(88, 86, 214), QColor(175, 82, 222), QColor(255, 45, 85)}, icon);
                  }};
    list << Entry{"about-view",
                  [] {
                      auto* v = new BelorAboutView("Vimo", "A clipboard manager for the desktop.");
                      v->setFixedSize(420, 460);
                      return v;
                  },
                  0};
    list << Entry{"animated-gradient",
                  [] {
                      // runShots turns animations off before it draws, so this gradient is
                      // captured as a still.
                      auto* g = new BelorAnimatedGradient({QColor(10, 132, 255), QColor(90, 200, 250)}, 4);
                      g->setFixedSize(200, 80);
                      return g;
                  },
                  0};
    return list;
}

// A host window painted with the surface colour, padded around the component.
QImage render(const Entry& e) {
    // The host lives on the stack and owns the component through its layout, so both are gone when
    // this returns and only the image is left.
    QWidget host;
    host.setAutoFillBackground(true);
    // Starts from the application's palette and replaces the window colour alone, so text and the
    // other roles stay as they are. The surface colour is resolved on each call, after the
    // appearance has been set.
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, BelorColors::surface().resolved());
    host.setPalette(pal);
    auto* l = new QVBoxLayout(&host);
    l->setContentsMargins(16, 16, 16, 16);
    QWidget* w = e.make();
    // With the default width of 420 and margins of 16 on both sides the host asks for 452. An
    // entry with width 0 is left to its size hint or to the size it fixed itself.
    if (e.width > 0)
        w->setFixedWidth(e.width);
    l->addWidget(w);
    host.adjustSize();
    // The host must be visible before the event loop turns, since a hidden widget's layout is not
    // fully settled.
    host.show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    host.adjustSize(); // wrapped text knows its height only once it has been laid out
    return ShotWriter::render(host);
}

} // namespace

// The drawing function runs once for each appearance. It calls entries() and every `make` again,
// so no widget or resolved colour carries over from the light pictures to the dark ones.
int main(int argc, char** argv) {
    return runShots(argc, argv, QStringLiteral("gallery"), [](ShotWriter& out) {
        // A picture that cannot be written does not stop the loop: the writer remembers the
        // failure and the exit code reports it at the end. Both render and save leave the pixel
        // ratio at its default, which keeps the image and its file name in step.
        for (const Entry& e : entries())
            out.save(render(e), e.name);
    });
}
