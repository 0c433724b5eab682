/*
 * Lets the user record the panel shortcut and choose which suggested applications to protect, with
 * both choices stored as they are made. The recorder asks the registry about conflicts, pauses it
 * while recording, and hands a new shortcut to hotkey_. A tap on a cell toggles the application in
 * the model, and refreshCells() then sets the selection of all cells from the stored list. The
 * cells therefore hold no decision of their own, and a change made elsewhere reaches them through
 * protectedBundleIDsChanged.
 */
#include "Views/Onboarding/Widgets/OnboardingSetupView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorShortcutRecorder.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/MenuBar/Logic/PanelHotkey.h"
#include "Views/Onboarding/Logic/OnboardingViewModel.h"
#include "Views/Onboarding/Widgets/ProtectedAppCell.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vimo {

// The registry pointer is copied into PanelHotkey and used again below for the recorder's
// callbacks, so it must not be moved away here.
OnboardingSetupView::OnboardingSetupView(OnboardingViewModel& viewModel, std::shared_ptr<HotkeyStoring> hotkeys,
                                         QWidget* parent)
    : QWidget(parent), viewModel_(&viewModel), hotkey_(new PanelHotkey(hotkeys, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(0);
    auto* title = belorPlainLabel(QStringLiteral("Set Up Vimo"), BelorFont::title(), this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    auto* subtitle =
        belorPlainLabel(QStringLiteral("You can change these later in Settings."), BelorFont::caption(), this);
    subtitle->setAlignment(Qt::AlignHCenter);
    column->addWidget(subtitle);
    column->addSpacing(20);

    auto* sections = new QVBoxLayout;
    sections->setContentsMargins(24, 0, 24, 0);
    sections->setSpacing(16);
    column->addLayout(sections);

    // The panel shortcut. While the recorder records, the hotkey is let go, so pressing it records it instead of
    // opening the panel; the registry's own answer tells the recorder which combinations another program holds.
    auto* shortcut = new QVBoxLayout;
    shortcut->setSpacing(6);
    auto* shortcutRow = new QHBoxLayout;
    auto* shortcutLabel = belorPlainLabel(QStringLiteral("Open Vimo with"), BelorFont::callout(), this);
    shortcutRow->addStretch(1);
    // The recorder's callbacks hold the registry weakly and so do not extend its life. Once it is
    // gone, no combination is reported as used and pausing does nothing.
    std::weak_ptr<HotkeyStoring> store = hotkeys;
    recorder_ = new BelorShortcutRecorder(
        QStringLiteral("Open Vimo with"), hotkey_->shortcut(), PanelHotkey::defaultShortcut,
        [store](const BelorShortcut& s) -> std::optional<QString> {
            if (const auto locked = store.lock())
                return locked->usedBy(s);
            return std::nullopt;
        },
        [store](bool recording) {
            if (const auto locked = store.lock())
                locked->setPaused(recording);
        },
        this);
    recorder_->setObjectName(QStringLiteral("onboarding.shortcut"));
    // The recorder keeps its own copy of the shortcut, so each change has to be carried over to
    // hotkey_ to take effect.
    connect(recorder_, &BelorShortcutRecorder::shortcutChanged, this,
            [this] { hotkey_->setShortcut(recorder_->shortcut()); });
    // Level with the recorder's field, which stays put when the recorder's note appears under it.
    shortcutLabel->setMinimumHeight(recorder_->captureView()->parentWidget()->sizeHint().height());
    shortcutLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch is already in the row, so index 0 puts the label before it: label, stretch,
    // recorder. That pushes the two to opposite edges.
    shortcutRow->insertWidget(0, shortcutLabel, 0, Qt::AlignTop);
    shortcutRow->addWidget(recorder_, 0, Qt::AlignTop);
    shortcut->addLayout(shortcutRow);
    auto* note =
        belorPlainLabel(QStringLiteral("⇧⌘C is also Inspect in Chrome. Click to record another if you use it."),
                        BelorFont::caption(), this);
    note->setObjectName(QStringLiteral("onboarding.shortcut.note"));
    note->setWordWrap(true);
    shortcut->addWidget(note);
    sections->addLayout(shortcut);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    sections->addWidget(divider);

    auto* protect = new QVBoxLayout;
    protect->setSpacing(16);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    auto* protectTitle = belorPlainLabel(QStringLiteral("Protect these apps"), BelorFont::callout(), this);
    auto* protectDetail = belorPlainLabel(
        QStringLiteral("Secrets are redacted when you paste into them. Tap to remove."), BelorFont::caption(), this);
    protectDetail->setWordWrap(true);
    heading->addWidget(protectTitle);
    heading->addWidget(protectDetail);
    protect->addLayout(heading);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const QList<AppRef>& apps = OnboardingViewModel::suggestedProtectedApps();
    for (int i = 0; i < apps.size(); ++i) {
        // Copied so that the tap handler owns its value and does not refer to a loop variable.
        const AppRef app = apps[i];
        auto* cell = new ProtectedAppCell(
            app, viewModel.isProtected(app),
            [this, app] {
                if (viewModel_)
                    viewModel_->toggleProtected(app);
                // Also runs when the stored set came out the same and no signal was emitted, so
                // the tapped cell still ends up showing what is stored.
                refreshCells();
            },
            this);
        // Fills row by row: with six columns, index 5 is the last cell of row 0 and index 7 lands
        // in row 1, column 1.
        grid->addWidget(cell, i / columns, i % columns);
        cells_ << cell;
    }
    // Equal stretch for all six columns keeps them evenly wide, also when there are too few
    // applications to fill a row.
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    protect->addLayout(grid);
    sections->addLayout(protect);
    column->addStretch(1);

    connect(&viewModel, &OnboardingViewModel::protectedBundleIDsChanged, this, &OnboardingSetupView::refreshCells);
    belorFollowAppearance(this, [=] {
        belorSetTextColor(title, BelorColors::text().resolved());
        for (QLabel* subdued : {subtitle, shortcutLabel, note, protectTitle, protectDetail})
            belorSetTextColor(subdued, BelorColors::textSubdued().resolved());
        // The colour is written with its alpha, as #AARRGGBB; the default form of name() would
        // drop it and make a translucent separator opaque.
        divider->setStyleSheet(
            QStringLiteral("color: %1;").arg(BelorColors::separator().resolved().name(QColor::HexArgb)));
    });
}

void OnboardingSetupView::refreshCells() {
    if (!viewModel_)
        return;
    // Every cell is asked afresh, not just the tapped one, because applications are matched under
    // any of their identifiers and one stored entry may count for more than one cell.
    for (ProtectedAppCell* cell : cells_)
        cell->setSelected(viewModel_->isProtected(cell->app()));
}

} // namespace vimo
