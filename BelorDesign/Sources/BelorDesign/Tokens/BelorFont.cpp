#include "BelorDesign/Tokens/BelorFont.h"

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

QFont displayLarge() {
    return system(28, QFont::Black);
}
QFont display() {
    return system(22, QFont::Bold);
}
QFont title() {
    return system(18, QFont::Bold);
}
QFont subtitle() {
    return system(15, QFont::Medium);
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
