#pragma once

#include "Views/Panel/Logic/PanelCleanedPreview.h"
#include "Views/Panel/Logic/PanelSecretPreview.h"

#include <QList>
#include <QString>
#include <variant>

namespace vimo {

// What the preview column and Quick Look show for the item under the cursor.
struct PanelPreview {
    struct Text { // text and rich text that cleaning leaves unchanged
        QString text;
        bool monospaced = false;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Link {
        QString text;
        friend bool operator==(const Link&, const Link&) = default;
    };
    struct Image { // pixel size 0 when not stored
        qint64 itemID = 0;
        qint64 width = 0;
        qint64 height = 0;
        friend bool operator==(const Image&, const Image&) = default;
    };
    struct File { // path empty when not found
        QString name;
        QString path;
        friend bool operator==(const File&, const File&) = default;
    };
    struct Color {
        QString hex;
        friend bool operator==(const Color&, const Color&) = default;
    };
    // Every sensitive clip is a PanelSecretPreview, whatever its kind; text that cleaning changes is a
    // PanelCleanedPreview.
    using Content = std::variant<Text, Link, Image, File, Color, PanelSecretPreview, PanelCleanedPreview>;

    Content content;
    QList<QString> meta; // the short lines under the body; the first is the source line, except during a stack

    friend bool operator==(const PanelPreview&, const PanelPreview&) = default;
};

} // namespace vimo
