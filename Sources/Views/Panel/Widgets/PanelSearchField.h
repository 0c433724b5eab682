#pragma once

#include <QLineEdit>

namespace vimo {

// The panel's search field and keyboard focus: a plain single-line field without border, background or focus
// frame. It handles no key of the panel's own: the panel's key monitor takes those before the field sees them.
// The panel controller finds it by its object name, "panel.search".
class PanelSearchField final : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kFontSize = 15;

    explicit PanelSearchField(const QString& placeholder, QWidget* parent = nullptr);

    // The bound text as the view model has it: set only when it differs, so that redraws leave the caret and the
    // selection where they are. Such a change is not reported back through textEdited().
    void setBoundText(const QString& text);
    // An input method is composing in the field (it shows marked text): the keys are the input method's.
    bool hasMarkedText() const { return composing_; }

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool composing_ = false;
};

} // namespace vimo
