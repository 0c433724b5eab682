#include "Platform/X11/AccessibilityPermission.h"

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace vimo {

bool AccessibilityPermission::isTrusted() const {
    xcb_connection_t* c = xcb_connect(displayName_.isEmpty() ? nullptr : displayName_.constData(), nullptr);
    bool trusted = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(c, &xcb_test_id);
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
        if (test && test->present && xi && xi->present) {
            xcb_input_xi_query_version_reply_t* v =
                xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
            trusted = v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 2));
            std::free(v);
        }
    }
    xcb_disconnect(c);
    return trusted;
}

} // namespace vimo
