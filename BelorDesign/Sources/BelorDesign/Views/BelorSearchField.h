#pragma once

#include <QWidget>

class QLineEdit;

namespace vimo {

class BelorIconButton;
class BelorSymbolView;
class BelorTextField;

// A compact search box: magnifier, a borderless field that takes focus when shown, and a clear button.
class BelorSearchField final : public QWidget {
    Q_OBJECT
public:
    BelorSearchField(const QString& text, const QString& placeholder, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    BelorTextField* field() const { return field_; }
    BelorIconButton* clearButton() const { return clear_; }

signals:
    void textChanged(const QString& text);

private:
    BelorTextField* field_;
    BelorIconButton* clear_;
};

// The search field of the settings sidebar (and the application picker): a tinted rounded box.
class BelorSettingsSearchField final : public QWidget {
    Q_OBJECT
public:
    BelorSettingsSearchField(const QString& text, const QString& placeholder, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return edit_; }
    BelorIconButton* clearButton() const { return clear_; }

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLineEdit* edit_;
    BelorIconButton* clear_;
    BelorSymbolView* magnifier_;
};

// A footnote under a group of settings: caption, subdued, wrapping.
class BelorSettingsNote final : public QWidget {
    Q_OBJECT
public:
    explicit BelorSettingsNote(const QString& text, QWidget* parent = nullptr);
};

} // namespace vimo
