/*
 * Adds a second pair of master devices to the X server through XInput 2 and types on it through
 * XTest. setUp has to come first: it opens the connection, finds or creates the pair, keeps the
 * device ids and ties the connection to the new pointer. focus and key depend on that connection
 * and those ids. Requests that change something are sent in checked form, so each call waits for
 * the server's answer and reports an error as false. The destructor removes the pair and closes
 * the connection.
 */
#include "EventTapFakeKeyboard.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace vimo::test {

namespace {
constexpr char kName[] = "vimo-fake";
constexpr int kVirtualCorePointer = 2, kVirtualCoreKeyboard = 3;
} // namespace

struct EventTapFakeKeyboard::Impl {
    xcb_connection_t* c = nullptr;
    int masterPointer = -1, masterKeyboard = -1, xtestKeyboard = -1;

    // The server derives the device names from the master's name, so the three ids are found by
    // suffix. An id stays -1 until its device is seen, and a partial match counts as not found.
    bool findDevices() {
        xcb_input_xi_query_device_reply_t* r =
            xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
        if (!r)
            return false;
        for (auto it = xcb_input_xi_query_device_infos_iterator(r); it.rem; xcb_input_xi_device_info_next(&it)) {
            // Names in the reply are not null-terminated, so the length has to be passed along.
            const QByteArray name(xcb_input_xi_device_info_name(it.data),
                                  xcb_input_xi_device_info_name_length(it.data));
            if (name == QByteArray(kName) + " pointer")
                masterPointer = it.data->deviceid;
            else if (name == QByteArray(kName) + " keyboard")
                masterKeyboard = it.data->deviceid;
            else if (name == QByteArray(kName) + " XTEST keyboard")
                xtestKeyboard = it.data->deviceid;
        }
        std::free(r);
        return masterPointer > 0 && masterKeyboard > 0 && xtestKeyboard > 0;
    }

    bool checked(xcb_void_cookie_t cookie) {
        xcb_generic_error_t* e = xcb_request_check(c, cookie);
        std::free(e);
        return e == nullptr;
    }
};

EventTapFakeKeyboard::EventTapFakeKeyboard() : d_(std::make_unique<Impl>()) {}

EventTapFakeKeyboard::~EventTapFakeKeyboard() {
    if (!d_->c)
        return;
    if (d_->masterPointer > 0) {
        // XIRemoveMaster, sending its slaves back to the core devices.
        struct {
            // Mirrors the request's wire layout. len counts units of four bytes: the fields take 6
            // + 2 + 4 = 12 bytes, hence 3.
            uint16_t type, len, deviceid;
            uint8_t returnMode, pad;
            uint16_t returnPointer, returnKeyboard;
        } remove{XCB_INPUT_HIERARCHY_CHANGE_TYPE_REMOVE_MASTER,
                 3,
                 uint16_t(d_->masterPointer),
                 XCB_INPUT_CHANGE_MODE_ATTACH,
                 0,
                 kVirtualCorePointer,
                 kVirtualCoreKeyboard};
        d_->checked(xcb_input_xi_change_hierarchy_checked(
            d_->c, 1, reinterpret_cast<const xcb_input_hierarchy_change_t*>(&remove)));
    }
    // xcb_connect returns an object even when connecting fails, so this also releases what a
    // failed setUp leaves behind.
    xcb_disconnect(d_->c);
}

bool EventTapFakeKeyboard::setUp() {
    d_->c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(d_->c))
        return false;
    std::free(xcb_input_xi_query_version_reply(d_->c, xcb_input_xi_query_version(d_->c, 2, 2), nullptr));
    // A pair that already exists under this name is reused instead of being added twice.
    if (!d_->findDevices()) {
        const uint16_t nameLen = sizeof kName - 1;
        // The name is padded to a multiple of four: 9 characters become 12, so the buffer has 8 +
        // 12 = 20 bytes and len is 5.
        const uint16_t padded = (nameLen + 3) & ~3;
        std::vector<uint8_t> buf(8 + padded, 0);
        auto* add = reinterpret_cast<xcb_input_add_master_t*>(buf.data());
        add->type = XCB_INPUT_HIERARCHY_CHANGE_TYPE_ADD_MASTER;
        add->len = uint16_t(buf.size() / 4);
        add->name_len = nameLen;
        add->send_core = 1;
        add->enable = 1;
        std::memcpy(buf.data() + 8, kName, nameLen);
        if (!d_->checked(xcb_input_xi_change_hierarchy_checked(
                d_->c, 1, reinterpret_cast<const xcb_input_hierarchy_change_t*>(buf.data()))))
            return false;
        if (!d_->findDevices())
            return false;
    }
    // XCB_NONE in place of a window means the calling client itself.
    return d_->checked(xcb_input_xi_set_client_pointer_checked(d_->c, XCB_NONE, uint16_t(d_->masterPointer)));
}

int EventTapFakeKeyboard::sourceDeviceID() const {
    return d_->xtestKeyboard;
}

bool EventTapFakeKeyboard::focus(quint32 window) {
    return d_->checked(xcb_input_xi_set_focus_checked(d_->c, window, XCB_CURRENT_TIME, uint16_t(d_->masterKeyboard)));
}

bool EventTapFakeKeyboard::key(quint8 keycode, bool press) {
    // The device argument at the end is 0, so the server picks the keyboard that goes with this
    // connection's client pointer.
    const bool ok = d_->checked(xcb_test_fake_input_checked(d_->c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                                                            XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0));
    return ok;
}

bool EventTapFakeKeyboard::ctrlV(quint8 vKeyCode) {
    return key(37, true) && key(vKeyCode, true) && key(vKeyCode, false) && key(37, false);
}

} // namespace vimo::test
