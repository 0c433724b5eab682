#pragma once

#include <QWidget>

class QLabel;

namespace vimo {

class BelorIconButton;
class BelorTextField;

// A name that turns into a field for renaming (double click, or the pencil button) and writes the trimmed new
// name back on commit. A blank name keeps the old one but still reports the commit; a cancel reports nothing.
class BelorInlineEditLabel final : public QWidget {
    Q_OBJECT
public:
    enum class PencilVisibility { always, onHover };

    BelorInlineEditLabel(const QString& text, const QFont& font, PencilVisibility pencil, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // Hover comes from the caller's own tracking.
    void setHovering(bool hovering);
    bool isEditing() const { return editor_ != nullptr; }
    BelorTextField* editor() const { return editor_; }
    BelorIconButton* pencil() const { return pencil_; }
    void beginEdit();

signals:
    void textChanged(const QString& text);
    void committed();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void commitEdit();
    void cancelEdit();
    void updatePencil();

    QString text_;
    QFont font_;
    PencilVisibility visibility_;
    bool hovering_ = false;
    QWidget* display_;
    QLabel* label_;
    BelorIconButton* pencil_;
    BelorTextField* editor_ = nullptr;
};

} // namespace vimo
