/*
 * Checks which single banner the panel shows for a given state, and how that state is gathered.
 * Most cases hand PanelBannerResolver::banner() a PanelStatus, the progress of a paste stack if
 * there is one, and a flag for a failed read of the list, then compare the whole banner, or
 * nullopt for none. The last test covers the step before: panelStatusSnapshot() asks the probes
 * and fills the PanelStatus. A default PanelStatus means nothing is wrong, so cases name only what
 * differs.
 */
#include "Fakes/FakeFrontmostApp.h"
#include "Fakes/PasteFakes.h"
#include "Views/Panel/Logic/PanelBannerResolver.h"
#include "Views/Panel/Logic/PanelStatusSnapshot.h"
#include "Views/Panel/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace vimo;

namespace vimo {
// Must sit in the type's own namespace for GoogleTest to find it. It prints just the kind and the
// message, so two banners that differ in tone, symbol or button look alike in a failure.
inline void PrintTo(const PanelBanner& b, std::ostream* os) {
    *os << "banner " << int(b.kind) << " \"" << b.message.toStdString() << "\"";
}
} // namespace vimo

namespace {

using Kind = PanelBanner::Kind;
using Tone = PanelBanner::Tone;

// Starts from the all-clear default and applies `change`, so a case shows only the fields it is
// about.
PanelStatus status(std::function<void(PanelStatus&)> change) {
    PanelStatus s;
    change(s);
    return s;
}

const PanelBanner accessibilityBanner{Kind::accessibility, Tone::warning, QStringLiteral("exclamationmark.triangle"),
                                      QStringLiteral("Vimo can\u2019t paste for you yet. Allow Accessibility to "
                                                     "paste with \u21A9."),
                                      QStringLiteral("Open Settings")};
const PanelBanner privacyBanner{Kind::pasteboardPrivacy, Tone::warning, QStringLiteral("pause"),
                                QStringLiteral("Capture paused. macOS is asking before Vimo reads the clipboard."),
                                QStringLiteral("Allow")};
// The final nullopt means the banner has no button. Full disk and failed read share kind, tone and
// symbol, so the message alone tells them apart.
const PanelBanner diskFullBanner{Kind::storeError, Tone::danger, QStringLiteral("exclamationmark.triangle"),
                                 QStringLiteral("Disk is full. New clips will wait until there\u2019s room."),
                                 std::nullopt};
const PanelBanner readFailedBanner{Kind::storeError, Tone::danger, QStringLiteral("exclamationmark.triangle"),
                                   QStringLiteral("Vimo can\u2019t read its history right now."), std::nullopt};

PanelBanner secureBanner(const QString& message) {
    return PanelBanner{Kind::secureInput, Tone::accent, QStringLiteral("shield"), message, std::nullopt};
}

TEST(PanelBannerResolver, TheFirstConditionThatHoldsGivesTheOneBanner) {
    // Raises every condition at once, so the banner that comes out shows which one ranks highest.
    const PanelStatus everythingWrong = status([](PanelStatus& s) {
        s.accessibilityTrusted = false;
        s.pasteboardAccess = PasteboardAccessState::denied;
        s.secureInputActive = true;
        s.secureInputAppName = QStringLiteral("Terminal");
        s.captureStatus = CaptureStatus::pausedStoreError;
    });
    struct Case {
        const char* name;
        PanelStatus status;
        // Set while a paste stack is running. It outranks every problem: with 2 of 5 pasted and
        // all else failing, the stack banner still shows.
        std::optional<PasteStackProgress> stack;
        // A failed read of the panel's list. It is separate from captureStatus, which reports
        // failed writes, and ranks below it.
        bool storeFailed;
        std::optional<PanelBanner> banner;
    } cases[] = {
        {"all clear", PanelStatus{}, std::nullopt, false, std::nullopt},
        {"a stack over every other condition", everythingWrong, PasteStackProgress{2, 5}, true,
         PanelBanner{Kind::stack, Tone::accent, QStringLiteral("square.3.layers.3d"),
                     QStringLiteral("2 of 5. Each \u2318V pastes the next clip."), QStringLiteral("End")}},
        {"Accessibility over clipboard access, secure input and the history", everythingWrong, std::nullopt, true,
         accessibilityBanner},
        {"Accessibility missing with secure input on shows only Accessibility", status([](PanelStatus& s) {
             s.accessibilityTrusted = false;
             s.secureInputActive = true;
         }),
         std::nullopt, false, accessibilityBanner},
        {"clipboard access asked for", status([](PanelStatus& s) { s.pasteboardAccess = PasteboardAccessState::ask; }),
         std::nullopt, false, privacyBanner},
        {"clipboard access denied, over secure input", status([](PanelStatus& s) {
             // Denied and asked-for access lead to the same banner, and both come before secure
             // input.
             s.pasteboardAccess = PasteboardAccessState::denied;
             s.secureInputActive = true;
         }),
         std::nullopt, false, privacyBanner},
        {"secure input in a named application", status([](PanelStatus& s) {
             s.secureInputActive = true;
             s.secureInputAppName = QStringLiteral("Terminal");
             // The failed write here and the failed read passed below are both outranked by secure
             // input.
             s.captureStatus = CaptureStatus::pausedStoreError;
         }),
         std::nullopt, true, secureBanner(QStringLiteral("Paste protection paused. Secure Input is on in Terminal."))},
        {"secure input without a name", status([](PanelStatus& s) { s.secureInputActive = true; }), std::nullopt, false,
         secureBanner(QStringLiteral("Paste protection paused. Secure Input is on."))},
        {"secure input with an empty name", status([](PanelStatus& s) {
             s.secureInputActive = true;
             // The optional holds a value, but an empty one. It must count as no name, or the
             // sentence would end in "on in ." with nothing between.
             s.secureInputAppName = QString();
         }),
         std::nullopt, false, secureBanner(QStringLiteral("Paste protection paused. Secure Input is on."))},
        {"a name alone raises nothing", status([](PanelStatus& s) { s.secureInputAppName = QStringLiteral("X"); }),
         std::nullopt, false, std::nullopt},
        // A failed write is the disk; a failed read of the panel's own list is not.
        {"capture paused after a failed write",
         status([](PanelStatus& s) { s.captureStatus = CaptureStatus::pausedStoreError; }), std::nullopt, false,
         diskFullBanner},
        {"a failed write and a failed read",
         status([](PanelStatus& s) { s.captureStatus = CaptureStatus::pausedStoreError; }), std::nullopt, true,
         diskFullBanner},
        {"the panel's fetch failed", PanelStatus{}, std::nullopt, true, readFailedBanner},
        {"capture paused by the user", status([](PanelStatus& s) { s.captureStatus = CaptureStatus::pausedUser; }),
         std::nullopt, false, std::nullopt},
    };
    // A mismatch does not stop the loop, so the case name is what points to the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(PanelBannerResolver::banner(c.status, c.stack, c.storeFailed), c.banner) << c.name;
}

// A total above a thousand must appear as 1500, without the group separator a locale might add.
TEST(PanelBannerResolver, TheStackBannerCountsInPlainNumbers) {
    const auto banner = PanelBannerResolver::banner(PanelStatus{}, PasteStackProgress{12, 1500}, false);
    // Reading through an empty optional is undefined, so the test stops here if no banner came
    // back.
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->message, QStringLiteral("12 of 1500. Each \u2318V pastes the next clip."));
}

TEST(PanelStatusSnapshot, ReadsEachProbeAsItIsNow) {
    // One set of fakes serves all cases. Since each round changes them in place, a snapshot that
    // kept an earlier answer would fail in the next round.
    test::Trust trust;
    test::SecureInput secure;
    test::FakeFrontmostApp frontmost;
    struct Case {
        const char* name;
        bool trusted;
        bool secureOn;
        // nullopt means no application is in front. An application with an empty name is a case of
        // its own, and its name must come out as nullopt too.
        std::optional<AppRef> front;
        // Access and capture state are not probed: the caller passes them in, so only these three
        // fakes need setting.
        PasteboardAccessState access;
        CaptureStatus capture;
        PanelStatus expected;
    } cases[] = {
        {"all clear", true, false, std::nullopt, PasteboardAccessState::allowed, CaptureStatus::running, PanelStatus{}},
        {"every probe raised", false, true, AppRef{QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal")},
         PasteboardAccessState::denied, CaptureStatus::pausedStoreError,
         PanelStatus{false, PasteboardAccessState::denied, true, QStringLiteral("Terminal"),
                     CaptureStatus::pausedStoreError}},
        {"the name is filled whether or not secure input is on", true, false,
         AppRef{QStringLiteral("org.example.editor"), QStringLiteral("Editor")}, PasteboardAccessState::allowed,
         CaptureStatus::pausedUser,
         PanelStatus{true, PasteboardAccessState::allowed, false, QStringLiteral("Editor"), CaptureStatus::pausedUser}},
        {"an application without a name gives none", true, true, AppRef{QStringLiteral("org.example.x"), QString()},
         PasteboardAccessState::allowed, CaptureStatus::running,
         PanelStatus{true, PasteboardAccessState::allowed, true, std::nullopt, CaptureStatus::running}},
    };
    for (const Case& c : cases) {
        trust.trusted = c.trusted;
        secure.on = c.secureOn;
        frontmost.front = c.front;
        EXPECT_EQ(panelStatusSnapshot(trust, secure, frontmost, c.access, c.capture), c.expected) << c.name;
    }
}

} // namespace
