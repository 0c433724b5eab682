// The command-line switches the program honours at start.
#include "Views/MenuBar/Logic/LaunchArguments.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace vimo {
namespace {

// A switch counts only when a whole argument equals it, including case and spaces, so
// "--open-settings=1" and "--open-panel " with its trailing space are both ignored.
TEST(LaunchArguments, SwitchesMatchWholeAndExactly) {
    struct Case {
        QStringList arguments;
        bool settings;
        bool panel;
    };
    const QString vimo = QStringLiteral("/usr/bin/vimo");
    // The two switches are independent and may both be on. In the last row the switch stands where
    // the program's name normally does and still counts, so no position is skipped.
    const Case cases[] = {
        {{vimo}, false, false},
        {{vimo, "--open-settings"}, true, false},
        {{vimo, "--open-panel"}, false, true},
        {{vimo, "--open-panel", "--open-settings"}, true, true},
        {{vimo, "--open-settings=1"}, false, false},
        {{vimo, "--Open-Panel", "--OPEN-SETTINGS"}, false, false},
        {{vimo, "--open-panel "}, false, false},
        {{vimo, "-open-panel", "open-settings"}, false, false},
        {{"--open-panel"}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaunchArguments::opensSettings(c.arguments), c.settings) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(LaunchArguments::opensPanel(c.arguments), c.panel) << c.arguments.join(' ').toStdString();
    }
}

TEST(LaunchArguments, ValueAfterTheFirstOccurrenceWhateverItIs) {
    struct Case {
        QStringList arguments;
        // No value means the flag is absent or has nothing after it; an empty argument after it is
        // a value.
        std::optional<QString> value;
    };
    const QString vimo = QStringLiteral("/usr/bin/vimo");
    const QString flag = QStringLiteral("--settings-section");
    // The argument after the flag is taken unseen, even if it looks like another switch. In the
    // last row the first flag yields "Paste", and the trailing one without a value does not
    // matter.
    const Case cases[] = {
        {{vimo}, std::nullopt},
        {{vimo, "--settings-section", "Privacy"}, "Privacy"},
        {{vimo, "--settings-section"}, std::nullopt},
        {{vimo, "--settings-section", "Privacy", "--settings-section", "Paste"}, "Privacy"},
        {{vimo, "--settings-section", "--open-settings"}, "--open-settings"},
        {{vimo, "--settings-section", ""}, ""},
        {{vimo, "--settings-section=Privacy"}, std::nullopt},
        {{vimo, "--Settings-Section", "Privacy"}, std::nullopt},
        {{vimo, "Privacy", "--settings-section", "Paste", "--settings-section"}, "Paste"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchArguments::value(c.arguments, flag), c.value) << c.arguments.join(' ').toStdString();
}

// The calls without a list use the running process's arguments, so they need the application
// object that the test program's main creates.
TEST(LaunchArguments, TheProcessValuesAreItsOwnArgumentsWithTheProgramFirst) {
    EXPECT_EQ(LaunchArguments::all(), QCoreApplication::arguments());
    // first() must not be called on an empty list, hence the ASSERT.
    ASSERT_FALSE(LaunchArguments::all().isEmpty());
    EXPECT_EQ(LaunchArguments::all().first(), QCoreApplication::arguments().first());
    EXPECT_EQ(LaunchArguments::opensSettings(), LaunchArguments::opensSettings(QCoreApplication::arguments()));
    EXPECT_EQ(LaunchArguments::opensPanel(), LaunchArguments::opensPanel(QCoreApplication::arguments()));
}

} // namespace
} // namespace vimo
