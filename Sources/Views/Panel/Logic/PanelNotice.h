#pragma once

#include <QString>
#include <QtGlobal>

namespace vimo {

// A HUD notice: a clip went to the clipboard without a paste, or a paste replaced secrets.
struct PanelNotice {
    enum class Kind { redacted, copied };
    Kind kind = Kind::copied;
    qint64 count = 0;                  // redacted: the number of secrets replaced
    bool accessibilityMissing = false; // copied: no paste keystroke because Accessibility is not granted

    static PanelNotice redacted(qint64 count) { return {Kind::redacted, count, false}; }
    static PanelNotice copied(bool accessibilityMissing) { return {Kind::copied, 0, accessibilityMissing}; }

    QString title() const;
    QString caption() const;
    QString symbolName() const;

    friend bool operator==(const PanelNotice&, const PanelNotice&) = default;
};

} // namespace vimo
