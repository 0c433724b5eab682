#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QWidget>

class QVariantAnimation;

namespace vimo {

// The header of an About page: icon, name, version line and tagline over a slowly drifting gradient, then the
// maker's credit. The drift stops with reduce motion.
class BelorAboutHero final : public QWidget {
    Q_OBJECT
public:
    BelorAboutHero(const QString& appName, const QString& versionLine, const QString& tagline,
                   QList<QColor> gradientColors, QWidget* icon, QWidget* parent = nullptr);
    qreal phase() const { return phase_; }
    void setPhase(qreal phase);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QList<QColor> colors_;
    qreal phase_ = 0;
    QVariantAnimation* drift_ = nullptr;
};

// A plain full-window About panel; the version comes from the application (1.0.0 and build 1 when unset).
class BelorAboutView final : public QWidget {
    Q_OBJECT
public:
    BelorAboutView(const QString& appName, const QString& appDescription, QIcon appIcon = {},
                   QWidget* parent = nullptr);
    static QString versionLine();
};

// A stand-alone looping gradient whose axis swings between the two diagonals.
class BelorAnimatedGradient final : public QWidget {
    Q_OBJECT
public:
    BelorAnimatedGradient(QList<QColor> colors, double durationSeconds, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;

private:
    QList<QColor> colors_;
    double duration_;
    qreal phase_ = 0;
    QVariantAnimation* sweep_ = nullptr;
};

// The maker's web site and the label shown for it.
inline constexpr const char* kBelorMakerURL = "https://belorsoft.example";
inline constexpr const char* kBelorMakerDomain = "belorsoft.example";

} // namespace vimo
