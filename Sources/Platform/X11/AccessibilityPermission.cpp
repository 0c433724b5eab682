#include "Platform/X11/AccessibilityPermission.h"

#include "Platform/X11/XConnection.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace vimo {

bool AccessibilityPermission::isTrusted() const {
    x11::XConnection c;
    if (!c.connect(displayName_) || !c.extension(&xcb_test_id) || !c.extension(&xcb_input_id))
        return false;
    const x11::Reply<xcb_input_xi_query_version_reply_t> v(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    return v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 2));
}

} // namespace vimo
