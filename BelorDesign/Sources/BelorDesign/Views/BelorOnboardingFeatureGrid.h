#pragma once

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QWidget>
#include <optional>

namespace vimo {

class BelorSymbolView;

struct BelorOnboardingFeature {
    QString icon;
    QString title;
    QString subtitle;
    bool operator==(const BelorOnboardingFeature&) const = default;
};

// A scrolling page with a heading and a two-column grid of feature cards that fade and rise into place one after
// another (0.08 s apart), once per life of the page.
class BelorOnboardingFeatureGrid final : public QScrollArea {
    Q_OBJECT
public:
    BelorOnboardingFeatureGrid(const QString& heading, QList<BelorOnboardingFeature> features,
                               QWidget* parent = nullptr);
    QList<QWidget*> cards() const { return cards_; }
    // Delay of a card's entrance, in milliseconds.
    static int entranceDelayMs(int index) { return index * 80; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QList<QWidget*> cards_;
    bool entered_ = false;
};

// A centred hero page: a large symbol that springs from half to full size and a welcome title that fades in.
class BelorOnboardingWelcomeView final : public QWidget {
    Q_OBJECT
public:
    BelorOnboardingWelcomeView(const QString& appName, const QString& icon, const QString& subtitle,
                               std::optional<QList<QColor>> iconGradient, QWidget* parent = nullptr);
    BelorSymbolView* symbol() const { return symbol_; }
    qreal titleOpacity() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    BelorSymbolView* symbol_;
    QWidget* titleBlock_;
    bool entered_ = false;
};

} // namespace vimo
