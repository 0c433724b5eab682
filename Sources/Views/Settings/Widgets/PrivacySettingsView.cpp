/*
 * Builds the Privacy pane once, in the constructor, and afterwards only updates the widgets made
 * there. Values travel in a circle: a control writes to the model, the model's changed signal runs
 * refresh(), and refresh() puts the stored settings and the allowlist state back into the
 * controls. Small local helpers lay out the captions and the application sections alike. The
 * allowlist count is asked for when the program shows the pane, so it is read again on a later
 * visit and not just at construction.
 */
#include "Views/Settings/Widgets/PrivacySettingsView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSearchField.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Widgets/AppListChips.h"
#include "Views/Settings/Widgets/ChoicePicker.h"
#include "Views/Settings/Widgets/PaneControls.h"
#include "Views/Settings/Widgets/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vimo {

namespace {

// A caption whose samples are set in the monospaced font; every piece is a fixed text of this pane.
QLabel* sampleCaption(const QList<std::pair<QString, bool>>& pieces, QWidget* parent) {
    QString html;
    const QString mono = BelorFont::systemMono(11).family().toHtmlEscaped();
    // Text pieces are escaped before they join the markup, so a "<" in a caption shows as a
    // character. The two-argument arg() fills %1 and %2 in one pass: a sample that itself held
    // "%1" would stay as written.
    for (const auto& [text, isSample] : pieces)
        html += isSample ? QStringLiteral("<span style=\"font-family:'%1'; font-size:11px\">%2</span>")
                               .arg(mono, text.toHtmlEscaped())
                         : text.toHtmlEscaped();
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setFont(BelorFont::caption());
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // The colour is resolved inside the callback, not before it, so a later run takes the colour
    // that is valid then.
    belorFollowAppearance(label, [label] { belorSetTextColor(label, BelorColors::textSubdued().resolved()); });
    return label;
}

// The chips arrive already built with the form's content as parent; this only places them under
// the note, 8 apart. The section layout is returned for callers that want to add more to it.
QVBoxLayout* appSection(SettingsForm* form, const QString& title, const QString& note, AppListChips* chips) {
    QVBoxLayout* section = form->addSection(title);
    QVBoxLayout* column = settingsStack(8);
    column->addWidget(new BelorSettingsNote(note, form->content()));
    column->addWidget(chips);
    section->addLayout(column);
    return section;
}

// The column comes back without a parent, so the caller must add it to a section, which then owns
// it.
QVBoxLayout* withCaption(BelorToggle* toggle, QLabel* caption) {
    QVBoxLayout* column = settingsStack(4);
    column->addWidget(toggle);
    column->addWidget(caption);
    return column;
}

} // namespace

PrivacySettingsView::PrivacySettingsView(PrivacySettingsModel& model, AppIconProviding* icons, QWidget* parent)
    : QWidget(parent), model_(model) {
    SettingsForm* form = settingsPaneForm(this, QStringLiteral("settings.privacy"));
    QWidget* content = form->content();
    // One snapshot supplies the starting values of the switches, so they describe the same moment.
    const VimoSettings settings = model_.store().snapshot();

    protected_ = new AppListChips(model_.protectedApps(), QStringLiteral("settings.privacy.protected"), icons, content);
    appSection(form, QStringLiteral("Protected Apps"),
               QStringLiteral("Secrets are redacted when you paste into these apps."), protected_);
    ignored_ = new AppListChips(model_.ignoredApps(), QStringLiteral("settings.privacy.ignored"), icons, content);
    appSection(form, QStringLiteral("Ignored Apps"), QStringLiteral("Nothing you copy in these apps is saved."),
               ignored_);

    QVBoxLayout* secrets = form->addSection(QStringLiteral("Secrets"));
    // The picker reads and writes through the model's binding, so it needs no connection of its
    // own below. The member keeps it as ChoicePickerBase, and refresh() casts it back: change the
    // option type here and the cast there must change too.
    auto* forgetAfter = new ChoicePicker<SecretExpiryOption>(
        QStringLiteral("Forget secrets after"), settingsChoices<SecretExpiryOption>(), model_.expiryBinding(), content);
    forgetAfter->setObjectName(QStringLiteral("settings.privacy.forgetAfter"));
    forgetAfter_ = forgetAfter;
    secrets->addWidget(forgetAfter);

    detectPasswords_ = settingsToggle(QStringLiteral("Detect passwords by context"), settings.detectPasswordsByContext,
                                      QStringLiteral("settings.privacy.detectPasswords"), content);
    secrets->addLayout(withCaption(detectPasswords_, sampleCaption({{QStringLiteral("Flags text such as "), false},
                                                                    {QStringLiteral("password=…"), true},
                                                                    {QStringLiteral(" or "), false},
                                                                    {QStringLiteral("token: …"), true}},
                                                                   content)));
    detectLikely_ = settingsToggle(QStringLiteral("Detect likely passwords"), settings.detectLikelyPasswords,
                                   QStringLiteral("settings.privacy.detectLikelyPasswords"), content);
    secrets->addLayout(withCaption(
        detectLikely_,
        sampleCaption({{QStringLiteral("Flags a copied word that looks like a password, such as "), false},
                       {QStringLiteral("Tr7vQm2xLp9wKd"), true},
                       {QStringLiteral(". Covers browser extensions, which cannot mark what they copy."), false}},
                      content)));
    keepConcealed_ = settingsToggle(QStringLiteral("Keep items from password managers"), settings.keepConcealedItems,
                                    QStringLiteral("settings.privacy.keepConcealed"), content);
    // This caption depends on the switch above it, so it is kept in a member and rewritten by
    // refresh(); the captions of the two detectors are fixed.
    keepConcealedCaption_ = settingsCaption(keepConcealedCaption(settings.keepConcealedItems), content);
    keepConcealedCaption_->setObjectName(QStringLiteral("settings.privacy.keepConcealed.caption"));
    secrets->addLayout(withCaption(keepConcealed_, keepConcealedCaption_));

    QVBoxLayout* allowlist = settingsStack(4);
    auto* row = new QHBoxLayout;
    auto* marked = belorPlainLabel(QStringLiteral("Marked \u201cnot a secret\u201d"), BelorFont::body(), content);
    belorFollowAppearance(marked, [marked] { belorSetTextColor(marked, BelorColors::text().resolved()); });
    row->addWidget(marked, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Left empty here; the refresh() that ends the constructor fills in the text.
    allowlistCount_ = belorPlainLabel(QString(), BelorFont::body(), content);
    allowlistCount_->setObjectName(QStringLiteral("settings.privacy.allowlistCount"));
    belorFollowAppearance(allowlistCount_,
                          [this] { belorSetTextColor(allowlistCount_, BelorColors::textSubdued().resolved()); });
    row->addWidget(allowlistCount_, 0, Qt::AlignVCenter);
    auto* reset = new QPushButton(QStringLiteral("Reset"), content);
    reset->setObjectName(QStringLiteral("settings.privacy.allowlistReset"));
    reset->setFont(BelorFont::system(12));
    // Push buttons in a dialog are auto-default, which lets Return press them; a reset should take
    // a deliberate click.
    reset->setAutoDefault(false);
    allowlistReset_ = reset;
    row->addWidget(reset, 0, Qt::AlignVCenter);
    allowlist->addLayout(row);
    allowlistError_ = settingsErrorLine(QStringLiteral("settings.privacy.allowlistError"), content);
    allowlist->addWidget(allowlistError_);
    secrets->addLayout(allowlist);

    QVBoxLayout* sharing = form->addSection(QStringLiteral("Screen Sharing"));
    // X11 lets any client read any window's pixels: no window can keep itself out of a capture. The stored value
    // stays as it is; the switch shows that it has no effect here.
    hideFromSharing_ = settingsToggle(QStringLiteral("Hide the panel while sharing your screen"), false,
                                      QStringLiteral("settings.privacy.hideFromScreenSharing"), content);
    // The switch gets no writeOnToggle() below and refresh() leaves it alone, so the false shown
    // here never reaches the stored setting.
    hideFromSharing_->setEnabled(false);
    QLabel* sharingCaption = settingsCaption(screenSharingCaption(), content);
    sharingCaption->setObjectName(QStringLiteral("settings.privacy.hideFromScreenSharing.caption"));
    sharing->addLayout(withCaption(hideFromSharing_, sharingCaption));

    // Each switch is tied to its settings field by a member pointer. A new switch needs this line
    // and a matching showToggleValue() in refresh(), or it will either not be stored or not follow
    // changes made elsewhere.
    writeOnToggle(detectPasswords_, model_, &VimoSettings::detectPasswordsByContext);
    writeOnToggle(detectLikely_, model_, &VimoSettings::detectLikelyPasswords);
    writeOnToggle(keepConcealed_, model_, &VimoSettings::keepConcealedItems);
    // The handler touches no widget: count, button and error line are brought up to date by
    // refresh().
    connect(reset, &QPushButton::clicked, this, [this] { model_.resetAllowlist(); });
    connect(&model_, &SettingsPaneModel::changed, this, &PrivacySettingsView::refresh);
    refresh();
}

// Static and shared by the constructor and refresh(), so the first caption and the later ones
// cannot differ in wording.
QString PrivacySettingsView::keepConcealedCaption(bool on) {
    return on ? QStringLiteral("Saved encrypted, fully masked in the list, and forgotten like other secrets. "
                               "Includes password managers in Ignored Apps.")
              : QStringLiteral("Off: what a password manager copies is never read or saved.");
}

QString PrivacySettingsView::screenSharingCaption() {
    return QStringLiteral("X11 cannot hide a window from a screen capture, so people watching a shared screen or a "
                          "recording see the panel too.");
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. They are skipped, so the count is read again only when the program itself shows the
// pane.
void PrivacySettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        model_.readAllowlistCount();
}

// Runs on each change of the model and once at the end of construction, so all the widgets it
// touches must exist by then. The settings come from a single snapshot, which keeps the switches
// and the caption consistent with each other.
void PrivacySettingsView::refresh() {
    const VimoSettings settings = model_.store().snapshot();
    // Valid only because the constructor stored a picker of exactly this type in the member.
    static_cast<ChoicePicker<SecretExpiryOption>*>(forgetAfter_)->refresh();
    showToggleValue(detectPasswords_, settings.detectPasswordsByContext);
    showToggleValue(detectLikely_, settings.detectLikelyPasswords);
    showToggleValue(keepConcealed_, settings.keepConcealedItems);
    keepConcealedCaption_->setText(keepConcealedCaption(settings.keepConcealedItems));
    allowlistCount_->setText(model_.allowlistText());
    // With a count of 3 the button can be pressed; with 0 there is nothing to reset and it is
    // greyed out.
    allowlistReset_->setEnabled(model_.allowlistCount() > 0);
    allowlistError_->setText(model_.allowlistError().value_or(QString()));
    // The line is hidden as well as emptied, because a visible empty label would still take up
    // room in the column.
    allowlistError_->setVisible(model_.allowlistError().has_value());
}

} // namespace vimo
