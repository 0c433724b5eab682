#include "Platform/X11/AccessibilityPermission.h"

#include "Platform/X11/XConnection.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace vimo {

bool AccessibilityPermission::isTrusted() const {
    return missingRequirements(displayName_).isEmpty();
}

QStringList AccessibilityPermission::missingRequirements(const QByteArray& displayName) {
    x11::XConnection c;
    if (!c.connect(displayName))
        return {QStringLiteral("X display")};
    QStringList missing;
    if (!c.extension(&xcb_test_id))
        missing << QStringLiteral("XTEST");
    bool xi22 = false;
    if (c.extension(&xcb_input_id)) {
        const x11::Reply<xcb_input_xi_query_version_reply_t> v(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        xi22 = v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 2));
    }
    if (!xi22)
        missing << QStringLiteral("XInput 2.2");
    return missing;
}

} // namespace vimo
