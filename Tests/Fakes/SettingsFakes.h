#pragma once

#include "BelorDesign/Utilities/LoginItemManaging.h"
#include "Views/MenuBar/Logic/HotkeyStoring.h"
#include "Views/MenuBar/Logic/PanelHotkey.h"

#include <QStringList>
#include <optional>

namespace vimo::test {

// A login item whose state the test sets, and which can refuse a change with the system's reason.
class FakeLoginItem final : public LoginItemManaging {
public:
    bool enabled = false;
    std::optional<QString> refusal; // set: every change throws this reason and changes nothing
    int changes = 0;

    bool isEnabled() const override { return enabled; }
    void setEnabled(bool wanted) override {
        ++changes;
        if (refusal)
            throw LoginItemError(refusal->toStdString());
        enabled = wanted;
    }
};

// The panel hotkey's store as a list of what was asked of it.
class FakeHotkeyStore final : public HotkeyStoring {
public:
    std::optional<BelorShortcut> stored = PanelHotkey::defaultShortcut;
    bool paused = false;
    bool saves = true; // false: a stored combination holds only for the session
    QStringList log;

    std::optional<BelorShortcut> shortcut() const override { return stored; }
    void setShortcut(std::optional<BelorShortcut> s) override {
        stored = s;
        log << (s ? QStringLiteral("set ") + s->compactDescription() : QStringLiteral("clear"));
        saved_ = saves;
    }
    void setPaused(bool p) override {
        paused = p;
        log << (p ? QStringLiteral("pause") : QStringLiteral("resume"));
    }
    bool isSaved() const override { return saved_; }

private:
    bool saved_ = true;
};

} // namespace vimo::test
