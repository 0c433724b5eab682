#pragma once

#include "Views/Panel/Logic/PanelBanner.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPushButton;

namespace vimo {

class BelorSymbolView;

// The status banner under the search bar: the banner's symbol, its message with "⌘V" and "↩" drawn as key caps,
// and its button when it has one. Tinted by tone, with a hairline along the bottom.
class PanelBannerView final : public QWidget {
    Q_OBJECT
public:
    // One piece of a message: plain text, or the keys of one key name.
    struct Piece {
        enum class Kind { text, keys };
        Kind kind = Kind::text;
        QString text;     // text pieces
        QStringList keys; // keys pieces

        static Piece ofText(const QString& text) { return {Kind::text, text, {}}; }
        static Piece ofKeys(const QStringList& keys) { return {Kind::keys, {}, keys}; }
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    // The message cut into text and key pieces, in the order of the message. Pure.
    static QList<Piece> pieces(const QString& message);

    // `action` runs when the button is pressed.
    PanelBannerView(const PanelBanner& banner, std::function<void()> action, QWidget* parent = nullptr);

    void setBanner(const PanelBanner& banner);
    const PanelBanner& banner() const { return banner_; }
    // The button ("panel.banner.action"), or null without a button title.
    QPushButton* button() const { return button_; }
    // The row of message pieces.
    QWidget* message() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class Message;

    PanelBanner banner_;
    std::function<void()> action_;
    BelorSymbolView* symbol_;
    Message* message_;
    QPushButton* button_ = nullptr;
};

} // namespace vimo
