#pragma once

#include <QLineEdit>
#include <QPointer>
#include <optional>

namespace vimo {

// A single-line field that reports commit and cancel apart. The value follows every keystroke (valueChanged);
// Return, a click elsewhere in the same window or any other loss of focus commits; Escape cancels, which puts back
// the value the edit began with. While the user edits, setValue from outside is not shown.
class BelorTextField final : public QLineEdit {
    Q_OBJECT
public:
    struct Options {
        std::optional<QFont> font;
        Qt::Alignment alignment = Qt::AlignLeft;
        bool bordered = true;
        bool numericOnly = false;
        bool autoFocus = false;
    };

    BelorTextField(const QString& placeholder, const QString& value, Options options, QWidget* parent = nullptr);
    BelorTextField(const QString& placeholder, const QString& value, QWidget* parent = nullptr);
    ~BelorTextField() override;

    QString value() const { return text(); }
    void setValue(const QString& value);
    bool isEditing() const { return editing_; }
    bool numericOnly() const { return options_.numericOnly; }
    void setNumericOnly(bool on) { options_.numericOnly = on; }

    // Digits of any script, numeric characters, "." and "-", in their order.
    static QString numericFilter(const QString& text);

signals:
    void valueChanged(const QString& value);
    void committed();
    void cancelled();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void onTextEdited(const QString& text);
    void beginEdit();
    void endEdit(bool cancel);
    void installMonitor();
    void removeMonitor();

    Options options_;
    bool editing_ = false;
    bool filtering_ = false;
    bool cancelling_ = false;
    bool monitoring_ = false;
    bool focusRequested_ = false;
    QString originalValue_;
};

} // namespace vimo
