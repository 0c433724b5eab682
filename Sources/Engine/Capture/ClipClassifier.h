#pragma once

#include "Engine/Capture/ClipClassification.h"
#include "Models/ClipRepresentation.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>

namespace vimo {

// Decides a clip's kind, list title and image size from its representations (in capture-priority order).
namespace ClipClassifier {

inline constexpr qsizetype kTitleSourceCharacters = 2'400;
inline constexpr qsizetype kTitleMaxCharacters = 300;

// The chat application whose copied messages carry "[9:41]" time stamps.
QString chatApplicationBundleID();

ClipClassification classify(const QList<ClipRepresentation>& representations);

// The first 300 characters of the text with every run of white space made one space.
QString textTitle(const QString& text);
// Titles copied from the chat application (any of its builds) lose their clock-time tokens; any other title is
// returned as it is.
QString rowTitle(const QString& title, const std::optional<QString>& sourceBundleID);
QString fileTitle(const QByteArray& fileURLData, const std::optional<QString>& fallback);
// Read from the image header; absent when the data is not an image the program can read.
std::optional<QSize> pixelSize(const QByteArray& imageData);
bool isSingleWebURL(const QString& text);
bool isColor(const QString& text);

} // namespace ClipClassifier
} // namespace vimo
