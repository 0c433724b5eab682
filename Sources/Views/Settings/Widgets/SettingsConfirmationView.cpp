/*
 * Asks the user to confirm a settings action in a window-modal sheet over a pane. The presenter
 * holds the pending confirmation and at most one current sheet; setting a new confirmation
 * replaces the old sheet, and setting none just closes it. The view only lays out the texts and
 * two self-painted buttons and forwards clicks to callbacks. Cancelling and confirming both clear
 * the presenter's state, but confirming goes on to run the action.
 */
#include "Views/Settings/Widgets/SettingsConfirmationView.h"

#include "Views/Settings/Widgets/PaneControls.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Widgets/PaneControls.h"
#include "Views/Settings/Widgets/VimoMarkView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

// The base class stores the title and handles clicks and keys; only the drawing is done here, in
// paintEvent(). The expanding width lets two buttons share a row equally.
SettingsConfirmationButton::SettingsConfirmationButton(const QString& title, Look look, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
    setText(title);
    setAccessibleName(title);
    setFont(BelorFont::system(13));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// The 24 leaves 12 on each side of the title: a title 50 wide asks for 74 by 28.
QSize SettingsConfirmationButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 24, 28};
}

void SettingsConfirmationButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything drawn after it, so fill, edge and title fade together
    // while the button is pressed.
    if (isDown())
        p.setOpacity(0.7);
    // The half-pixel inset keeps the outline from being cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor textColor;
    if (look_ == Look::cancel) {
        belorFillRoundedRect(p, r, 6, BelorColors::controlBackground());
        belorStrokeRoundedRect(p, r, 6, BelorColors::border().resolved(), 0.5);
        textColor = BelorColors::text().resolved();
    } else {
        belorFillRoundedRect(p, r, 6, BelorColors::dangerBackground().resolved());
        textColor = BelorColors::dangerText().resolved();
    }
    if (hasFocus())
        belorStrokeRoundedRect(p, r, 6, belorWithOpacity(BelorColors::accent(this), 0.6), 2);
    p.setPen(textColor);
    // A title that does not fit is shortened with an ellipsis, with 4 kept free on each side.
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8));
}

SettingsConfirmationView::SettingsConfirmationView(const SettingsConfirmation& confirmation,
                                                   std::function<void()> onCancel, std::function<void()> onConfirm,
                                                   QWidget* parent)
    : QWidget(parent) {
    // The margins of 16 leave 228 inside; less the gap of 8, each button gets 110.
    setFixedWidth(260);
    setAccessibleName(confirmation.title());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 20, 16, 16);
    column->setSpacing(8);
    column->addWidget(new VimoMarkView(52, this), 0, Qt::AlignHCenter);
    auto* title = belorPlainLabel(confirmation.title(), BelorFont::system(13, QFont::Bold), this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* message = belorPlainLabel(confirmation.message(), BelorFont::system(11), this);
    message->setAlignment(Qt::AlignHCenter);
    message->setWordWrap(true);
    column->addWidget(message);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const QString prefix = QStringLiteral("settings.confirm.") + confirmation.id();
    auto* cancel =
        new SettingsConfirmationButton(QStringLiteral("Cancel"), SettingsConfirmationButton::Look::cancel, this);
    cancel->setObjectName(prefix + QStringLiteral(".cancel"));
    auto* confirm = new SettingsConfirmationButton(confirmation.confirmTitle(),
                                                   SettingsConfirmationButton::Look::destructive, this);
    confirm->setObjectName(prefix + QStringLiteral(".confirm"));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    column->addLayout(buttons);
    // Both callbacks are called without a test, so the caller must pass functions that are set.
    connect(cancel, &QAbstractButton::clicked, this, [onCancel] { onCancel(); });
    connect(confirm, &QAbstractButton::clicked, this, [onConfirm] { onConfirm(); });
    belorFollowAppearance(this, [this, title, message] {
        belorSetTextColor(title, BelorColors::text().resolved());
        belorSetTextColor(message, BelorColors::text().resolved());
        update();
    });
}

SettingsConfirmationPresenter::SettingsConfirmationPresenter(QWidget* pane,
                                                             std::function<void(const SettingsConfirmation&)> onConfirm)
    : QObject(pane), pane_(pane), onConfirm_(std::move(onConfirm)) {}

// Deletes at once, unlike dismiss(), as no later event should find the sheet without its
// presenter. With no sheet the pointer is null and the delete does nothing.
SettingsConfirmationPresenter::~SettingsConfirmationPresenter() {
    delete sheet_.data();
}

void SettingsConfirmationPresenter::setConfirmation(std::optional<SettingsConfirmation> confirmation) {
    dismiss();
    confirmation_ = confirmation;
    if (!confirmation)
        return;
    auto* sheet = new QDialog(pane_);
    sheet->setObjectName(QStringLiteral("settings.confirm.") + confirmation->id());
    sheet->setWindowTitle(confirmation->title());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setSizeGripEnabled(false);
    sheet->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The confirm callback carries its own copy, because confirmation_ is cleared before the
    // action runs.
    const SettingsConfirmation shown = *confirmation;
    QPointer<SettingsConfirmationPresenter> self(this);
    layout->addWidget(new SettingsConfirmationView(
        shown, [sheet] { sheet->reject(); },
        [self, shown] {
            if (!self)
                return;
            // The state is cleared before onConfirm_ runs, so the action may set a follow-up
            // confirmation without having it wiped afterwards.
            self->dismiss();
            self->confirmation_.reset();
            if (self->onConfirm_)
                self->onConfirm_(shown);
        },
        sheet));
    // Escape, Cancel and the window manager's close button all end here.
    connect(sheet, &QDialog::rejected, this, [this, sheet] {
        // A sheet that has been replaced or dismissed is no longer sheet_; its late rejection must
        // not clear the confirmation that came after it.
        if (sheet != sheet_)
            return;
        dismiss();
        confirmation_.reset();
    });
    sheet_ = sheet;
    followSheetPalette(sheet, pane_);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

// sheet_ is cleared before hide(), so signals raised while hiding no longer count as coming from
// the current sheet. Deletion is deferred because this often runs inside a signal of the sheet or
// its button, and deleting the sender there would pull it out from under its own code.
void SettingsConfirmationPresenter::dismiss() {
    if (!sheet_)
        return;
    QDialog* sheet = sheet_;
    sheet_ = nullptr;
    sheet->hide();
    sheet->deleteLater();
}

// The pane is the presenter's QObject parent and deletes it, so the caller need not.
SettingsConfirmationPresenter* settingsConfirmation(QWidget* pane,
                                                    std::function<void(const SettingsConfirmation&)> onConfirm) {
    return new SettingsConfirmationPresenter(pane, std::move(onConfirm));
}

} // namespace vimo
