/*
 * Pins down the text by which a second start hands its arguments to the running instance. A
 * message is a version header, one line for each argument or value, and an empty line that ends
 * it; decoding calls the bytes complete, incomplete or refused. The first test sends argument
 * lists through encode() and decode() and checks that LaunchArguments finds the same requests
 * before and after. The other two give decode() handmade bytes, which holds it to its rules apart
 * from what encode() writes.
 */
#include "Models/SettingsSection.h"
#include "Platform/Linux/LaunchMessage.h"
#include "Views/MenuBar/Logic/LaunchArguments.h"

#include <gtest/gtest.h>

using namespace vimo;
using Status = LaunchMessage::Decoded::Status;

namespace {

std::optional<SettingsSection> requestedSection(const QStringList& arguments) {
    const auto raw = LaunchArguments::value(arguments, QStringLiteral("--settings-section"));
    return raw ? settingsSectionFromRawValue(*raw) : std::nullopt;
}

// The body brings its own closing empty line: message("\n") is a complete message without
// arguments, message("") only a header that waits for more.
QByteArray message(const QByteArray& body) {
    return LaunchMessage::header() + body;
}

} // namespace

// What the second start was asked reaches the running instance with the same meaning, whatever else was given.
TEST(LaunchMessage, CarriesTheKnownArgumentsWithTheirMeaning) {
    struct Case {
        QStringList arguments;
        QStringList carried;
    };
    // Flags come out in a fixed order and once each, whatever the order or repeats given. Only the
    // first --settings-section counts: History before Paste carries History, while Nowhere before
    // Paste carries no section at all. Names are matched by exact case, and a flag that follows
    // --settings-section is not taken as its value.
    const Case cases[] = {
        {{"vimo"}, {}},
        {{"vimo", "--open-panel"}, {"--open-panel"}},
        {{"vimo", "--open-settings"}, {"--open-settings"}},
        {{"vimo", "--open-panel", "--open-settings"}, {"--open-settings", "--open-panel"}},
        {{"vimo", "--open-settings", "--settings-section", "Privacy"},
         {"--open-settings", "--settings-section", "Privacy"}},
        {{"vimo", "--open-settings", "--settings-section", "privacy"}, {"--open-settings"}},
        {{"vimo", "--open-settings", "--settings-section"}, {"--open-settings"}},
        {{"vimo", "--open-settings", "--settings-section", "--open-panel"}, {"--open-settings", "--open-panel"}},
        {{"vimo", "--settings-section", "History", "--settings-section", "Paste"}, {"--settings-section", "History"}},
        {{"vimo", "--settings-section", "Nowhere", "--settings-section", "Paste"}, {}},
        {{"vimo", "--open-panel", "--open-panel", "--open-settings=1", "--Open-Panel", "--delete-history", "a\nb"},
         {"--open-panel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const QByteArray wire = LaunchMessage::encode(c.arguments);
        EXPECT_LE(wire.size(), LaunchMessage::kMaxBytes);
        const LaunchMessage::Decoded decoded = LaunchMessage::decode(wire);
        ASSERT_EQ(decoded.status, Status::complete);
        EXPECT_EQ(decoded.arguments, c.carried);
        // encode() already leaves out what it does not know, so the decoder must find nothing to
        // skip.
        EXPECT_EQ(decoded.ignored, 0);
        EXPECT_EQ(LaunchArguments::opensSettings(decoded.arguments), LaunchArguments::opensSettings(c.arguments));
        EXPECT_EQ(LaunchArguments::opensPanel(decoded.arguments), LaunchArguments::opensPanel(c.arguments));
        EXPECT_EQ(requestedSection(decoded.arguments), requestedSection(c.arguments));
    }
    // The exact bytes are fixed here because a round trip alone would still pass if both
    // directions changed together.
    EXPECT_EQ(LaunchMessage::encode({"vimo", "--open-panel"}), QByteArray("vimo-launch 1\n--open-panel\n\n"));
}

TEST(LaunchMessage, WaitsForTheEndAndRefusesWhatCannotBeAMessage) {
    // The measured text holds everything but the filler, including the line end after it and the
    // closing empty line. With a 14-byte header and 15 bytes of body, the filler is kMaxBytes -
    // 29.
    const qsizetype filler = LaunchMessage::kMaxBytes - message("--open-panel\n\n\n").size();
    const QByteArray atTheCap = message("--open-panel\n" + QByteArray(filler, 'x') + "\n\n");
    ASSERT_EQ(atTheCap.size(), LaunchMessage::kMaxBytes);

    // Incomplete means that the reader should wait for more, refused that waiting is pointless.
    // The version is judged when its line ends, so "vimo-launch 10" still waits while "vimo-launch
    // 2" with its line end is refused.
    struct Case {
        const char* name;
        QByteArray bytes;
        Status status;
    };
    // Texts with a zero byte are built with an explicit size, since a plain C string would stop at
    // the zero. The bytes ed a0 80 would encode U+D800, which UTF-8 forbids. The short lines
    // double to twice the cap, so keeping each line short does not get round it.
    const Case cases[] = {
        {"nothing yet", "", Status::incomplete},
        {"half a header", "vimo-la", Status::incomplete},
        {"a header", message(""), Status::incomplete},
        {"no closing line yet", message("--open-panel\n"), Status::incomplete},
        {"half a line", message("--open-pa"), Status::incomplete},
        {"at the cap", atTheCap, Status::complete},
        {"one byte over the cap", atTheCap + "\n", Status::refused},
        {"no end within the cap", message(QByteArray(LaunchMessage::kMaxBytes, 'a')), Status::refused},
        {"many short lines", message(QByteArray(LaunchMessage::kMaxBytes, '\n').replace("\n", "x\n")), Status::refused},
        {"another protocol", "GET / HTTP/1.1\r\n\r\n", Status::refused},
        {"another version", "vimo-launch 2\n--open-panel\n\n", Status::refused},
        {"a longer version still arriving", "vimo-launch 10", Status::incomplete},
        {"no version", "vimo-launch\n\n", Status::refused},
        {"a zero byte", QByteArray("\0", 1), Status::refused},
        {"a control character", message("--open\x01panel\n\n"), Status::refused},
        {"a carriage return", message("--open-panel\r\n\n"), Status::refused},
        {"a zero byte in a line", message(QByteArray("--open-panel\0x\n\n", sizeof "--open-panel\0x\n\n" - 1)),
         Status::refused},
        {"invalid UTF-8", message("--open-panel\n\xff\xfe\n\n"), Status::refused},
        {"a surrogate in UTF-8", message("\xed\xa0\x80\n\n"), Status::refused},
        {"bytes after the end", message("--open-panel\n\nmore"), Status::refused},
        {"a second message after the end", message("\n") + message("\n"), Status::refused},
    };
    for (const Case& c : cases) {
        const LaunchMessage::Decoded decoded = LaunchMessage::decode(c.bytes);
        EXPECT_EQ(decoded.status, c.status) << c.name;
        // Nothing may be handed out early: "--open-panel" with its line end is a whole known line,
        // yet without the closing empty line no argument is reported.
        if (decoded.status != Status::complete) {
            EXPECT_TRUE(decoded.arguments.isEmpty()) << c.name;
        }
        EXPECT_EQ(decoded.status == Status::refused, !decoded.reason.isEmpty()) << c.name;
    }
}

TEST(LaunchMessage, UnknownLinesAreCountedAndNeverCarried) {
    const LaunchMessage::Decoded decoded = LaunchMessage::decode(
        message("--open-panel\nrm -rf ~\n--settings-section\nNowhere\n--open-settings\n--settings-section\nAbout\n"
                "--OPEN-PANEL\n\xc3\xa9t\xc3\xa9\n\n"));
    ASSERT_EQ(decoded.status, Status::complete);
    // A bad section does not block a later good one here: Nowhere is skipped and About is carried.
    EXPECT_EQ(decoded.arguments, (QStringList{"--open-panel", "--open-settings", "--settings-section", "About"}));
    // The five are "rm -rf ~", the first --settings-section, its value Nowhere, the upper-case
    // flag and the accented word. Unknown lines are skipped without refusing the message.
    EXPECT_EQ(decoded.ignored, 5);
}
