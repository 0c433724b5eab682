#pragma once

#include "Views/Settings/Logic/RuleEditorModel.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace vimo {

// The rule editor's try-it box. It draws the preview it is handed and never works one out itself, so painting
// costs nothing however slow the pattern; the editor hands it a new preview once per change.
class RuleTryItBox final : public QWidget {
    Q_OBJECT
public:
    explicit RuleTryItBox(QWidget* parent = nullptr);

    void showPreview(const RuleEditorModel::Preview& preview, const QString& sample);

    // The user typed into the sample field.
    std::function<void(const QString& sample)> onSampleEdited;

    bool isEditingSample() const { return editing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setEditing(bool editing);
    void refresh();

    RuleEditorModel::Preview preview_;
    QString sample_;
    bool editing_ = false;
    QLabel* sampleText_;
    QLineEdit* sampleField_;
    QLabel* detail_;
    QWidget* resultRow_;
    QLabel* result_;
};

} // namespace vimo
