#pragma once

#include "Models/SettingsSection.h"
#include "Views/Settings/Logic/SettingsDependencies.h"
#include "Views/Settings/Logic/SettingsModels.h"
#include "Views/Shared/WindowRouter.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace vimo {

class BelorSettingsShell;

// The settings window, "Vimo Settings": a fixed 700 by 550 window (the window manager draws its title bar) with
// the searchable sidebar of the eight sections and the selected section's pane. It makes one model per pane from
// its dependencies and keeps them while it lives; choosing a section builds that section's pane anew, and the
// pane it replaces goes with everything it had open. Closing only hides the window. GUI thread only.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 550;

    SettingsWindow(SettingsDependencies dependencies, SettingsSection initialSection, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    SettingsSection selection() const { return selection_; }
    // As a click on the section's sidebar row.
    void select(SettingsSection section);
    BelorSettingsShell& shell() const { return *shell_; }
    // The pane of the selected section.
    QWidget* pane() const;
    SettingsModels& models() const { return *models_; }
    const SettingsDependencies& dependencies() const { return deps_; }

    // Shows the window centred on the screen under the pointer the first time, raises it and gives it the focus.
    void bringToFront();

private:
    QWidget* makePane(SettingsSection section);

    SettingsDependencies deps_;
    std::unique_ptr<SettingsModels> models_;
    SettingsSection selection_;
    BelorSettingsShell* shell_ = nullptr;
    bool placed_ = false;
};

// The settings window as the router keeps it: owned, deleted with it.
class SettingsRoutedWindow final : public RoutedWindow {
public:
    explicit SettingsRoutedWindow(std::unique_ptr<SettingsWindow> window);
    ~SettingsRoutedWindow() override;
    bool isVisible() const override;
    void bringToFront() override;
    void close() override;
    SettingsWindow& window() const { return *window_; }

private:
    std::unique_ptr<SettingsWindow> window_;
};

// The router's settings-window factory over the dependencies `dependencies` gives for each new window.
std::function<std::unique_ptr<RoutedWindow>(SettingsSection)>
settingsWindowFactory(std::function<SettingsDependencies()> dependencies);

} // namespace vimo
