/*
 * Checks how the resolver picks the keycode to press for a paste, using a hand-written layout
 * instead of a live keyboard. Each test gives a FakeLayout a key table and usually a source name,
 * hands it to a VKeyCodeResolver by reference and, in the caching tests, changes it between calls
 * to keyCode(). The fake counts its lookups, so an unchanged count proves that the answer came
 * from the resolver's cache. That cache has to follow the source name, not the key table.
 */
#include "Platform/X11/KeyboardLayout.h"

#include <QHash>
#include <gtest/gtest.h>

namespace vimo {
namespace {

// A layout the test writes: a source name and what each key types.
class FakeLayout final : public KeyboardLayoutReading {
public:
    std::optional<QString> source;
    QHash<quint16, QString> keys;
    // Mutable because character() is const in the interface yet has to count its calls.
    mutable int characterCalls = 0;

    std::optional<QString> inputSourceID() const override { return source; }
    std::optional<QString> character(quint16 keyCode) const override {
        ++characterCalls;
        const auto it = keys.find(keyCode);
        return it == keys.end() ? std::nullopt : std::optional<QString>(*it);
    }
};

TEST(VKeyCodeResolver, FindsTheFirstKeyTypingVAndFallsBackToTheEvdevV) {
    struct Case {
        const char* name;
        QHash<quint16, QString> keys;
        quint16 expected;
    } cases[] = {
        {"us", {{38, "a"}, {55, "v"}, {56, "b"}}, 55},
        {"dvorak-like: v elsewhere", {{55, "k"}, {60, "v"}}, 60},
        {"upper-case V counts", {{47, "V"}}, 47},
        {"two keys type v: the lower code wins", {{70, "v"}, {30, "v"}}, 30},
        {"no v at all", {{38, "a"}}, VKeyCodeResolver::kFallbackKeyCode},
        {"no layout data", {}, VKeyCodeResolver::kFallbackKeyCode},
    };
    for (const Case& c : cases) {
        FakeLayout layout;
        layout.source = QStringLiteral("x");
        layout.keys = c.keys;
        VKeyCodeResolver resolver(layout);
        EXPECT_EQ(resolver.keyCode(), c.expected) << c.name;
    }
}

TEST(VKeyCodeResolver, ResolvesOncePerSourceAndAgainAfterEverySwitch) {
    FakeLayout layout;
    layout.source = QStringLiteral("us");
    layout.keys = {{55, "v"}};
    VKeyCodeResolver resolver(layout);
    EXPECT_EQ(resolver.keyCode(), 55);
    const int afterFirst = layout.characterCalls;
    EXPECT_EQ(resolver.keyCode(), 55);
    EXPECT_EQ(layout.characterCalls, afterFirst) << "a second paste on the same layout reads no keys";

    layout.source = QStringLiteral("dvorak");
    layout.keys = {{60, "v"}};
    // Nothing notifies the resolver of the switch; it has to notice the new source name on this
    // call.
    EXPECT_EQ(resolver.keyCode(), 60);
    layout.source = QStringLiteral("us");
    layout.keys = {{55, "v"}};
    EXPECT_EQ(resolver.keyCode(), 55) << "switching back recomputes";
}

TEST(VKeyCodeResolver, AnAbsentSourceIsCachedLikeAnyOther) {
    FakeLayout layout;
    layout.keys = {{57, "v"}};
    VKeyCodeResolver resolver(layout);
    EXPECT_EQ(resolver.keyCode(), 57);
    const int calls = layout.characterCalls;
    layout.keys = {{58, "v"}};
    // The table now has v on 58, but the source is still nullopt, so the cached 57 stands until
    // the source gets a name.
    EXPECT_EQ(resolver.keyCode(), 57);
    EXPECT_EQ(layout.characterCalls, calls);
    layout.source = QStringLiteral("now named");
    EXPECT_EQ(resolver.keyCode(), 58);
}

} // namespace
} // namespace vimo
