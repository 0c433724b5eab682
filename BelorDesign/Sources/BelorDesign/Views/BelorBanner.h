#pragma once

#include "BelorDesign/Components/BelorTones.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace vimo {

class BelorSymbolView;

// A full-width strip stating a condition, with an optional button (shown only with both a title and an action).
class BelorBanner final : public QWidget {
    Q_OBJECT
public:
    BelorBanner(BelorBannerTone tone, std::optional<QString> systemImage, const QString& message,
                std::optional<QString> buttonTitle = std::nullopt, std::function<void()> action = {},
                QWidget* parent = nullptr);

    BelorBannerTone tone() const { return tone_; }
    QString symbolName() const;
    QPushButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BelorBannerTone tone_;
    BelorSymbolView* symbol_;
    QLabel* message_;
    QPushButton* button_ = nullptr;
};

// A small dark card with a symbol, a title and a caption; the same in light and dark. It has no timer: the host
// decides how long it stays.
class BelorHUD final : public QWidget {
    Q_OBJECT
public:
    BelorHUD(const QString& title, std::optional<QString> caption = std::nullopt,
             std::optional<QString> systemImage = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace vimo
