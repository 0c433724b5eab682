#pragma once

#include <QBrush>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vimo {

// The library's symbols, drawn as vector shapes so that they scale and take any colour. A name that is not known
// here is drawn as a circle with the name's first letter.
namespace BelorSymbol {
void paint(QPainter& p, const QString& name, const QRectF& box, const QBrush& brush);
// Every name drawn as its own shape.
const QStringList& names();
bool isKnown(const QString& name);
// Every name drawn as its own shape, in a fixed order.
const QStringList& names();
} // namespace BelorSymbol

// A symbol at the size of a font of `pointSize` logical pixels.
class BelorSymbolView final : public QWidget {
    Q_OBJECT
public:
    BelorSymbolView(const QString& name, int pointSize, QWidget* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    void setColor(const QColor& color);
    void setBrush(const QBrush& brush);
    QColor color() const { return brush_.color(); }
    // Scale about the centre (entrance animations).
    void setScale(qreal scale);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString name_;
    int pointSize_;
    QBrush brush_{Qt::black};
    qreal scale_ = 1.0;
};

} // namespace vimo
