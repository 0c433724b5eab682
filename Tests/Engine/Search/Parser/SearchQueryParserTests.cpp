/*
 * Checks how a typed query is divided into free text, an app filter and a kind filter. The table
 * runs parse, which takes recognised tokens out of the text and tidies the whitespace left behind;
 * whatever is not a valid token stays in the text, so no input is an error. The tests after it
 * look at tokens, which reports the same pieces with their place in the input.
 */
#include "Engine/Search/SearchQueryParser.h"

#include <gtest/gtest.h>

using namespace vimo;
using Token = SearchQueryParser::Token;

namespace {

struct ParseCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    QString input;
    QString text;
    // Absent means that no app filter was given; blank names between quotes also end up here as
    // absent, not as an empty string.
    std::optional<QString> app;
    std::optional<ClipKind> kind;
};

// GoogleTest uses this to print the parameter; without it, a failure would show the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
    return os << c.name;
}

class Parse : public ::testing::TestWithParam<ParseCase> {};

// The cases spell accented letters as UTF-8 bytes, so they must be decoded as such.
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

TEST_P(Parse, GivesFreeTextAndFilters) {
    const ParseCase& c = GetParam();
    const SearchQuery query = SearchQueryParser::parse(c.input);
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(query.text.toStdString(), c.text.toStdString());
    EXPECT_EQ(query.app, c.app);
    EXPECT_EQ(query.kind, c.kind);
}

// A token must start a word: "foo@bar" is plain text, and so is "is:image" straight after a
// closing quote. A bare name takes letters with their marks, digits, dots and hyphens and ends at
// anything else, so "@my_app" gives the app "my" and leaves "_app". The first filter of each sort
// wins, but later ones are removed too: "@first @second hello" leaves "hello". Kinds ignore case
// yet must match in full, so "is:images" stays text.
INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    ::testing::Values(
        ParseCase{"AppThenWord", q("@Slack invoice"), q("invoice"), q("Slack"), std::nullopt},
        ParseCase{"QuotedAppKindAndWord", q("@\"Google Chrome\" is:image cat"), q("cat"), q("Google Chrome"),
                  ClipKind::image},
        ParseCase{"QuotedNameTrimmedOfSpacesAndTabs", q("@\" \tGoogle Chrome\t \" x"), q("x"), q("Google Chrome"),
                  std::nullopt},
        ParseCase{"QuotedBlankNameIsNoToken", q("@\"  \" x"), q("@\" \" x"), std::nullopt, std::nullopt},
        ParseCase{"QuotedNameKeepsItsLineBreak", q("@\"a\nb\""), q(""), q("a\nb"), std::nullopt},
        ParseCase{"KindUpperCase", q("is:IMAGE"), q(""), std::nullopt, ClipKind::image},
        ParseCase{"TypePrefixMixedCase", q("TYPE:Link"), q(""), std::nullopt, ClipKind::link},
        ParseCase{"KindPrefix", q("kind:color red"), q("red"), std::nullopt, ClipKind::color},
        ParseCase{"PluralKindIsText", q("is:images"), q("is:images"), std::nullopt, std::nullopt},
        ParseCase{"EmptyKindIsText", q("is:"), q("is:"), std::nullopt, std::nullopt},
        ParseCase{"UnknownPrefixIsText", q("colour:text"), q("colour:text"), std::nullopt, std::nullopt},
        ParseCase{"KindMustStartAWord", q("xis:text"), q("xis:text"), std::nullopt, std::nullopt},
        ParseCase{"AtInsideAWordIsText", q("foo@bar"), q("foo@bar"), std::nullopt, std::nullopt},
        ParseCase{"LoneAtIsText", q("a @ b"), q("a @ b"), std::nullopt, std::nullopt},
        ParseCase{"AtAtTheEndIsText", q("mail @"), q("mail @"), std::nullopt, std::nullopt},
        ParseCase{"UnclosedQuoteIsText", q("@\"Google Chrome"), q("@\"Google Chrome"), std::nullopt, std::nullopt},
        ParseCase{"FirstAppWinsLaterRemoved", q("@first @second hello"), q("hello"), q("first"), std::nullopt},
        ParseCase{"FirstKindWinsLaterRemoved", q("is:text a type:image b"), q("a b"), std::nullopt, ClipKind::text},
        ParseCase{"UnderscoreEndsTheName", q("@my_app"), q("_app"), q("my"), std::nullopt},
        ParseCase{"DotsAndHyphensStayInTheName", q("@v1.2-beta"), q(""), q("v1.2-beta"), std::nullopt},
        ParseCase{"UnicodeLettersAndDigitsInTheName", q("@Caf\xC3\xA9\xD9\xA3 x"), q("x"), q("Caf\xC3\xA9\xD9\xA3"),
                  std::nullopt},
        ParseCase{"CombiningMarkStaysWithItsLetter", q("@Cafe\xCC\x81 x"), q("x"), q("Cafe\xCC\x81"), std::nullopt},
        ParseCase{"SpacesCollapse", q("  two   spaces  "), q("two spaces"), std::nullopt, std::nullopt},
        ParseCase{"TokenBetweenWordsLeavesOneSpace", q("one @app two"), q("one two"), q("app"), std::nullopt},
        ParseCase{"LineBreaksAndTabsAreWhitespace", q("a\n@app\tb\r\nc"), q("a b c"), q("app"), std::nullopt},
        ParseCase{"NoBreakSpaceIsWhitespace", q("a\xC2\xA0is:file"), q("a"), std::nullopt, ClipKind::file},
        ParseCase{"TextAfterTheQuoteIsNotAToken", q("@\"A B\"is:image"), q("is:image"), q("A B"), std::nullopt},
        ParseCase{"AppRunStopsAtColon", q("@is:text"), q(":text"), q("is"), std::nullopt},
        ParseCase{"Empty", q(""), q(""), std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SearchQueryParserTokens, AreInTextOrderWithUtf16Ranges) {
    // "é" as one code point and a flag (two surrogate pairs, one character) before the tokens.
    const QString text = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA @\"Mail App\" caf\xC3\xA9 is:rich @b");
    const QList<Token> tokens = SearchQueryParser::tokens(text);
    // Both app names are listed; keeping only the first is left to parse.
    ASSERT_EQ(tokens.size(), 3);
    // The flag takes four UTF-16 units and the space one, so the token starts at 5; its 11 units
    // end at 16. The range includes the @ and the quotes, the name does not.
    EXPECT_EQ(tokens[0], (Token{Token::App{QStringLiteral("Mail App")}, TextRange{5, 16}}));
    EXPECT_EQ(text.mid(tokens[0].range.lower, tokens[0].range.length()), QStringLiteral("@\"Mail App\""));
    // "café" fills 17 to 20, as its é is a single unit here, and a space follows at 21. Counting
    // UTF-8 bytes or whole characters would shift these offsets.
    EXPECT_EQ(tokens[1], (Token{Token::Type{ClipKind::rich}, TextRange{22, 29}}));
    EXPECT_EQ(tokens[2], (Token{Token::App{QStringLiteral("b")}, TextRange{30, 32}}));
}

// Each unequal pair differs in one thing only, the name, the range or the clip kind, so a
// comparison that ignored any of these would fail here.
TEST(SearchQueryParserTokens, EqualOnlyWithTheSameKindPayloadAndRange) {
    const Token a{Token::App{QStringLiteral("x")}, TextRange{0, 2}};
    EXPECT_EQ(a, (Token{Token::App{QStringLiteral("x")}, TextRange{0, 2}}));
    EXPECT_NE(a, (Token{Token::App{QStringLiteral("y")}, TextRange{0, 2}}));
    EXPECT_NE(a, (Token{Token::App{QStringLiteral("x")}, TextRange{1, 3}}));
    EXPECT_NE((Token{Token::Type{ClipKind::text}, TextRange{0, 2}}),
              (Token{Token::Type{ClipKind::link}, TextRange{0, 2}}));
    EXPECT_TRUE(SearchQueryParser::tokens(QString()).isEmpty());
}
