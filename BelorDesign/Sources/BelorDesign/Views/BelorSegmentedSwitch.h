#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace vimo {

// A compact pill of mutually exclusive options. The selection need not be one of the options (then none shows
// selected); pressing a segment writes its option, also when it is already the selection.
class BelorSegmentedSwitch final : public QWidget {
    Q_OBJECT
public:
    using Title = std::function<QString(const QVariant&)>;

    BelorSegmentedSwitch(QVariantList options, QVariant selection, Title title, QWidget* parent = nullptr);

    QVariant selection() const { return selection_; }
    void setSelection(const QVariant& selection);
    QVariantList options() const { return options_; }
    QList<QWidget*> segments() const { return segments_; }

signals:
    void selectionWritten(const QVariant& selection);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVariantList options_;
    QVariant selection_;
    Title title_;
    QList<QWidget*> segments_;
};

} // namespace vimo
