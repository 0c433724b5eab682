#pragma once

#include <QList>
#include <QString>
#include <variant>

namespace vimo {

// The strip of tiles shown for a multi-selection.
struct PanelTray {
    struct Entry {
        struct Image {
            qint64 itemID = 0;
            friend bool operator==(const Image&, const Image&) = default;
        };
        struct Text {
            QString text;
            friend bool operator==(const Text&, const Text&) = default;
        };
        struct Symbol {
            QString name;
            friend bool operator==(const Symbol&, const Symbol&) = default;
        };
        struct Swatch {
            QString hex;
            friend bool operator==(const Swatch&, const Swatch&) = default;
        };
        using Content = std::variant<Image, Text, Symbol, Swatch>;

        qint64 id = 0;  // the item's id
        int number = 0; // position in the selection, from 1
        Content content;
        QString label; // the tile's accessibility label

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    QString title;
    QList<Entry> entries; // the first six selected items at most
    int hiddenCount = 0;  // selected items beyond those
    QList<QString> notes;

    friend bool operator==(const PanelTray&, const PanelTray&) = default;
};

} // namespace vimo
