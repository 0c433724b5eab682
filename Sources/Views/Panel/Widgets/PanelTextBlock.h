#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <functional>

namespace vimo {

// Plain text made of runs in their own fonts (a word in the monospaced face inside a sentence). Nothing in it is
// read as markup, so names and search texts from outside show as they are. When its width is bounded it wraps at
// word boundaries, or inside a word longer than the line, and grows in height: it is never cut off.
class PanelTextBlock final : public QWidget {
    Q_OBJECT
public:
    struct Run {
        QString text;
        QFont font;
    };

    PanelTextBlock(QList<Run> runs, std::function<QColor()> color, QWidget* parent = nullptr);

    void setRuns(QList<Run> runs);
    const QList<Run>& runs() const { return runs_; }
    QString text() const;
    void setAlignment(Qt::Alignment alignment);

    // The width of the text on one line.
    int naturalWidth() const;
    // How many lines the text takes at a width.
    int lineCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Lays the text out within `width`; returns the height it takes.
    qreal layOut(QTextLayout& layout, qreal width) const;
    void prepare(QTextLayout& layout) const;

    QList<Run> runs_;
    std::function<QColor()> color_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace vimo
