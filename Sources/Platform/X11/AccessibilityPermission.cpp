#include "Platform/AccessibilityPermission.h"

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace vimo {

bool AccessibilityPermission::isTrusted() const {
    return missingRequirements(displayName_).isEmpty();
}

QStringList AccessibilityPermission::missingRequirements(const QByteArray& displayName) {
    xcb_connection_t* c = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    QStringList missing;
    if (xcb_connection_has_error(c)) {
        missing << QStringLiteral("X display");
    } else {
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(c, &xcb_test_id);
        if (!test || !test->present)
            missing << QStringLiteral("XTEST");
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
        bool xi22 = false;
        if (xi && xi->present) {
            xcb_input_xi_query_version_reply_t* v =
                xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
            xi22 = v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 2));
            std::free(v);
        }
        if (!xi22)
            missing << QStringLiteral("XInput 2.2");
    }
    xcb_disconnect(c);
    return missing;
}

} // namespace vimo
