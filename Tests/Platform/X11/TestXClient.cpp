// A small X client for the clipboard and window tests: an owner that serves chosen targets (markers, INCR-sized
// payloads), owners that misbehave (hang, endless INCR, huge property, bogus TARGETS, targets listed but refused or
// never answered), a writer that takes the clipboard many times in a row, a clipboard manager that accepts
// SAVE_TARGETS, and a plain window with a chosen WM_CLASS. It prints "ready" when it is set up and runs until it is
// killed or, as an owner, loses the selection. An owner prints "ignored NAME" for each request it leaves unanswered,
// so a test knows when to move its clock.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// One connection, one screen and one window for the whole process. main sets them before it enters
// a mode, and the helpers use them unchecked, so none of them may run earlier.
xcb_connection_t* c;
xcb_screen_t* screen;
xcb_window_t win;

// Asks the server in a full round trip. The 0 is only_if_exists, so a name that is new to the
// server gets an atom too. Without a reply the result is 0, the same value as XCB_NONE.
xcb_atom_t atom(const std::string& name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

// An atom the server does not know brings an error instead of a reply; r is then null and the name
// comes back empty. The name in the reply has no terminating zero, hence the explicit length.
std::string atomName(xcb_atom_t a) {
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    std::string name = r ? std::string(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r)) : "";
    std::free(r);
    return name;
}

void ready() {
    std::printf("ready\n");
    // Output to a pipe is held back in a block buffer, so without the flush a waiting test would
    // not see the line.
    std::fflush(stdout);
}

// CLOCK_MONOTONIC in nanoseconds: benchmarks compare it with the moment a copy was stored.
long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Gets the server's clock by appending zero bytes to a property of win: even an empty append
// raises a PropertyNotify with a timestamp. This relies on the PropertyChange mask main sets on
// win. Other events that arrive meanwhile are dropped, so call it before events matter to the
// caller.
xcb_timestamp_t serverTime() {
    xcb_atom_t prop = atom("TEST_STAMP");
    xcb_change_property(c, XCB_PROP_MODE_APPEND, win, prop, XCB_ATOM_INTEGER, 8, 0, nullptr);
    xcb_flush(c);
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            std::exit(2);
        // The top bit marks an event that came through SendEvent; masking it off lets both kinds
        // compare equal.
        if ((ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if (p->atom == prop) {
                xcb_timestamp_t t = p->time;
                std::free(ev);
                return t;
            }
        }
        std::free(ev);
    }
}

// Ends a selection request: `property` names where the data lies, XCB_NONE refuses. Write the data
// first, since the requestor may read as soon as this event arrives. The event is only queued
// here; the caller flushes.
void notify(const xcb_selection_request_event_t* req, xcb_atom_t property) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    // Time, selection and target go back unchanged, so the requestor can match the answer to its
    // request.
    n.time = req->time;
    n.requestor = req->requestor;
    n.selection = req->selection;
    n.target = req->target;
    n.property = property;
    // xcb_send_event reads a full 32-byte event, but the notify struct has 24 bytes, so it is
    // copied into a zeroed buffer instead of being passed directly.
    char buf[32] = {};
    std::memcpy(buf, &n, sizeof n);
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, buf);
}

// One format on offer and how a request for it is met: with the data, with a refusal, or with
// nothing but a line on standard output. The normal TARGETS answer lists all three kinds alike.
struct Target {
    enum class Answer { serve, refuse, ignore };
    std::string name;
    std::string data;
    Answer answer = Answer::serve;
};

void reportIgnored(xcb_atom_t target) {
    std::printf("ignored %s\n", atomName(target).c_str());
    std::fflush(stdout);
}

// An INCR transfer under way, found again by requestor window and property together. `offset`
// counts the bytes already sent; an endless transfer uses neither `data` nor `offset`.
struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    std::string data;
    size_t offset = 0;
    bool endless = false;
};

// Takes the clipboard and answers from a single event loop. A SelectionRequest is answered at once
// or opens a Transfer; later PropertyNotify events from the requestor's window push that Transfer
// along. Losing the selection or the connection ends the loop with 0.
int runOwner(const std::vector<Target>& targets, const std::string& mode, size_t incrThreshold) {
    xcb_atom_t clipboard = atom("CLIPBOARD"), targetsAtom = atom("TARGETS"), incr = atom("INCR");
    xcb_timestamp_t t = serverTime();
    xcb_set_selection_owner(c, win, clipboard, t);
    // Read before the flush, so the time does not include sending the queued request or printing.
    const long long owned = monotonicNs();
    xcb_flush(c);
    ready();
    std::printf("owned %lld\n", owned);
    std::fflush(stdout);
    std::vector<Transfer> transfers;
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            return 0;
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(ev);
            return 0;
        }
        if (type == XCB_SELECTION_REQUEST) {
            auto* req = reinterpret_cast<xcb_selection_request_event_t*>(ev);
            // Old-style requestors leave the property empty; by the selection convention the
            // target atom then names the property.
            xcb_atom_t property = req->property ? req->property : req->target;
            // Comes before the TARGETS case, so in this mode not even the list of formats is
            // answered.
            if (mode == "hang") {
                reportIgnored(req->target);
                std::free(ev);
                continue; // never answers
            }
            if (req->target == targetsAtom) {
                if (mode == "bogus-targets") {
                    // Nonsense: atoms that do not exist, in a STRING-typed property.
                    const char junk[] = "not an atom list at all";
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_STRING, 8,
                                        sizeof junk - 1, junk);
                } else if (mode == "bogus-atoms") {
                    // Type and format are right here, unlike the case above; only two of the four
                    // entries are bad, so a reader has to get past them to find UTF8_STRING.
                    std::vector<xcb_atom_t> atoms{targetsAtom, 0x7ffffff0, atom("UTF8_STRING"), 0x7ffffff1};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32,
                                        uint32_t(atoms.size()), atoms.data());
                } else {
                    std::vector<xcb_atom_t> atoms{targetsAtom};
                    for (const Target& tg : targets)
                        atoms.push_back(atom(tg.name));
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32,
                                        uint32_t(atoms.size()), atoms.data());
                }
                notify(req, property);
            } else {
                const std::string name = atomName(req->target);
                const Target* found = nullptr;
                // The loop does not stop at a match, so with a name given twice the later entry is
                // served, though TARGETS lists the name twice.
                for (const Target& tg : targets)
                    if (tg.name == name)
                        found = &tg;
                // The order of the cases matters. An ignored or refused target stays so even in
                // endless mode, and a name that was not offered is refused except in endless mode.
                // Past these checks `found` can be null only in endless mode, which is why the
                // size test on found->data comes second.
                if (found && found->answer == Target::Answer::ignore) {
                    reportIgnored(req->target);
                } else if ((!found && mode != "endless") || (found && found->answer == Target::Answer::refuse)) {
                    notify(req, XCB_NONE);
                } else if (mode == "endless" || found->data.size() > incrThreshold) {
                    // The requestor signals progress by deleting the property, and those events
                    // reach this client only if it selects them on that window. This has to
                    // precede the notify, or the first delete could be missed. Event masks are
                    // kept per client, so the requestor's own selection is untouched.
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &mask);
                    // The number in an INCR property is a lower bound for the size, so a stream
                    // without an end can state a small one.
                    uint32_t size = found ? uint32_t(found->data.size()) : 1024;
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, incr, 32, 1, &size);
                    Transfer tr{req->requestor,   property, req->target, found ? found->data : std::string(), 0,
                                mode == "endless"};
                    // No data goes out yet: the first chunk follows when the requestor deletes the
                    // INCR property.
                    transfers.push_back(tr);
                    notify(req, property);
                } else {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, req->target, 8,
                                        uint32_t(found->data.size()), found->data.data());
                    notify(req, property);
                }
            }
            xcb_flush(c);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            // A delete means the requestor has taken what was there and wants the next chunk.
            // Writing a chunk raises a PropertyNotify as well, with the new-value state, and that
            // one must not trigger another write.
            if (p->state == XCB_PROPERTY_DELETE) {
                for (size_t i = 0; i < transfers.size(); ++i) {
                    Transfer& tr = transfers[i];
                    if (tr.requestor != p->window || tr.property != p->atom)
                        continue;
                    if (tr.endless) {
                        // Built once and written again after each delete. No empty chunk ever
                        // follows, so the requestor never sees the end.
                        static const std::string chunk(65536, 'e');
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, tr.requestor, tr.property, tr.type, 8,
                                            uint32_t(chunk.size()), chunk.data());
                    } else {
                        // The threshold doubles as the chunk size. With 65536 and 100000 bytes of
                        // data, the deletes bring 65536, then 34464, then 0 bytes.
                        const size_t n = std::min<size_t>(incrThreshold, tr.data.size() - tr.offset);
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, tr.requestor, tr.property, tr.type, 8,
                                            uint32_t(n), tr.data.data() + tr.offset);
                        tr.offset += n;
                        // The zero-length write above is what tells the requestor that the data is
                        // complete, so the entry goes only after it. Erasing leaves `tr` dangling;
                        // the break that follows keeps it from being used.
                        if (n == 0)
                            transfers.erase(transfers.begin() + long(i));
                    }
                    break;
                }
                xcb_flush(c);
            }
        }
        std::free(ev);
    }
}

// Takes the clipboard `count` times in a row, each time with a new window offering "PREFIX N" as UTF8_STRING, and
// keeps serving every window's text (a request that reached a window while it owned the clipboard is answered after
// it lost it too). With `waitForFetch` the next copy comes only once someone has fetched the text of this one, so
// each is offered until it is read; else with `rate` above 0 the copies come that many per second; else as fast as
// the server takes them. Prints "wrote N NS" (CLOCK_MONOTONIC) on taking the clipboard for copy N, and ends when the
// last window loses it.
int runBurst(const std::string& prefix, int count, bool waitForFetch, double rate) {
    const xcb_atom_t clipboard = atom("CLIPBOARD"), targetsAtom = atom("TARGETS"), utf8 = atom("UTF8_STRING");
    // Entries are not removed when a window loses the clipboard, because late requests still look
    // up their text here.
    std::map<xcb_window_t, std::string> texts;
    xcb_window_t last = 0;
    // Answers one request and flushes. The result is true only when the text itself was handed
    // over, not for TARGETS or a refusal; the wait for a fetch depends on that difference.
    auto serve = [&](const xcb_selection_request_event_t* req) {
        const xcb_atom_t property = req->property ? req->property : req->target;
        // Looked up by the window the request was addressed to, not by the newest one, so a late
        // reader gets the copy it asked for.
        const auto it = texts.find(req->owner);
        if (it == texts.end()) {
            notify(req, XCB_NONE);
        } else if (req->target == targetsAtom) {
            const xcb_atom_t atoms[] = {targetsAtom, utf8};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32, 2, atoms);
            notify(req, property);
        } else if (req->target == utf8) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, utf8, 8,
                                uint32_t(it->second.size()), it->second.data());
            notify(req, property);
        } else {
            notify(req, XCB_NONE);
        }
        xcb_flush(c);
        return it != texts.end() && req->target == utf8;
    };
    // Serves requests until `deadline` (CLOCK_MONOTONIC ns) has passed.
    auto serveUntil = [&](long long deadline) {
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        // The wait is the remaining time in whole milliseconds plus one: 2.5 ms left gives 3, and
        // 0.2 ms left gives 1 rather than a busy loop on 0. It may thus end slightly past the
        // deadline.
        for (long long now = monotonicNs(); now < deadline; now = monotonicNs()) {
            // Empties xcb's queue before sleeping: events already read from the socket no longer
            // make the descriptor readable, so poll would not wake for them.
            while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
                if ((ev->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    serve(reinterpret_cast<xcb_selection_request_event_t*>(ev));
                std::free(ev);
            }
            ::poll(&fd, 1, int(std::max(0LL, (deadline - now) / 1000000) + 1));
        }
    };
    ready();
    const long long start = monotonicNs();
    for (int i = 1; i <= count; ++i) {
        // Each deadline counts from the common start, so a late copy does not shift the ones after
        // it. At a rate of 50 the copies are due at 0, 20 and 40 ms. A copy whose time has passed
        // goes out at once.
        if (rate > 0 && !waitForFetch)
            serveUntil(start + (long long)((i - 1) * 1e9 / rate));
        last = xcb_generate_id(c);
        // The window is never mapped; it exists to own the selection, and a fresh id for each copy
        // tells the requests for different copies apart.
        xcb_create_window(c, 0, last, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
        texts[last] = prefix + " " + std::to_string(i);
        // Unlike serverTime, the current-time constant needs no round trip, which would slow the
        // burst.
        xcb_set_selection_owner(c, last, clipboard, XCB_CURRENT_TIME);
        const long long wrote = monotonicNs();
        xcb_flush(c);
        std::printf("wrote %d %lld\n", i, wrote);
        std::fflush(stdout);
        // Skipped altogether without `waitForFetch`. Otherwise a TARGETS request, or a fetch from
        // an older window, is answered but does not let the next copy start.
        for (bool fetched = !waitForFetch; !fetched;) {
            xcb_generic_event_t* ev = xcb_wait_for_event(c);
            if (!ev)
                return 2;
            if ((ev->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                auto* req = reinterpret_cast<xcb_selection_request_event_t*>(ev);
                fetched = serve(req) && req->owner == last;
            }
            std::free(ev);
        }
    }
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            return 0;
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST)
            serve(reinterpret_cast<xcb_selection_request_event_t*>(ev));
        // Worked out before the event is freed. A clear that names an earlier window does not
        // count, as the newest window still holds the clipboard.
        const bool lost =
            type == XCB_SELECTION_CLEAR && reinterpret_cast<xcb_selection_clear_event_t*>(ev)->owner == last;
        std::free(ev);
        if (lost)
            return 0;
    }
}

// Waits for the SelectionNotify of one conversion on `win` and returns the property's bytes (small payloads only).
bool convert(xcb_atom_t selection, xcb_atom_t target, std::string& out) {
    // The same property serves each conversion in turn, which works because a caller waits for one
    // to finish before it starts the next.
    xcb_atom_t prop = atom("TEST_MANAGER_PROP");
    xcb_convert_selection(c, win, selection, target, prop, XCB_CURRENT_TIME);
    xcb_flush(c);
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            return false;
        if ((ev->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
            const bool ok = n->property != XCB_NONE;
            std::free(ev);
            if (!ok)
                return false;
            // The 1 deletes the property once it is read, leaving it clear for the next
            // conversion. The length is in 4-byte units, so the limit is 4 MiB.
            xcb_get_property_reply_t* r = xcb_get_property_reply(
                c, xcb_get_property(c, 1, win, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
            if (!r)
                return false;
            out.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            std::free(r);
            return true;
        }
        std::free(ev);
    }
}

// Plays the clipboard manager. For SAVE_TARGETS it reads the wanted atoms from the requestor's
// property, converts the clipboard to each, and prints what it got. The notify comes last, because
// it tells the requestor that saving is over and it may quit; until then it must stay to serve the
// conversions.
int runManager() {
    xcb_atom_t manager = atom("CLIPBOARD_MANAGER"), save = atom("SAVE_TARGETS"), clipboard = atom("CLIPBOARD");
    xcb_set_selection_owner(c, win, manager, serverTime());
    xcb_flush(c);
    ready();
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            return 0;
        if ((ev->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            xcb_selection_request_event_t req = *reinterpret_cast<xcb_selection_request_event_t*>(ev);
            if (req.target == save) {
                std::vector<xcb_atom_t> wanted;
                xcb_get_property_reply_t* r = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, req.requestor, req.property, XCB_ATOM_ATOM, 0, 1024), nullptr);
                // Without a reply the list stays empty; nothing is saved, but the requestor still
                // gets its answer and does not wait in vain.
                if (r) {
                    auto* a = static_cast<xcb_atom_t*>(xcb_get_property_value(r));
                    // The value length is in bytes and an atom takes four: 12 bytes are 3 atoms.
                    wanted.assign(a, a + xcb_get_property_value_length(r) / 4);
                    std::free(r);
                }
                for (xcb_atom_t target : wanted) {
                    std::string data;
                    // A target the owner refuses prints no line, and the rest are still tried.
                    if (convert(clipboard, target, data))
                        std::printf("saved %s=%s\n", atomName(target).c_str(), data.c_str());
                }
                std::fflush(stdout);
                notify(&req, req.property);
                xcb_flush(c);
            } else {
                // Everything else is refused, TARGETS included.
                notify(&req, XCB_NONE);
                xcb_flush(c);
            }
        }
        std::free(ev);
    }
}

// Asks the clipboard owner for several targets in one MULTIPLE request and prints what each gave.
int runReadMultiple(const std::vector<std::string>& names) {
    xcb_atom_t multiple = atom("MULTIPLE"), clipboard = atom("CLIPBOARD"), pairsProp = atom("TEST_MULTIPLE");
    std::vector<xcb_atom_t> pairs;
    for (size_t i = 0; i < names.size(); ++i) {
        // Target and destination alternate: for the names A and B the list is A, TEST_PART_0, B,
        // TEST_PART_1. A separate property for each part keeps the answers from overwriting one
        // another.
        pairs.push_back(atom(names[i]));
        pairs.push_back(atom("TEST_PART_" + std::to_string(i)));
    }
    // The pair list has to be in place before the conversion is requested, since the owner reads
    // it from this property.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, pairsProp, atom("ATOM_PAIR"), 32, uint32_t(pairs.size()),
                        pairs.data());
    xcb_convert_selection(c, win, clipboard, multiple, pairsProp, XCB_CURRENT_TIME);
    xcb_flush(c);
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            return 2;
        // win also receives PropertyNotify events, for the write above and for the owner's writes;
        // they are skipped.
        if ((ev->response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
            std::free(ev);
            continue;
        }
        // No property here means that the owner turned down MULTIPLE as a whole; single failures
        // show up in the pair list instead.
        const bool ok = reinterpret_cast<xcb_selection_notify_event_t*>(ev)->property != XCB_NONE;
        std::free(ev);
        if (!ok) {
            std::printf("refused\n");
            return 1;
        }
        break;
    }
    // The list is read back because the owner marks in it which conversions failed.
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, win, pairsProp, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::vector<xcb_atom_t> back(static_cast<xcb_atom_t*>(xcb_get_property_value(r)),
                                 static_cast<xcb_atom_t*>(xcb_get_property_value(r)) +
                                     xcb_get_property_value_length(r) / 4);
    std::free(r);
    // The bound drops an odd atom at the end that has no partner.
    for (size_t i = 0; i + 1 < back.size(); i += 2) {
        // The owner puts XCB_NONE in place of the destination property when it could not convert
        // that target.
        if (back[i + 1] == XCB_NONE) {
            std::printf("%s=<refused>\n", atomName(back[i]).c_str());
            continue;
        }
        xcb_get_property_reply_t* part = xcb_get_property_reply(
            c, xcb_get_property(c, 0, win, back[i + 1], XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
        std::string data(static_cast<const char*>(xcb_get_property_value(part)), xcb_get_property_value_length(part));
        std::printf("%s=%s\n", atomName(back[i]).c_str(), data.c_str());
        std::free(part);
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

// Asks for a target and, when the owner starts INCR, never takes a chunk: a requestor that stalls.
int runStallRead(const std::string& target) {
    // The property named here is never read or deleted, and that delete is just what an INCR owner
    // waits for before its first chunk.
    xcb_convert_selection(c, win, atom("CLIPBOARD"), atom(target), atom("TEST_STALL"), XCB_CURRENT_TIME);
    xcb_flush(c);
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            return 2;
        // A refusal counts too: "ready" says that the owner has answered, not that it agreed.
        const bool notified = (ev->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
        std::free(ev);
        if (notified)
            break;
    }
    ready();
    // Keeps the window alive, so the owner sees a requestor that is silent rather than gone.
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            return 0;
        std::free(ev);
    }
}

int runWindow(const std::string& instance, const std::string& cls) {
    // WM_CLASS holds two strings, each with its own terminating zero. "a" and "B" give four bytes,
    // and size() counts the zeros inside, which a C string would lose.
    std::string wmClass = instance + '\0' + cls + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(wmClass.size()),
                        wmClass.data());
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const std::string title = "vimo test window " + cls;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                        title.data());
    // Mapped after the properties are set, so a window manager finds them when the window appears.
    xcb_map_window(c, win);
    xcb_flush(c);
    // The ready line carries the window id in decimal here, unlike the bare word of the other
    // modes.
    std::printf("ready %u\n", win);
    std::fflush(stdout);
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            return 0;
        std::free(ev);
    }
}

} // namespace

// Connects, creates the shared window and passes control to the function for the first argument. A
// word that matches none of the checks ends up in runOwner, which compares it with its own special
// modes and otherwise acts as a plain owner. The mode's result is the exit status.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s own|hang|endless|bogus-targets|bogus-atoms|manager|window|burst ...\n",
                     argv[0]);
        return 2;
    }
    c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(c))
        return 2;
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    win = xcb_generate_id(c);
    // serverTime would wait forever without this mask.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    const std::string mode = argv[1];
    if (mode == "window")
        return runWindow(argc > 2 ? argv[2] : "vimo-test", argc > 3 ? argv[3] : "VimoTest");
    if (mode == "manager")
        return runManager();
    if (mode == "stall-read")
        return runStallRead(argc > 2 ? argv[2] : "UTF8_STRING");
    if (mode == "read-multiple")
        return runReadMultiple(std::vector<std::string>(argv + 2, argv + argc));
    if (mode == "burst") { // burst PREFIX COUNT [wait|RATE]
        // A pace that is absent, or that atof cannot read as a number, gives rate 0, which means
        // no pacing.
        const std::string pace = argc > 4 ? argv[4] : "";
        return runBurst(argc > 2 ? argv[2] : "copy", argc > 3 ? std::atoi(argv[3]) : 20, pace == "wait",
                        pace.empty() || pace == "wait" ? 0.0 : std::atof(pace.c_str()));
    }

    // Owner modes: -t NAME=TEXT, -x NAME=HEX, -f NAME=PATH (the file's bytes), -z NAME (zero length), -n NAME=BYTES
    // (that many bytes), -i BYTES (INCR above), -r NAME (listed, every request refused), -h NAME (listed, never
    // answered). After "ready" an owner prints "owned NS", the CLOCK_MONOTONIC time it took the clipboard.
    std::vector<Target> targets;
    // Data of exactly this size still goes in one property; one byte more starts INCR.
    size_t incrThreshold = 65536;
    // Arguments are taken in pairs, so a last flag without a value is dropped, and an unknown flag
    // is skipped together with its value.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        // Only the first '=' separates, so "A=b=c" offers b=c under the name A.
        const size_t eq = value.find('=');
        if (flag == "-t" && eq != std::string::npos)
            targets.push_back({value.substr(0, eq), value.substr(eq + 1)});
        else if (flag == "-x" && eq != std::string::npos) { // hex bytes, for data that is not UTF-8
            std::string data;
            const std::string hex = value.substr(eq + 1);
            // Two digits make a byte, so "ff41" gives 0xff and 'A'; a single digit left at the end
            // is not used.
            for (size_t k = 0; k + 1 < hex.size(); k += 2)
                data += char(std::stoi(hex.substr(k, 2), nullptr, 16));
            targets.push_back({value.substr(0, eq), data});
        } else if (flag == "-f" && eq != std::string::npos) {
            std::ifstream file(value.substr(eq + 1), std::ios::binary);
            targets.push_back({value.substr(0, eq), std::string(std::istreambuf_iterator<char>(file), {})});
        } else if (flag == "-z")
            targets.push_back({value, std::string()});
        else if (flag == "-n" && eq != std::string::npos) {
            std::string data(std::stoul(value.substr(eq + 1)), '\0');
            // A repeating alphabet instead of one letter, so a lost or swapped chunk can show up
            // in a comparison.
            for (size_t k = 0; k < data.size(); ++k)
                data[k] = char('a' + k % 26);
            targets.push_back({value.substr(0, eq), data});
        } else if (flag == "-i")
            incrThreshold = std::stoul(value);
        else if (flag == "-r")
            targets.push_back({value, std::string(), Target::Answer::refuse});
        else if (flag == "-h")
            targets.push_back({value, std::string(), Target::Answer::ignore});
    }
    return runOwner(targets, mode, incrThreshold);
}
