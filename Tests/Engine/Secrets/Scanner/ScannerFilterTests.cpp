// Entropy, placeholder, word and common-word filters, and the password shape.
#include "Engine/Secrets/PasswordShape.h"
#include "Engine/Secrets/SecretValueFilters.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vimo;

TEST(ScannerFilters, Entropy) {
    EXPECT_DOUBLE_EQ(ShannonEntropy::bitsPerCharacter(u""), 0.0);
    EXPECT_DOUBLE_EQ(ShannonEntropy::bitsPerCharacter(u"aaaaaaa"), 0.0);
    EXPECT_DOUBLE_EQ(ShannonEntropy::bitsPerCharacter(u"abcd"), 2.0);
    EXPECT_NEAR(ShannonEntropy::bitsPerCharacter(u"abcdefghijklmnopqrstuvwxyz"), std::log2(26.0), 1e-12);
    EXPECT_DOUBLE_EQ(ShannonEntropy::bitsPerCharacter(u"aabb"), 1.0);
    // Bytes, not characters: one two-byte letter has two different bytes.
    EXPECT_DOUBLE_EQ(ShannonEntropy::bitsPerCharacter(u"\u00e9"), 1.0);
}

TEST(ScannerFilters, Placeholders) {
    struct Case {
        const char16_t* value;
        bool placeholder;
    } cases[] = {
        {u"${API_KEY}", true},        {u"<your key here>", true}, {u"{{ vault.token }}", true}, {u"{% secret %}", true},
        {u"$(cat key.txt)", true},    {u"%(token)s", true},       {u"ChangeMe123", true},       {u"CHANGEME", true},
        {u"my-example-key", true},    {u"XXXX-1234", true},       {u"YOUR_API_KEY", true},      {u"your-api-key", true},
        {u"a_placeholder_", true},    {u"YOUR_TOKEN", true},      {u"paste_token_here", true},  {u"s3cr3t-Val", false},
        {u"x${not-at-start}", false}, {u"xxx-1234", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecretValueFilters::isPlaceholder(QStringView(c.value)), c.placeholder)
            << QString::fromUtf16(c.value).toStdString();
}

TEST(ScannerFilters, WordLikeAndCommonWords) {
    EXPECT_FALSE(SecretValueFilters::isWordLike(u""));
    EXPECT_FALSE(SecretValueFilters::isWordLike(u"abcdefgh"));
    EXPECT_TRUE(SecretValueFilters::isWordLike(u"abcdefghi"));
    EXPECT_TRUE(SecretValueFilters::isWordLike(u"Xy1configuration"));
    EXPECT_FALSE(SecretValueFilters::isWordLike(u"ABCDEFGHIJKL"));
    EXPECT_FALSE(SecretValueFilters::isWordLike(u"abcd1efghijk"));
    EXPECT_FALSE(SecretValueFilters::isWordLike(u"abcd\u00e9fghijk")); // a non-ASCII letter breaks the run

    EXPECT_EQ(SecretValueFilters::commonWords().size(), 26);
    EXPECT_TRUE(SecretValueFilters::isCommonWord(u"Password"));
    EXPECT_TRUE(SecretValueFilters::isCommonWord(u"string?)"));
    EXPECT_FALSE(SecretValueFilters::isCommonWord(u"(string?)")); // opening brackets are not trimmed
    EXPECT_TRUE(SecretValueFilters::isCommonWord(u"required,"));
    EXPECT_TRUE(SecretValueFilters::isCommonWord(u"value;)"));
    EXPECT_FALSE(SecretValueFilters::isCommonWord(u"values"));
}

TEST(ScannerFilters, LikelyPassword) {
    struct Case {
        const char* text;
        bool password;
    } cases[] = {
        {"Ab1!xyz", false},                                                           // 7 bytes
        {"  Ab1!xyzw  \n", true},                                                     // 8 bytes once trimmed
        {"Ab1!xyzwAb1!xyzwAb1!xyzwAb1!xyzwAb1!xyzwAb1!xyzwAb1!xyzwAb1!xyzw", true},   // 64 bytes
        {"Ab1!xyzwAb1!xyzwAb1!xyzwAb1!xyzwAb1!xyzwAb1!xyzwAb1!xyzwAb1!xyzwA", false}, // 65 bytes
        {"a1B2c3D4e5F6", true},                                                       // 12 bytes, short runs, no symbol
        {"Password1234", false}, // long word and digit group, no symbol
        {"Summer2024Fun", false},
        {"!Abcdef12", false}, // a single symbol as a leading sigil
        {"Abcdef12!", true},
        {"!Abcdef12!", true},
        {"Abc.def12!", false}, // dot before a letter
        {"Abc.123de!", true},  // dot before a digit
        {"John.Doe1@Example.com", false},
        {"Jd1@Example.c0m!", true}, // short runs decide before the dot test
        {"Abcd$1.23X", false},      // shorthand argument
        {"Abcd$1-23X", true},
        {"Abc def12!", false}, // blank inside
        {"\xc3\x84"
         "bcdef12!",
         false},               // non-ASCII
        {"Abc,def12!", false}, // other punctuation
        {"abcdef12!", false},  // no capital
        {"ABCDEF12!", false},  // no lower-case letter
        {"Abcdefgh!", false},  // no digit
        {"A1234567b!", false}, // more digits than half its length
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasswordShape::isLikelyPassword(QString::fromUtf8(c.text)), c.password) << c.text;
    }
    // Digits at exactly half the length pass, one more fails.
    EXPECT_TRUE(PasswordShape::isLikelyPassword(QStringLiteral("Ab12c34!d5")));
    EXPECT_FALSE(PasswordShape::isLikelyPassword(QStringLiteral("Ab12c34!56")));
}

TEST(ScannerFilters, AverageRunEmailAndShorthand) {
    EXPECT_DOUBLE_EQ(PasswordShape::averageRun("abc123"), 3.0);
    EXPECT_DOUBLE_EQ(PasswordShape::averageRun("ABCdef"), 3.0);     // "AB" then "Cdef"
    EXPECT_DOUBLE_EQ(PasswordShape::averageRun("HTTPServer"), 5.0); // "HTTP" then "Server"
    EXPECT_DOUBLE_EQ(PasswordShape::averageRun("a-b_c"), 1.0);
    EXPECT_TRUE(std::isinf(PasswordShape::averageRun("")));
    EXPECT_TRUE(std::isinf(PasswordShape::averageRun("!!-")));

    EXPECT_TRUE(PasswordShape::isEmailAddress("a@b.cd"));
    EXPECT_FALSE(PasswordShape::isEmailAddress("@b.cd"));
    EXPECT_FALSE(PasswordShape::isEmailAddress("a@.cd"));
    EXPECT_FALSE(PasswordShape::isEmailAddress("a@b.c"));
    EXPECT_FALSE(PasswordShape::isEmailAddress("a@b.c1"));
    EXPECT_FALSE(PasswordShape::isEmailAddress("a@b@c.de"));
    EXPECT_FALSE(PasswordShape::isEmailAddress("a.b@cde"));

    EXPECT_TRUE(PasswordShape::hasShorthandArgument("$1."));
    EXPECT_TRUE(PasswordShape::hasShorthandArgument("xx$9.y"));
    EXPECT_FALSE(PasswordShape::hasShorthandArgument("$1"));
    EXPECT_FALSE(PasswordShape::hasShorthandArgument("$a.1"));
}
