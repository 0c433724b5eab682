/*
 * Hosts the settings panes in one window and adapts that window to the router. The shell asks
 * makePane for a section's pane, which is built on models and dependencies the window holds, and
 * wrapped in a frame that adds the unsaved-settings note. Selection runs both ways: sidebar
 * changes arrive by signal, and select() pushes a section into the shell. The models must exist
 * before the shell is made and outlast it.
 */
#include "Views/Settings/Widgets/SettingsWindow.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Tokens/BelorLegibleContrast.h"
#include "BelorDesign/Views/BelorSettingsShell.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Store/SettingsStore.h"
#include "Views/Settings/Logic/SettingsSections.h"
#include "Views/Settings/Widgets/AboutSettingsView.h"
#include "Views/Settings/Widgets/AdvancedSettingsView.h"
#include "Views/Settings/Widgets/GeneralSettingsView.h"
#include "Views/Settings/Widgets/HistorySettingsView.h"
#include "Views/Settings/Widgets/UpdatesSettingsView.h"
#include "Views/Shared/VimoColors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace vimo {

namespace {

// The key under which makePane stores the real pane on its frame and pane() finds it again.
const char* const kPaneProperty = "settingsPane";

// The stem of the object names of frames and placeholders, lower-cased whatever the case of the
// raw value.
QString paneName(SettingsSection section) {
    return QStringLiteral("settings.") + rawValue(section).toLower();
}

// A section whose pane is not part of the program yet: an empty pane.
QWidget* emptyPane(SettingsSection section) {
    auto* pane = new QWidget;
    pane->setObjectName(paneName(section) + QStringLiteral(".placeholder"));
    return pane;
}

// The line under every pane while the settings could not be saved: what the user changes holds only until quit.
class UnsavedNote final : public QWidget {
public:
    explicit UnsavedNote(SettingsStore& store, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("settings.unsavedNote"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(22, 8, 22, 8);
        row->setSpacing(6);
        auto* symbol = new BelorSymbolView(QStringLiteral("exclamationmark.triangle"), 12, this);
        label_ = belorPlainLabel(text(), BelorFont::caption(), this);
        label_->setWordWrap(true);
        row->addWidget(symbol, 0, Qt::AlignTop);
        row->addWidget(label_, 1);
        belorFollowAppearance(this, [this, symbol] {
            const QColor c = BelorColors::dangerText().resolved();
            symbol->setColor(c);
            belorSetTextColor(label_, c);
            update();
        });
        // The signal reports later changes, so the present state is read here as well: a pane
        // opened after a failed save must show the note at once. With a parent set, becoming
        // visible does not open a separate window. The connection ends with the note when its pane
        // is replaced.
        setVisible(!store.isSaved());
        connect(&store, &SettingsStore::savedChanged, this, [this](bool saved) { setVisible(!saved); });
    }

    static QString text() {
        return QStringLiteral("Vimo couldn\u2019t save your settings. Your changes work until Vimo quits, and are "
                              "gone when it starts again.");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The background goes first, or it would cover the hairline along the top edge.
        p.fillRect(rect(), BelorColors::dangerBackground().resolved());
        p.fillRect(QRectF(0, 0, width(), 0.5), BelorColors::separator().resolved());
    }

private:
    QLabel* label_;
};

} // namespace

// The listed hints leave out a maximise button, in keeping with the fixed size. The models are
// made from deps_, not from the parameter, which has been moved from by then; this relies on deps_
// being declared before models_.
SettingsWindow::SettingsWindow(SettingsDependencies dependencies, SettingsSection initialSection, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      deps_(std::move(dependencies)), models_(std::make_unique<SettingsModels>(deps_)), selection_(initialSection) {
    setObjectName(QStringLiteral("settings.window"));
    setWindowTitle(QStringLiteral("Vimo Settings"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    setBelorLegibleContrast(this, true);
    // The window's surface, and the product accent for every control inside it.
    belorFollowAppearance(this, [this] {
        // Starts from the current palette so that the other roles keep their colours. Child
        // widgets inherit the result, which is how SettingsMeterBar gets its accent fill from
        // Highlight.
        QPalette colors = palette();
        colors.setColor(QPalette::Window, BelorColors::surface().resolved());
        colors.setColor(QPalette::Highlight, VimoColors::accent().resolved());
        colors.setColor(QPalette::HighlightedText, VimoColors::onAccent().resolved());
        setPalette(colors);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made after deps_, models_ and selection_ are set, because the pane callback reads the first
    // two and the shell is told the starting section here.
    shell_ = new BelorSettingsShell(
        settingsSidebarSections(), rawValue(selection_),
        [this](const BelorSettingsSection& section) -> QWidget* {
            // An id that matches no section yields no pane, a case pane() answers with null.
            const auto chosen = settingsSectionFromRawValue(section.id);
            return chosen ? makePane(*chosen) : nullptr;
        },
        this);
    layout->addWidget(shell_);
    // Keeps selection_ in step with the sidebar; an unknown id leaves the last valid section in
    // place.
    connect(shell_, &BelorSettingsShell::selectionChanged, this, [this](const QString& id) {
        if (const auto section = settingsSectionFromRawValue(id))
            selection_ = *section;
    });
}

// Left to Qt, child widgets would be deleted in the QWidget destructor, after models_ and deps_
// are already gone, while panes still hold references to them.
SettingsWindow::~SettingsWindow() {
    // The panes go before the models they show.
    delete shell_;
}

// Builds a new pane on the long-lived models, so a pane can be thrown away without losing its
// model. The hotkey store is the exception: one is requested for each General pane. A section
// whose model is null gets the empty placeholder.
QWidget* SettingsWindow::makePane(SettingsSection section) {
    QWidget* pane = nullptr;
    // One line per built pane; the others are empty until theirs is.
    switch (section) {
    case SettingsSection::general:
        pane = new GeneralSettingsView(models_->general(), deps_.makeHotkeyStore());
        break;
    case SettingsSection::history:
        pane = models_->history() ? new HistorySettingsView(*models_->history()) : emptyPane(section);
        break;
    case SettingsSection::updates:
        pane = new UpdatesSettingsView(deps_.updater, deps_.isTeamSigned);
        break;
    case SettingsSection::advanced:
        pane = models_->advanced() ? new AdvancedSettingsView(*models_->advanced()) : emptyPane(section);
        break;
    case SettingsSection::about:
        pane = new AboutSettingsView(models_->about());
        break;
    default:
        pane = emptyPane(section);
        break;
    }
    // The shell receives this frame, not the pane. The pane takes the spare height through its
    // stretch of 1, and the note keeps its own height below it.
    auto* frame = new QWidget;
    frame->setObjectName(paneName(section) + QStringLiteral(".frame"));
    // Stored as a QObject pointer, which QVariant handles without registering a type; pane() casts
    // it back to a widget.
    frame->setProperty(kPaneProperty, QVariant::fromValue(static_cast<QObject*>(pane)));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pane, 1);
    column->addWidget(new UnsavedNote(*deps_.settings, frame));
    return frame;
}

// Unwraps the frame made by makePane. Returns null when the shell has no pane.
QWidget* SettingsWindow::pane() const {
    QWidget* frame = shell_->pane();
    return frame ? qobject_cast<QWidget*>(frame->property(kPaneProperty).value<QObject*>()) : nullptr;
}

// selection_ is set before the shell is told, so code that runs during the switch already sees the
// new section.
void SettingsWindow::select(SettingsSection section) {
    selection_ = section;
    shell_->setSelection(rawValue(section));
}

void SettingsWindow::bringToFront() {
    // Placement happens once; later calls leave the window where the user moved it.
    if (!placed_) {
        placed_ = true;
        // Gives null when the pointer lies on no screen, hence the primary screen next. With no
        // screen at all the window is shown without being moved.
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // For an available area of 1920 by 1040 at the origin, the centre is (959, 519) and
            // the window's corner goes to (609, 244).
            move(area.center() - QPoint(kWidth / 2, kHeight / 2));
        }
    }
    show();
    raise();
    activateWindow();
}

// Takes sole ownership of the window; the calls below are passed straight on to it.
SettingsRoutedWindow::SettingsRoutedWindow(std::unique_ptr<SettingsWindow> window) : window_(std::move(window)) {}

SettingsRoutedWindow::~SettingsRoutedWindow() = default;

bool SettingsRoutedWindow::isVisible() const {
    return window_->isVisible();
}

void SettingsRoutedWindow::bringToFront() {
    window_->bringToFront();
}

// Hides the window but keeps it, so isVisible() turns false and bringToFront() can show the same
// window again, with its section and position.
void SettingsRoutedWindow::close() {
    window_->close();
}

std::function<std::unique_ptr<RoutedWindow>(SettingsSection)>
settingsWindowFactory(std::function<SettingsDependencies()> dependencies) {
    // The dependencies are requested when a window is made, not when the factory is, so two
    // windows from one factory each get the result of their own call.
    return [dependencies = std::move(dependencies)](SettingsSection section) -> std::unique_ptr<RoutedWindow> {
        return std::make_unique<SettingsRoutedWindow>(std::make_unique<SettingsWindow>(dependencies(), section));
    };
}

} // namespace vimo
