/*
 * Shows either the updater's preferences or a notice on how to update by other means. The choice
 * is made once, in the pane's constructor, from the signing flag and the updater pointer, so a
 * later change needs a new pane. The notice's texts come from static functions and can be read
 * without making a widget.
 */
#include "Views/Settings/Widgets/UpdatesSettingsView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSearchField.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "BelorUpdater/Views/UpdatePreferencesView.h"
#include "Views/Settings/Widgets/SettingsForm.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

namespace {

// The command on its rounded, hairline-edged tile; selectable so that it can be copied.
class CommandTile final : public QWidget {
public:
    CommandTile(const QString& command, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("settings.updates.command"));
        // Gives the tile the command as its spoken name, since the card around the label is just
        // painted.
        setAccessibleName(command);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 10, 12, 10);
        auto* label = belorPlainLabel(command, BelorFont::systemMono(13), this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setCursor(Qt::IBeamCursor);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // A long command wraps inside the card instead of forcing the pane wider.
        label->setWordWrap(true);
        layout->addWidget(label);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        // The label needs its colour set again, while the card needs a repaint, because
        // paintSettingsCard resolves its colours as it draws.
        belorFollowAppearance(this, [this, label] {
            belorSetTextColor(label, BelorColors::text().resolved());
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintSettingsCard(p, rect());
    }
};

} // namespace

QString HomebrewUpdateNotice::title() {
    return QStringLiteral("Updates come from outside Vimo");
}

// Ends in a colon because the command tile comes directly after it in the column; moving either
// one breaks the sentence.
QString HomebrewUpdateNotice::explanation() {
    return QStringLiteral("This build of Vimo doesn\u2019t update itself. Installed by your system\u2019s package "
                          "manager, it is updated with the rest of your system. Built from source, it is updated by "
                          "building and installing it again, in the folder it was built from:");
}

QString HomebrewUpdateNotice::command() {
    // With `&&`, the install step runs only if the pull succeeds.
    return QStringLiteral("git pull && make install");
}

QString HomebrewUpdateNotice::footnote() {
    return QStringLiteral("The new version runs from the next start of Vimo.");
}

// Stacks heading, explanation, command and footnote, with a stretch at the end that keeps them
// together at the top. The command tile looks after its own colours, so the callback here covers
// just the heading and the explanation.
HomebrewUpdateNotice::HomebrewUpdateNotice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings.updates.homebrew"));
    setAccessibleName(title());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 6, 22, 0);
    column->setSpacing(12);
    auto* heading = belorPlainLabel(title(), BelorFont::system(13, QFont::DemiBold), this);
    heading->setWordWrap(true);
    auto* body = belorPlainLabel(explanation(), BelorFont::system(13), this);
    body->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(body);
    column->addWidget(new CommandTile(command(), this));
    column->addWidget(new BelorSettingsNote(footnote(), this));
    column->addStretch(1);
    belorFollowAppearance(this, [heading, body] {
        belorSetTextColor(heading, BelorColors::text().resolved());
        belorSetTextColor(body, BelorColors::textSubdued().resolved());
    });
}

UpdatesSettingsView::UpdatesSettingsView(UpdaterService* updater, bool isTeamSigned, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings.updates"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both conditions are needed: the preferences dereference the updater, so it must not be null,
    // and a build that is not team-signed gets the notice even when an updater is passed in.
    if (isTeamSigned && updater) {
        // The view takes ownership of its view model, but the updater is passed by reference and
        // stays the caller's.
        auto* form = new UpdatePreferencesView(std::make_unique<UpdatePreferencesViewModel>(*updater), this);
        form->setObjectName(QStringLiteral("settings.updates.preferences"));
        // Replaces the zero margins set above. The notice keeps those zeros because it brings side
        // margins of 22 itself.
        layout->setContentsMargins(12, 0, 12, 0);
        layout->addWidget(form);
    } else {
        layout->addWidget(new HomebrewUpdateNotice(this));
    }
}

} // namespace vimo
