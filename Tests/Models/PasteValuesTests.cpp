/*
 * Pins the text forms of the small value types that settings are built from, so that a changed
 * spelling or a loosened decoder fails here. Separators are decoded from JSON, compared with the
 * factory-made value and encoded back to the same object, while malformed shapes must fail with a
 * message. The enumerations go from raw string to value, and for several also from value to string
 * and back, with near-miss spellings expected to give an empty optional. The tests share no state
 * and can run in any order.
 */
#include "Models/MergeSeparator.h"
#include "Models/PasteFormatting.h"
#include "Models/SettingsEnums.h"
#include "Models/SettingsSection.h"
#include "Models/StackEndBehaviour.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vimo;

namespace {
// Wraps the fragment in an object before parsing, so that bare values such as null or "comma" can
// be read through a JSON document too. A fragment that breaks the syntax yields an undefined value
// and a recorded failure. EXPECT is used because ASSERT needs a function returning void.
QJsonValue value(const char* text) {
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray("{\"v\":") + text + "}");
    EXPECT_TRUE(d.isObject()) << text;
    return d.object().value("v");
}
} // namespace

TEST(MergeSeparatorJson, DecodesTheOneKeyForms) {
    struct Case {
        const char* json;
        MergeSeparator expected;
    } cases[] = {
        {R"({"newLine":{}})", MergeSeparator::newLine()},
        {R"({"blankLine":{}})", MergeSeparator::blankLine()},
        {R"({"space":{}})", MergeSeparator::space()},
        {R"({"comma":{}})", MergeSeparator::comma()},
        {R"({"custom":{"_0":" | "}})", MergeSeparator::custom(" | ")},
        {R"({"custom":{"_0":""}})", MergeSeparator::custom("")},
        {R"({"custom":{"_0":"\u00e9\n"}})", MergeSeparator::custom("\u00e9\n")},
    };
    for (const Case& c : cases) {
        QString error;
        const auto decoded = MergeSeparator::fromJson(value(c.json), &error);
        // Stops before the dereferences below if decoding failed, and prints the decoder's own
        // message.
        ASSERT_TRUE(decoded) << c.json << " " << error.toStdString();
        EXPECT_EQ(*decoded, c.expected) << c.json;
        EXPECT_EQ(decoded->toJson(), value(c.json).toObject()) << c.json; // encodes to the same object
    }
}

TEST(MergeSeparatorJson, RejectsEverythingElse) {
    // No keys and two keys give the same message, since both break the one-key rule.
    const QString wrongCount = "Invalid number of keys found, expected one.";
    struct Case {
        const char* json;
        // Without a text here, the row still requires some non-empty message, but leaves the
        // wording free.
        std::optional<QString> message; // checked when given
    } cases[] = {
        {R"({"space":{}, "comma":{}})", wrongCount},
        {R"({})", wrongCount},
        {R"({"newline":{}})", std::nullopt},
        {R"({"custom":{}})", std::nullopt},
        {R"({"custom":{"_0":5}})", std::nullopt},
        {R"({"custom":" | "})", std::nullopt},
        {R"({"comma":null})", std::nullopt},
        {R"({"comma":[]})", std::nullopt},
        {R"("comma")", std::nullopt},
        {R"(null)", std::nullopt},
        {R"([{"comma":{}}])", std::nullopt},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message left by an earlier row cannot satisfy the
        // check for this one.
        QString error;
        EXPECT_FALSE(MergeSeparator::fromJson(value(c.json), &error)) << c.json;
        EXPECT_FALSE(error.isEmpty()) << c.json;
        if (c.message)
            EXPECT_EQ(error, *c.message) << c.json;
    }
    EXPECT_FALSE(MergeSeparator::fromJson(value(R"({})"))); // no error sink is fine
}

TEST(MergeSeparator, TextsEqualityAndHash) {
    EXPECT_EQ(MergeSeparator::newLine().separatorText(), "\n");
    EXPECT_EQ(MergeSeparator::blankLine().separatorText(), "\n\n");
    EXPECT_EQ(MergeSeparator::space().separatorText(), " ");
    EXPECT_EQ(MergeSeparator::comma().separatorText(), ", ");
    EXPECT_EQ(MergeSeparator::custom("--").separatorText(), "--");
    // These differ in text as well, because the comma case inserts a comma followed by a space.
    EXPECT_NE(MergeSeparator::custom(","), MergeSeparator::comma());
    EXPECT_NE(MergeSeparator::custom(", "), MergeSeparator::comma()); // same text, different case
    EXPECT_NE(MergeSeparator::custom("a"), MergeSeparator::custom("b"));
    EXPECT_EQ(MergeSeparator::custom("a"), MergeSeparator::custom("a"));
    // Equal values must hash alike for use as hash keys. Unequal values are not compared, since
    // collisions are legal.
    EXPECT_EQ(qHash(MergeSeparator::custom("a")), qHash(MergeSeparator::custom("a")));
}

TEST(RawValues, RoundTripExactlyAndCaseSensitively) {
    EXPECT_EQ(pasteFormattingFromRawValue("asCopied"), PasteFormatting::asCopied);
    EXPECT_EQ(pasteFormattingFromRawValue("withoutColours"), PasteFormatting::withoutColours);
    EXPECT_EQ(pasteFormattingFromRawValue("plainText"), PasteFormatting::plainText);
    EXPECT_EQ(pasteFormattingFromRawValue("withoutColors"), std::nullopt);
    EXPECT_EQ(pasteFormattingFromRawValue("PlainText"), std::nullopt);
    EXPECT_EQ(stackEndBehaviourFromRawValue("restoreLastClip"), StackEndBehaviour::restoreLastClip);
    EXPECT_EQ(stackEndBehaviourFromRawValue("keepLastPasted"), StackEndBehaviour::keepLastPasted);
    EXPECT_EQ(stackEndBehaviourFromRawValue(""), std::nullopt);
    // Going through rawValue shows that the two functions are inverses, but would not notice a
    // spelling changed in both, so some literals are checked separately.
    for (auto v : {PanelPosition::cursor, PanelPosition::center, PanelPosition::menuBar})
        EXPECT_EQ(panelPositionFromRawValue(rawValue(v)), v);
    EXPECT_EQ(rawValue(PanelPosition::menuBar), "menuBar");
    EXPECT_EQ(panelPositionFromRawValue("menubar"), std::nullopt);
    for (auto v : {PollingMode::adaptive, PollingMode::fast, PollingMode::relaxed})
        EXPECT_EQ(pollingModeFromRawValue(rawValue(v)), v);
    for (auto v : {ImageShrinkThreshold::never, ImageShrinkThreshold::above4K, ImageShrinkThreshold::above1080p})
        EXPECT_EQ(imageShrinkThresholdFromRawValue(rawValue(v)), v);
    EXPECT_EQ(rawValue(ImageShrinkThreshold::above1080p), "above1080p");
    EXPECT_EQ(imageShrinkThresholdFromRawValue("above4k"), std::nullopt);
}

TEST(SettingsSection, EightSectionsInSidebarOrder) {
    const QStringList expected{"General", "History", "Privacy", "Paste", "Cleanup", "Updates", "Advanced", "About"};
    QStringList raw;
    // Collecting into a list makes the comparison cover order, count and spelling at once.
    for (SettingsSection s : allSettingsSections())
        raw << rawValue(s);
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(settingsSectionFromRawValue("Advanced"), SettingsSection::advanced);
    EXPECT_EQ(settingsSectionFromRawValue("advanced"), std::nullopt);
    EXPECT_EQ(settingsSectionFromRawValue("general"), std::nullopt);
    EXPECT_EQ(settingsSectionFromRawValue(""), std::nullopt);
}
