#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace vimo {

struct OperatingSystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    friend bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

// What the framework-backed service is started with. Only the feed address, the interval and the download choice
// are read; the rest travels along for the framework.
struct UpdaterConfiguration {
    QUrl appcastURL;
    QString publicEdDSAKey; // base64 of the 32-byte Ed25519 public key
    double checkInterval = 0;
    bool automaticDownload = false;
    QString userAgent;
    std::optional<OperatingSystemVersion> minimumMacOSVersion;

    friend bool operator==(const UpdaterConfiguration&, const UpdaterConfiguration&) = default;
};

} // namespace vimo
