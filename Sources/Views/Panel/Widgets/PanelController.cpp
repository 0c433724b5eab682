#include "Views/Panel/Widgets/PanelController.h"

#include "Core/Logging.h"
#include "Platform/FocusHandoff.h"
#include "Protocols/SettingsReading.h"
#include "Views/Panel/Logic/PanelKeyMap.h"
#include "Views/Panel/Logic/PanelPositioner.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/Widgets/PanelSearchField.h"
#include "Views/Panel/Widgets/PanelView.h"
#include "Views/Panel/Widgets/PanelWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

namespace vimo {

PanelController::PanelController(PanelViewModel& viewModel, const SettingsReading& settings,
                                 std::function<std::optional<QRectF>()> statusItemRect,
                                 std::function<QPointF()> mouseLocation, std::function<bool()> hidesFromScreenSharing,
                                 Environment environment, QObject* parent)
    : QObject(parent), viewModel_(viewModel), settings_(settings), statusItemRect_(std::move(statusItemRect)),
      mouseLocation_(std::move(mouseLocation)), hidesFromScreenSharing_(std::move(hidesFromScreenSharing)),
      environment_(std::move(environment)) {
    view_ = new PanelView(viewModel_, settings_);
    window_ = std::make_unique<PanelWindow>(
        view_, PanelWindow::Options{environment_.isCompositing, environment_.floatingHints});

    QPointer<PanelController> self(this);
    viewModel_.onClose = [self] {
        if (self)
            self->hide();
    };
    viewModel_.onRefocus = [self] {
        if (self)
            self->refocus();
    };
    window_->onResignKey = [self] {
        if (self)
            self->windowDidResignKey();
    };
    window_->onCloseRequest = [self] {
        if (self)
            self->hide();
    };
    // Qt tells the window it lost the focus only when it believes the window had it (see show()); the focus going
    // to any other window, or to none of ours, is told in every case.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [self](QWindow* focused) {
        if (self && self->isVisible() && focused != self->window_->windowHandle())
            self->windowDidResignKey();
    });
    // After the whole answer is in place (cursor and selection included), on the next turn.
    connect(&viewModel_, &PanelViewModel::sectionsChanged, this, &PanelController::runPendingIntents,
            Qt::QueuedConnection);
}

PanelController::~PanelController() {
    removeKeyMonitor();
    viewModel_.onClose = nullptr;
    viewModel_.onRefocus = nullptr;
}

bool PanelController::isVisible() const {
    return window_->isVisible();
}

bool PanelController::isKey() const {
    return window_->windowHandle() && QGuiApplication::focusWindow() == window_->windowHandle();
}

void PanelController::show(quint32 eventTime) {
    if (isVisible())
        return;
    viewModel_.setPanelOpen(true);
    viewModel_.resetSession();
    if (const PanelViewModel::StatusProvider status = viewModel_.statusProvider())
        viewModel_.setStatus(status());
    viewModel_.reload();

    // X11 has no way to keep a window out of screen captures.
    if (!toldScreenSharing_ && hidesFromScreenSharing_ && hidesFromScreenSharing_()) {
        toldScreenSharing_ = true;
        qCInfo(lcApp, "Hiding the panel from screen sharing is not possible on X11; it stays visible to captures");
    }

    window_->move(origin().toPoint());
    // The window that is active now is the one a paste goes back to: known before the panel takes its place.
    if (environment_.focus)
        environment_.focus->rememberReturnTarget();
    window_->show();
    window_->raise();
    takeFocus(eventTime);
    // Shown again soon after it was hidden, the window still counts as focused to Qt, which waits a moment before
    // it believes a focus loss; the focus coming back then changes nothing there, and Qt's widgets would go on
    // taking the panel for an inactive window. Told here, they agree with the window system again.
    if (isKey() && QApplication::activeWindow() != window_.get())
        QApplication::setActiveWindow(window_.get());
    focusSearchField(kFocusAttempts);
    installKeyMonitor();
}

void PanelController::hide() {
    if (!isVisible())
        return;
    removeKeyMonitor();
    pendingIntents_.clear();
    window_->hide();
    viewModel_.setPanelOpen(false);
    viewModel_.resetSession();
}

void PanelController::refocus() {
    if (!isVisible())
        return;
    window_->raise();
    takeFocus(0);
    focusSearchField(kFocusAttempts);
}

std::optional<quintptr> PanelController::handFocusBack() {
    if (!isVisible())
        return std::nullopt;
    hide();
    return environment_.focus ? environment_.focus->handBack() : std::nullopt;
}

void PanelController::takeFocus(quint32 eventTime) {
    if (environment_.focus)
        environment_.focus->takeFocus(quintptr(window_->winId()), eventTime);
    else
        window_->activateWindow();
}

QPointF PanelController::origin() const {
    const QPointF pointer = mouseLocation_ ? mouseLocation_() : QPointF();
    const QRectF area = PanelPositioner::visibleArea(PanelPositioner::screens(), pointer,
                                                     PanelPositioner::primaryScreen(), PanelPositioner::kFallbackArea);
    return PanelPositioner::panelOrigin(settings_.snapshot().panelPosition, PanelPositioner::kPanelSize, pointer, area,
                                        statusItemRect_ ? statusItemRect_() : std::nullopt);
}

QLineEdit* PanelController::searchField(QWidget* root) {
    if (!root)
        return nullptr;
    if (auto* field = qobject_cast<QLineEdit*>(root); field && field->objectName() == QLatin1String("panel.search"))
        return field;
    for (QObject* child : root->children())
        if (child->isWidgetType())
            if (QLineEdit* found = searchField(static_cast<QWidget*>(child)))
                return found;
    return nullptr;
}

void PanelController::focusSearchField(int attempts) {
    if (QLineEdit* field = searchField(window_.get())) {
        field->setFocus(Qt::OtherFocusReason);
        if (window_->focusWidget() == field)
            return;
    }
    if (attempts < 1)
        return;
    QPointer<PanelController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, attempts] {
            if (self && self->isVisible())
                self->focusSearchField(attempts - 1);
        },
        Qt::QueuedConnection);
}

// The key monitor: a filter on the panel's native window sees each key press before the focused widget does, and
// before nothing else, since the panel defines no shortcuts that would match first.
void PanelController::installKeyMonitor() {
    if (keyMonitor_)
        return;
    QWindow* native = window_->windowHandle();
    if (!native)
        return; // without a native window the panel works with the mouse only
    native->installEventFilter(this);
    keyMonitor_ = native;
}

void PanelController::removeKeyMonitor() {
    if (keyMonitor_)
        keyMonitor_->removeEventFilter(this);
    keyMonitor_ = nullptr;
}

bool PanelController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == keyMonitor_ && event->type() == QEvent::KeyPress)
        return handle(static_cast<const QKeyEvent&>(*event));
    return QObject::eventFilter(watched, event);
}

bool PanelController::handle(const QKeyEvent& event) {
    if (!isKey())
        return false;
    // An input method composing in the field finishes or cancels its text with these keys.
    if (auto* field = qobject_cast<PanelSearchField*>(window_->focusWidget()); field && field->hasMarkedText())
        return false;
    const std::optional<PanelIntent> intent =
        PanelKeyMap::intent(PanelKeyEvent::fromKeyEvent(event), viewModel_.keyContext());
    if (!intent)
        return false;
    pendingIntents_.append(*intent);
    runPendingIntents();
    return true;
}

void PanelController::runPendingIntents() {
    // An intent may start a fetch of its own (Escape clearing the text); the rest then wait for that one.
    while (!pendingIntents_.isEmpty() && !viewModel_.isFetching() && isVisible())
        viewModel_.handle(pendingIntents_.takeFirst());
}

bool PanelController::hasSheet() const {
    // The panel's own context menu, or a dialog it opened, has the focus for now.
    if (QApplication::activePopupWidget())
        return true;
    if (QWidget* modal = QApplication::activeModalWidget())
        for (QWidget* w = modal->parentWidget(); w; w = w->parentWidget())
            if (w == window_.get())
                return true;
    return false;
}

bool PanelController::lossIsLate() const {
    // Qt believes a focus loss only a moment after the window system tells it. Hidden and shown again within that
    // moment, the panel hears of the loss from its last showing while the window manager has not yet given it the
    // focus for this one; that loss goes to no window of ours, and the focus never arrived since.
    return environment_.focus && !QGuiApplication::focusWindow() &&
           !environment_.focus->hasLostFocus(quintptr(window_->winId()));
}

void PanelController::windowDidResignKey() {
    // On the next turn: a focus change that comes straight back (a menu, a dialog, the panel taking the focus
    // again) has settled by then.
    QPointer<PanelController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->isVisible() || self->isKey() || self->hasSheet() ||
                self->viewModel_.isAwaitingPaste() || self->lossIsLate())
                return;
            self->hide();
        },
        Qt::QueuedConnection);
}

} // namespace vimo
