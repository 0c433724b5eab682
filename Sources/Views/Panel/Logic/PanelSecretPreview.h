#pragma once

#include <QString>
#include <optional>

namespace vimo {

// The preview of a sensitive clip: only its kind and masked title unless the user revealed it.
struct PanelSecretPreview {
    QString kindName;                // display name of the secret kind
    QString masked;                  // the stored, already masked title
    std::optional<QString> revealed; // the plain text, only while the user has revealed this item
    QString note;                    // what a paste into a protected application does

    friend bool operator==(const PanelSecretPreview&, const PanelSecretPreview&) = default;
};

} // namespace vimo
