// A small X client for the key tests: shows a window, and reports on stdout, one line each, what reaches it:
//   ready <window>            once mapped
//   press <keycode> <state>   every key press
//   release <keycode> <state>
//   focus-in|focus-out <detail> <mode>
//   paste <hex>               on Ctrl+V (Ctrl in the event state, or a Ctrl key seen going down): the CLIPBOARD's
//   UTF8_STRING (hex), or "paste -" when there is none
// Arguments: [wm-class]  (default "vimo-keypost-target")
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Blocks for one round trip. The length leaves out the terminating NUL, and the 0 after the
// connection makes the server create a name it does not know yet. A failed request gives 0, which
// is XCB_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

// Asks the server on each call, so the answer follows a keyboard map that changes while the
// program runs. Only the first keysym of the key is looked at, the one typed without modifiers.
// Latin-1 keysyms equal their character codes, which is why they can be compared with 'v'
// directly.
bool typesV(xcb_connection_t* c, xcb_keycode_t code) {
    xcb_get_keyboard_mapping_reply_t* r =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, code, 1), nullptr);
    bool v = false;
    if (r && r->keysyms_per_keycode > 0) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        v = syms[0] == 'v' || syms[0] == 'V';
    }
    free(r);
    return v;
}

} // namespace

int main(int argc, char** argv) {
    // Stdout is a pipe when a test runs this program, and a pipe is fully buffered by default;
    // without line buffering the reader would wait for lines that still sit here.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string wmClass = argc > 1 ? argv[1] : "vimo-keypost-target";
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() never returns null; a failed connection shows only in its error state.
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Moves on to the screen that the display name selects, which need not be the first.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;
    const xcb_window_t w = xcb_generate_id(c);
    // The values must stand in the order of their mask bits, so the background pixel comes before
    // the event mask.
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                                        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                                        XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 100, 100, 320, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // WM_CLASS holds two strings, instance and class, each ended by a NUL. Both get the same name
    // here: "other" becomes the 12 bytes other\0other\0.
    const std::string classValue = wmClass + '\0' + wmClass + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(classValue.size()),
                        classValue.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(wmClass.size()),
                        wmClass.data());
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const xcb_atom_t clipboard = atom(c, "CLIPBOARD"), utf8 = atom(c, "UTF8_STRING"), prop = atom(c, "VIMO_PASTE");
    xcb_map_window(c, w);
    // Requests wait in a client-side buffer; without the flush the loop would wait for the result
    // of a map request that was never sent.
    xcb_flush(c);
    bool announced = false;
    // Ctrl as seen in our own key stream too: the core state of a second master keyboard's events does not
    // always carry its modifiers.
    bool ctrlDown = false;
    // Returns null once the connection breaks, which ends the loop. Each event is allocated by xcb
    // and freed at the bottom, so the typed pointers in the cases are valid only within one round.
    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client. It is masked off because a selection
        // owner answers with just such an event.
        switch (ev->response_type & 0x7f) {
        case XCB_EXPOSE:
        case XCB_MAP_NOTIFY:
            if (!announced) {
                announced = true;
                printf("ready %u\n", w);
            }
            break;
        case XCB_KEY_PRESS: {
            auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
            printf("press %u %u\n", k->detail, k->state);
            if (k->detail == 37 || k->detail == 105)
                ctrlDown = true;
            // The state holds the modifiers from before the event: the press of Ctrl itself
            // reports 0, the V after it reports 4.
            if ((ctrlDown || (k->state & XCB_MOD_MASK_CONTROL)) && typesV(c, k->detail)) {
                // Only asks for the conversion. The answer comes later as a selection event
                // through this same loop, so other lines may be printed before the paste line.
                xcb_convert_selection(c, w, clipboard, utf8, prop, k->time);
                xcb_flush(c);
            }
            break;
        }
        case XCB_KEY_RELEASE: {
            auto* k = reinterpret_cast<xcb_key_release_event_t*>(ev);
            printf("release %u %u\n", k->detail, k->state);
            if (k->detail == 37 || k->detail == 105)
                ctrlDown = false;
            break;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            auto* f = reinterpret_cast<xcb_focus_in_event_t*>(ev);
            printf("%s %u %u\n", (ev->response_type & 0x7f) == XCB_FOCUS_IN ? "focus-in" : "focus-out", f->detail,
                   f->mode);
            break;
        }
        case XCB_SELECTION_NOTIFY: {
            auto* s = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
            std::string hex;
            bool any = false;
            // No property means that there was no owner or that it could not convert, and "-" is
            // printed. An owner with empty text still sets any, so the line then ends after "paste
            // ".
            if (s->property != XCB_NONE) {
                // The length counts four-byte units, so up to 4 MiB are read. The 1 deletes the
                // property once it has been read to its end.
                xcb_get_property_reply_t* r =
                    xcb_get_property_reply(c, xcb_get_property(c, 1, w, prop, XCB_ATOM_ANY, 0, 1 << 20), nullptr);
                if (r) {
                    // Unsigned, so that a byte such as 0xe9 prints as e9 and not sign-extended as
                    // ffffffe9, which buf would cut short.
                    const auto* bytes = static_cast<const unsigned char*>(xcb_get_property_value(r));
                    char buf[3];
                    for (int i = 0; i < xcb_get_property_value_length(r); ++i) {
                        snprintf(buf, sizeof buf, "%02x", bytes[i]);
                        hex += buf;
                    }
                    any = true;
                    free(r);
                }
            }
            printf("paste %s\n", any ? hex.c_str() : "-");
            break;
        }
        default:
            break;
        }
        free(ev);
    }
    return 0;
}
