/*
 * Covers two separate readings of colour text, run with German as the default locale.
 * ColorText::hex decides whether copied text is a colour at all and gives it as upper-case
 * #RRGGBB, or nothing. colorFromHexString turns a hex string into a QColor and answers black for
 * what it cannot read, so it is far more lenient.
 */
#include "GermanDefaultLocale.h"
#include "Views/Panel/Logic/ColorText.h"

using namespace vimo;

namespace {
class ColorTextTest : public GermanDefaultLocale {};
} // namespace

TEST_F(ColorTextTest, HexFromColourText) {
    // Short hex doubles each digit, so #a1f gives AA, 11, FF. In the rgb form, pieces between
    // commas that are not integers are passed over and exactly three must remain: "10, 20, 30,
    // 0.5" leaves three, "1, 2, 3, 4" leaves four and fails. An integer outside 0 to 255 rejects
    // the whole text.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"#abc", "#AABBCC"},
        {"#a1f", "#AA11FF"},
        {"  #00ff7F \n", "#00FF7F"},
        {"#ABCDEF", "#ABCDEF"},
        {"#abcd", std::nullopt},
        {"#abcde", std::nullopt},
        {"#abcdef0", std::nullopt},
        {"#xyz", std::nullopt},
        {"#", std::nullopt},
        {"##abc", std::nullopt},
        {"abc", std::nullopt},
        {"# abc", std::nullopt},
        {QString::fromUtf8("#\xEF\xBC\xA1\xEF\xBC\xA1\xEF\xBC\xA1"), std::nullopt}, // fullwidth A is no hex digit
        {"rgb(255, 128, 0)", "#FF8000"},
        {"RGB(1,2,3)", "#010203"},
        {" rgb( 0 ,\t0 , 0 ) ", "#000000"},
        {"rgb(10, 20, 30, 0.5)", "#0A141E"},
        {"rgb(+1, 2, 3)", "#010203"},
        {"rgb(1,,2,3)", "#010203"},
        {"rgb(1, , 2, 3)", "#010203"},
        {"rgb(256, 0, 0)", std::nullopt},
        {"rgb(-1, 0, 0)", std::nullopt},
        {"rgb(1, 2)", std::nullopt},
        {"rgb(1, 2, 3, 4)", std::nullopt},
        {"rgb(1 2 3)", std::nullopt},
        {"rgb(99999999999999999999, 1, 2, 3)", "#010203"}, // too large for an integer: passed over
        {"rgb()", std::nullopt},
        {"rgb(1, 2, 3", std::nullopt},
        {"rgba(1, 2, 3, 1)", std::nullopt},
        {"hsl(0, 0%, 0%)", std::nullopt},
        {"red", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, hex] : cases)
        EXPECT_EQ(ColorText::hex(text), hex) << text.toStdString();
}

TEST_F(ColorTextTest, ColourFromHexString) {
    const QColor orange = QColor::fromRgb(0xFF, 0x80, 0x00);
    // The digits are read as one number and its low 24 bits are the colour: 0x12FF8000 leaves
    // FF8000. 0x123456789 needs 33 bits and falls back to black.
    const QList<std::pair<QString, QColor>> cases{
        {"#FF8000", orange},
        {"FF8000", orange},
        {"##FF8000", orange},
        {"ff8000", orange},
        {"#0A141E", QColor::fromRgb(10, 20, 30)},
        {"#12FF8000", orange},                    // bits above the 24 colour bits are ignored
        {"#000000000FF8000", orange},             // leading zeros do not overflow
        {"#123456789", Qt::black},                // more than 32 bits
        {"#abc", QColor::fromRgb(0, 0x0A, 0xBC)}, // read as the number 0xABC, not expanded
        {"orange", Qt::black},
        {"#FF 8000", Qt::black},
        {"", Qt::black},
        {"#", Qt::black},
    };
    for (const auto& [text, colour] : cases) {
        SCOPED_TRACE(text.toStdString());
        const QColor c = colorFromHexString(text);
        // The colour is compared as 8-bit channels; opacity and colour model are checked
        // separately, for the black fallback too.
        EXPECT_EQ(c.rgba(), colour.rgba());
        EXPECT_EQ(c.alpha(), 255);
        EXPECT_EQ(c.spec(), QColor::Rgb);
    }
}
