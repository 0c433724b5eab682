#pragma once

#include "Engine/Cleanup/RegexBudget.h"
#include "Models/AppRef.h"
#include "Models/CleanupRule.h"
#include "Protocols/AppServices.h"
#include "Views/Settings/Logic/AppListModel.h"
#include "Views/Settings/Logic/RulePreview.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace vimo {

// The fields of one custom cleanup rule while the user writes it, and its try-it result. Never writes the settings:
// the Cleanup pane stores makeRule() on Save.
class RuleEditorModel final : public QObject {
    Q_OBJECT
public:
    // The try-it result.
    struct Preview {
        enum class Kind { noPattern, invalidPattern, noMatch, changed, timedOut };
        Kind kind = Kind::noPattern;
        RulePreview changes; // only for `changed`
        friend bool operator==(const Preview&, const Preview&) = default;
    };

    // `budget` bounds each try-it evaluation as a whole, so a pathological pattern cannot freeze the sheet.
    RuleEditorModel(std::optional<CleanupRule> rule, RegexBudget budget, AppListing& appList,
                    QObject* parent = nullptr);

    QUuid id() const { return id_; }
    bool isNew() const { return isNew_; }
    bool isEnabled() const { return isEnabled_; }
    const QString& name() const { return name_; }
    const std::optional<AppRef>& scopeApp() const { return scopeApp_; }
    CleanupRule::MatchKind matchKind() const { return matchKind_; }
    const QString& pattern() const { return pattern_; }
    const QString& replacement() const { return replacement_; }
    const QString& sample() const { return sample_; }
    const QList<AppListModel::Entry>& catalog() const { return catalog_; }

    void setName(const QString& name);
    void setScopeApp(const std::optional<AppRef>& app);
    void setMatchKind(CleanupRule::MatchKind kind);
    void setPattern(const QString& pattern);
    void setReplacement(const QString& replacement);
    void setSample(const QString& sample);

    bool canSave() const;
    std::optional<QString> validationMessage() const;
    CleanupRule makeRule() const;
    // Worked out once per change of pattern, match kind, replacement, sample or scope, not on each read.
    const Preview& preview() const { return preview_; }

    // Reads the installed applications for the chooser; only the newest of overlapping scans lands.
    void loadCatalog();
    void chooseApp(const QSet<QString>& selection);
    // The chooser's entries: the catalog, and the current application even when it is no longer installed.
    QList<AppListModel::Entry> chooserEntries() const;

    static std::optional<AppRef> chosenApp(const QSet<QString>& selection, const std::optional<AppRef>& previous,
                                           const QList<AppListModel::Entry>& entries);
    // The try-it box's line under the sample; absent for `changed`, which shows the result instead.
    static std::optional<QString> detailText(Preview::Kind kind);
    static Preview evaluate(const CleanupRule& rule, const QString& sample, const RegexBudget& budget);

signals:
    void changed();
    void previewChanged();
    void catalogChanged();

private:
    template <typename T> void assign(T& field, const T& value, bool affectsPreview) {
        if (field == value)
            return;
        field = value;
        if (affectsPreview)
            refreshPreview();
        emit changed();
    }
    void refreshPreview();

    QUuid id_;
    bool isNew_;
    bool isEnabled_;
    RegexBudget budget_;
    AppListing& appList_;
    QString name_;
    std::optional<AppRef> scopeApp_;
    CleanupRule::MatchKind matchKind_ = CleanupRule::MatchKind::regex;
    QString pattern_;
    QString replacement_;
    QString sample_;
    QList<AppListModel::Entry> catalog_;
    quint64 catalogGeneration_ = 0;
    Preview preview_;
};

} // namespace vimo
