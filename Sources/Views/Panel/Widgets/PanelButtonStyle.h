#pragma once

#include <QProxyStyle>

class QAbstractButton;

namespace vimo {

// The small bordered button of the banner: its title in the 12-point system font on the control colour, 22 high
// with 10 of padding left and right, a faint shadow below, a hairline border, and 70% opacity while pressed.
class PanelButtonStyle final : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kHeight = 22;
    static constexpr int kPadding = 10;
    static constexpr qreal kPressedOpacity = 0.7;

    PanelButtonStyle();

    // One style object serves every button that has the look.
    static PanelButtonStyle* shared();
    static void apply(QAbstractButton* button);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
};

} // namespace vimo
