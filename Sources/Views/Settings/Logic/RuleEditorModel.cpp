/*
 * Holds the draft of a cleanup rule and works out what it does to a sample text. Each setter goes
 * through assign(), which ignores an equal value, refreshes the preview where the field matters to
 * it, and then emits changed(). The preview runs the draft through the same makeRule() that saving
 * uses, then through the validator, the rule applier and RulePreview. The application chooser is
 * filled separately by an asynchronous scan, and its selection is reduced to the single
 * application a rule can be scoped to.
 */
#include "Views/Settings/Logic/RuleEditorModel.h"

#include "Core/Unicode.h"
#include "Engine/Cleanup/CustomRuleApplier.h"
#include "Engine/Cleanup/PatternValidator.h"

#include <algorithm>

namespace vimo {

// An existing rule keeps its id, so the result of makeRule() can be matched to it; a new one gets
// a fresh id and starts enabled.
RuleEditorModel::RuleEditorModel(std::optional<CleanupRule> rule, RegexBudget budget, AppListing& appList,
                                 QObject* parent)
    : QObject(parent), id_(rule ? rule->id : QUuid::createUuid()), isNew_(!rule),
      isEnabled_(rule ? rule->isEnabled : true), budget_(std::move(budget)), appList_(appList) {
    if (rule) {
        name_ = rule->name;
        scopeApp_ = rule->scope.app;
        matchKind_ = rule->matchKind;
        pattern_ = rule->pattern;
        replacement_ = rule->replacement;
    }
    refreshPreview();
}

// The false leaves the preview alone, as the name is no part of the matching; changed() still
// follows a real change.
void RuleEditorModel::setName(const QString& name) {
    assign(name_, name, false);
}
void RuleEditorModel::setScopeApp(const std::optional<AppRef>& app) {
    assign(scopeApp_, app, true);
}
void RuleEditorModel::setMatchKind(CleanupRule::MatchKind kind) {
    assign(matchKind_, kind, true);
}
void RuleEditorModel::setPattern(const QString& pattern) {
    assign(pattern_, pattern, true);
}
void RuleEditorModel::setReplacement(const QString& replacement) {
    assign(replacement_, replacement, true);
}
void RuleEditorModel::setSample(const QString& sample) {
    assign(sample_, sample, true);
}

bool RuleEditorModel::canSave() const {
    return !unicode::trimmedWhitespaceAndNewlines(name_).isEmpty() &&
           !PatternValidator::validationError(pattern_, matchKind_);
}

// An empty pattern gives no message, so a form just opened does not start with an error. canSave()
// has no such exception and asks the validator in that case too.
std::optional<QString> RuleEditorModel::validationMessage() const {
    if (pattern_.isEmpty())
        return std::nullopt;
    return PatternValidator::validationError(pattern_, matchKind_);
}

CleanupRule RuleEditorModel::makeRule() const {
    CleanupRule rule;
    rule.id = id_;
    // Only the name is trimmed. Spaces in the pattern and the replacement can be meant, so those
    // are kept as typed.
    rule.name = unicode::trimmedWhitespaceAndNewlines(name_);
    rule.scope = scopeApp_ ? CleanupRule::Scope::forApp(*scopeApp_) : CleanupRule::Scope::anyApp();
    rule.matchKind = matchKind_;
    rule.pattern = pattern_;
    rule.replacement = replacement_;
    rule.isEnabled = isEnabled_;
    return rule;
}

void RuleEditorModel::refreshPreview() {
    CleanupRule rule = makeRule();
    rule.isEnabled = true; // a switched-off rule still previews its effect
    preview_ = evaluate(rule, sample_, budget_);
    emit previewChanged(); // also when equal: the box shows the sample too
}

// The checks run from cheap to costly, and the first that fails decides the kind. Only `changed`
// carries pieces; the other results leave them empty.
RuleEditorModel::Preview RuleEditorModel::evaluate(const CleanupRule& rule, const QString& sample,
                                                   const RegexBudget& budget) {
    using Kind = Preview::Kind;
    if (rule.pattern.isEmpty())
        return {Kind::noPattern, {}};
    if (PatternValidator::validationError(rule.pattern, rule.matchKind))
        return {Kind::invalidPattern, {}};

    // One budget for the whole evaluation: the cut into pieces gets whatever the cleaning left of it.
    const double start = budget.timeSource->now();
    // The sample is presented as coming from the rule's own application, so a scoped rule can be
    // tried without copying from there.
    const std::optional<QString> source =
        rule.scope.app ? std::optional<QString>(rule.scope.app->bundleID) : std::nullopt;
    const CustomRuleApplier::Output cleaned = CustomRuleApplier{budget}.apply({rule}, sample, source);
    // Asked before the applied rules, so a search that was cut short is reported as a timeout and
    // not as finding nothing.
    if (!cleaned.timedOutRuleIDs.isEmpty())
        return {Kind::timedOut, {}};
    if (cleaned.appliedRuleIDs.isEmpty())
        return {Kind::noMatch, {}};

    // With a limit of 0.5 and 0.2 spent on cleaning, the pieces get 0.3. An overrun is held at 0,
    // so the limit passed on is never negative.
    const double left = std::max(0.0, budget.limit - (budget.timeSource->now() - start));
    const std::optional<RulePreview> pieces = RulePreview::make(sample, rule.pattern, rule.matchKind, rule.replacement,
                                                                cleaned.text, RegexBudget(budget.timeSource, left));
    if (!pieces)
        return {Kind::timedOut, {}};
    return {Kind::changed, *pieces};
}

std::optional<QString> RuleEditorModel::detailText(Preview::Kind kind) {
    switch (kind) {
    case Preview::Kind::noPattern:
        return QStringLiteral("Enter something to find to see a result.");
    case Preview::Kind::invalidPattern:
        return QStringLiteral("Fix the pattern to see a result.");
    case Preview::Kind::noMatch:
        return QStringLiteral("Nothing in the sample matches.");
    case Preview::Kind::timedOut:
        return QStringLiteral("This pattern takes too long on the sample, so there is no result to show.");
    case Preview::Kind::changed:
        break;
    }
    return std::nullopt;
}

void RuleEditorModel::loadCatalog() {
    const quint64 generation = ++catalogGeneration_;
    appList_.installedApps(this, [this, generation](QList<InstalledApp> apps) {
        // If a second scan starts while the first runs, the counter goes from 1 to 2, and the
        // first result, carrying 1, is dropped whenever it arrives.
        if (generation != catalogGeneration_)
            return;
        catalog_ = AppListModel::entries(apps);
        emit catalogChanged();
    });
}

QList<AppListModel::Entry> RuleEditorModel::chooserEntries() const {
    QList<AppRef> current;
    if (scopeApp_)
        current.append(*scopeApp_);
    return AppListModel::pickerEntries(catalog_, current);
}

void RuleEditorModel::chooseApp(const QSet<QString>& selection) {
    setScopeApp(chosenApp(selection, scopeApp_, chooserEntries()));
}

// Reduces a selection that may hold several applications to one. With A as the previous choice,
// selecting A and B gives B, the newly added one; A alone gives A; an empty selection gives none,
// which makeRule() turns into any application.
std::optional<AppRef> RuleEditorModel::chosenApp(const QSet<QString>& selection, const std::optional<AppRef>& previous,
                                                 const QList<AppListModel::Entry>& entries) {
    QList<AppRef> picked;
    // Walks the entries and not the set, because a QSet has no fixed order; "first" below
    // therefore means first in the chooser. Selected ids without an entry are ignored.
    for (const AppListModel::Entry& e : entries)
        if (selection.contains(e.app.bundleID))
            picked.append(e.app);
    if (picked.isEmpty())
        return std::nullopt;
    if (!previous)
        return picked.first();
    for (const AppRef& app : picked)
        if (app.bundleID != previous->bundleID)
            return app;
    return picked.first();
}

} // namespace vimo
