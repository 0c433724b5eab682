#pragma once

#include "BelorDesign/Views/BelorFooterAction.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace vimo {

class BelorIconButton;

// One key label drawn as a small rounded key: 18 high, at least 18 wide.
class BelorKeycap final : public QWidget {
    Q_OBJECT
public:
    explicit BelorKeycap(const QString& key, QWidget* parent = nullptr);
    QString key() const { return key_; }
    void setKey(const QString& key);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString key_;
};

// Keycaps followed by what they do.
class BelorKeyHint final : public QWidget {
    Q_OBJECT
public:
    BelorKeyHint(const QStringList& keys, const QString& label, QWidget* parent = nullptr);
};

// A 36-high footer bar: an optional leading label, key hints, and icon buttons at the trailing end.
class BelorKeyHintBar final : public QWidget {
    Q_OBJECT
public:
    struct Hint {
        QStringList keys;
        QString label;
    };
    BelorKeyHintBar(std::optional<QString> leadingLabel, const QList<Hint>& hints,
                    const QList<BelorFooterAction>& trailing, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A plainer bar of footer buttons, leading and trailing, with the hover-and-press look.
class BelorFooterToolbar final : public QWidget {
    Q_OBJECT
public:
    BelorFooterToolbar(const QList<BelorFooterAction>& leading, const QList<BelorFooterAction>& trailing,
                       QWidget* parent = nullptr);
};

} // namespace vimo
