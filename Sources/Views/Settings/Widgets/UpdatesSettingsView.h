#pragma once

#include <QWidget>

namespace vimo {

class UpdaterService;

// The notice of a build that does not update itself: how this build gets a new version instead.
class HomebrewUpdateNotice final : public QWidget {
    Q_OBJECT
public:
    explicit HomebrewUpdateNotice(QWidget* parent = nullptr);

    static QString title();
    static QString explanation();
    static QString command();
    static QString footnote();
};

// The Updates pane: the updater's preferences form over the update service in a team-signed build, the notice
// otherwise (which never touches the service).
class UpdatesSettingsView final : public QWidget {
    Q_OBJECT
public:
    UpdatesSettingsView(UpdaterService* updater, bool isTeamSigned, QWidget* parent = nullptr);
};

} // namespace vimo
