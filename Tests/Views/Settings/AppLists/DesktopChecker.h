#pragma once

#include "Platform/Linux/WorkspaceAppInstallChecker.h"
#include "Support/TestEnvironment.h"

namespace vimo::test {

// The real install checker over one temporary data folder, in which installSlack() puts slack.desktop.
struct DesktopChecker {
    TempDir data;
    WorkspaceAppInstallChecker checker = [this] {
        WorkspaceAppInstallChecker c;
        c.dataDirs = {data.path()};
        c.locale = QStringLiteral("C");
        c.currentDesktops = {QStringLiteral("GNOME")};
        return c;
    }();

    bool installSlack() const {
        return data.write(QStringLiteral("applications/slack.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Slack\nExec=slack\n");
    }
};

} // namespace vimo::test
