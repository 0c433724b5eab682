#pragma once

#include <QProcess>

namespace vimo::test {

// trayer, an XEmbed system tray, docked along the top edge of the test's own X server for as long as it lives.
struct Trayer {
    QProcess process;
    Trayer() {
        process.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
        process.waitForStarted(10000);
    }
    ~Trayer() {
        process.kill();
        process.waitForFinished(10000);
    }
    Trayer(const Trayer&) = delete;
    Trayer& operator=(const Trayer&) = delete;
};

} // namespace vimo::test
