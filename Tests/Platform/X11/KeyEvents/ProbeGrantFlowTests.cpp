/*
 * Checks when the grant flow requests access and when it calls the callback that opens the
 * settings pane. A fake supplies the trust flag and counts requests, while a lambda counts
 * openings.
 */
#include "Platform/X11/AccessibilityGrantFlow.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

class FakeAccessibility final : public AccessibilityChecking {
public:
    bool trusted = false;
    int requests = 0;
    bool isTrusted() const override { return trusted; }
    void requestAccess() override { ++requests; }
};

TEST(AccessibilityGrantFlow, AsksOnceThenOpensTheSettingsPane) {
    FakeAccessibility accessibility;
    int opened = 0;
    AccessibilityGrantFlow flow(accessibility, [&] { ++opened; });
    flow.grant();
    EXPECT_EQ(accessibility.requests, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(flow.hasShownSystemPrompt());
    flow.grant();
    // Three calls give one request and two openings. trusted stays false throughout, so the flow
    // has to go by its own memory of having asked.
    flow.grant();
    EXPECT_EQ(accessibility.requests, 1) << "the prompt is shown at most once per run";
    EXPECT_EQ(opened, 2);
}

TEST(AccessibilityGrantFlow, WhenAlreadyTrustedOpensThePaneWithoutPrompting) {
    FakeAccessibility accessibility;
    accessibility.trusted = true;
    int opened = 0;
    AccessibilityGrantFlow flow(accessibility, [&] { ++opened; });
    flow.grant();
    EXPECT_EQ(accessibility.requests, 0);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(flow.hasShownSystemPrompt());
}

} // namespace
} // namespace vimo
