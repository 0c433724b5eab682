#pragma once

#include <QObject>
#include <functional>

namespace vimo {

// Posts the paste keystroke into the frontmost application and reports whether it was posted.
class KeyEventPosting {
public:
    virtual ~KeyEventPosting() = default;
    // Blocking; never on the GUI thread while a window of ours still has to give the focus back.
    virtual bool postPaste() = 0;
    // Posts once the target is ready without blocking the caller; `done` runs on `context`'s thread.
    virtual void postPasteWhenReady(QObject* context, std::function<void(bool)> done) { done(postPaste()); }
};

} // namespace vimo
