#pragma once

#include <QKeySequence>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace vimo {

// One icon button of a footer. Every value made gets a fresh identity, even with the same contents. The key
// equivalent and modifiers are carried for the caller; the bars do not bind them.
struct BelorFooterAction {
    QUuid id;
    QString icon;
    QString tooltip;
    std::optional<QKeySequence> shortcut;
    Qt::KeyboardModifiers modifiers;
    std::optional<QString> accessibilityID;
    std::function<void()> action;

    static BelorFooterAction make(const QString& icon, const QString& tooltip,
                                  std::optional<QKeySequence> shortcut = std::nullopt,
                                  Qt::KeyboardModifiers modifiers = Qt::MetaModifier,
                                  std::optional<QString> accessibilityID = std::nullopt,
                                  std::function<void()> action = {}) {
        return {QUuid::createUuid(), icon, tooltip, std::move(shortcut), modifiers, std::move(accessibilityID),
                std::move(action)};
    }
};

} // namespace vimo
