#pragma once

#include <QMenuBar>
#include <memory>

namespace vimo {

// The program's start: the application object, the Edit menu, the accessory policy (no taskbar entry unless the
// user asks for one), one instance per user (a second start hands its arguments to the running one), and the event
// loop with the delegate.
struct VimoApp {
    VimoApp() = delete;

    static int main(int argc, char** argv);

    // Two entries: an empty one (the application's own menu elsewhere) and "Edit" with Undo, Redo, Cut, Copy,
    // Paste and Select All, each sent to the focused widget.
    static std::unique_ptr<QMenuBar> editMenuBar();

    // A second start whose running instance did not take its arguments (a second start that handed them over
    // exits 0).
    static constexpr int kAlreadyRunningExitCode = 3;
};

} // namespace vimo
