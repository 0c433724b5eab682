#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

namespace vimo {

class BelorStatusLabel;

// One framed row stating a permission: title and explanation, then a green status when granted or a button that
// sends the user to grant it. The caller rebuilds the row (or calls setGranted) when the state changes.
class BelorPermissionRow final : public QWidget {
    Q_OBJECT
public:
    BelorPermissionRow(const QString& title, const QString& detail, bool isGranted, const QString& grantedText,
                       const QString& actionTitle, std::function<void()> action, QWidget* parent = nullptr);
    bool isGranted() const { return granted_; }
    void setGranted(bool granted);
    QPushButton* button() const { return button_; }
    BelorStatusLabel* status() const { return status_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool granted_;
    QPushButton* button_;
    BelorStatusLabel* status_;
};

} // namespace vimo
