#pragma once

namespace vimo {

// Posts the paste keystroke into the frontmost application. Answers whether it was posted.
class KeyEventPosting {
public:
    virtual ~KeyEventPosting() = default;
    virtual bool postPaste() = 0;
};

} // namespace vimo
