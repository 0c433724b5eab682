#include "BelorDesign/Tokens/BelorFont.h"

#include "BelorDesign/Tokens/Typography.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace vimo::BelorFont {

QFont system(int pixelSize, QFont::Weight weight) {
    QFont f = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                  ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                  : QFont();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont systemMono(int pixelSize, QFont::Weight weight) {
    QFont f = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                  ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                  : QFont(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// A face that cannot be had leaves its token what any unknown face gives: the system font at the same size in the
// regular weight. The weighted fallbacks belong to BelorTypography's functions for text drawn by hand.
QFont displayLarge() {
    return BelorTypography::font(QStringLiteral("Satoshi-Black"), 28, QFont::Normal);
}
QFont display() {
    return BelorTypography::font(QStringLiteral("Satoshi-Bold"), 22, QFont::Normal);
}
QFont title() {
    return BelorTypography::font(QStringLiteral("Satoshi-Bold"), 18, QFont::Normal);
}
QFont subtitle() {
    return BelorTypography::font(QStringLiteral("Satoshi-Medium"), 15, QFont::Normal);
}
QFont headline() {
    return system(15, QFont::DemiBold);
}
QFont body() {
    return system(13);
}
QFont callout() {
    return system(12, QFont::Medium);
}
QFont caption() {
    return system(11);
}
QFont tag() {
    return system(10, QFont::Medium);
}
QFont mono() {
    return systemMono(12, QFont::Medium);
}
QFont monoLarge() {
    return systemMono(22, QFont::Light);
}

} // namespace vimo::BelorFont
