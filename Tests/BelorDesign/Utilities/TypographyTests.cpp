/*
 * Checks that font tokens named after Satoshi faces are served from Inter files, and what a token
 * returns when its file is missing. Registration state belongs to the process: the first token
 * read or an explicit call triggers it once, and later reads use the faces it found. The first
 * test therefore needs a process in which no token has been read yet, and sets up its font folder
 * before reading one. The second passes folders straight to registerFaces, which still adds faces
 * after that single automatic pass.
 */
#include "BelorDesign/Tokens/Typography.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

const QString kInterFolder = QStringLiteral("/usr/share/fonts/opentype/inter");

} // namespace

// One process, one registration: the whole life of the flag is one test.
TEST(TypographyTest, FirstUseRegistersOnceAndAMissingFaceFallsBackToTheSystemFont) {
    if (!QFile::exists(kInterFolder + "/Inter-Bold.otf"))
        GTEST_SKIP() << "fonts-inter is not installed";
    // A private data folder holds three of the four files, so the Medium face is missing even
    // where the whole font package is installed.
    test::TempDir data;
    const QString folder = data.path() + "/fonts/opentype/inter";
    QDir().mkpath(folder);
    for (const char* name : {"Inter-Regular.otf", "Inter-Bold.otf", "Inter-Black.otf"}) // no Medium
        ASSERT_TRUE(QFile::copy(kInterFolder + "/" + name, folder + "/" + name));
    // Has to come before the first token read: the folders are searched at that moment and the
    // result is kept.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path()));

    EXPECT_FALSE(BelorTypography::hasAttemptedRegistration());
    const QFont title = BelorTypography::title(); // the first read registers
    EXPECT_TRUE(BelorTypography::hasAttemptedRegistration());
    for (const char* face : {"Satoshi-Regular", "Satoshi-Bold", "Satoshi-Black"})
        EXPECT_TRUE(BelorTypography::isFaceAvailable(face)) << face;
    EXPECT_FALSE(BelorTypography::isFaceAvailable("Satoshi-Medium"));

    EXPECT_EQ(title.family(), "Inter");
    EXPECT_EQ(title.pixelSize(), 18);
    EXPECT_EQ(title.weight(), QFont::Bold);
    // family() on a QFont only repeats what was asked for; QFontInfo reports the font that was
    // really matched.
    EXPECT_EQ(QFontInfo(title).family(), "Inter");
    EXPECT_EQ(BelorTypography::display().pixelSize(), 22);
    const QFont large = BelorTypography::displayLarge();
    EXPECT_EQ(large.family(), "Inter");
    EXPECT_EQ(large.weight(), QFont::Black);
    EXPECT_EQ(large.pixelSize(), 28);

    // The face whose file is missing: the system font at its size and weight.
    const QFont subtitle = BelorTypography::subtitle();
    EXPECT_EQ(subtitle.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(subtitle.pixelSize(), 15);
    EXPECT_EQ(subtitle.weight(), QFont::Medium);

    // The flag is set whatever the outcome: a file that appears later is not picked up.
    ASSERT_TRUE(QFile::copy(kInterFolder + "/Inter-Medium.otf", folder + "/Inter-Medium.otf"));
    Belor::registerFonts();
    BelorTypography::registerAll();
    EXPECT_FALSE(BelorTypography::isFaceAvailable("Satoshi-Medium"));
}

TEST(TypographyTest, OnePassRegistersWhatItFinds) {
    if (!QFile::exists(kInterFolder + "/Inter-Medium.otf"))
        GTEST_SKIP() << "fonts-inter is not installed";
    test::TempDir empty;
    EXPECT_TRUE(BelorTypography::registerFaces({empty.path()}).isEmpty());
    // A folder without fonts does not end the search. The result lists face names, not file names,
    // from Regular to Black.
    EXPECT_EQ(BelorTypography::registerFaces({empty.path(), kInterFolder}),
              (QStringList{"Satoshi-Regular", "Satoshi-Medium", "Satoshi-Bold", "Satoshi-Black"}));
    EXPECT_TRUE(BelorTypography::isFaceAvailable("Satoshi-Medium"));
    EXPECT_EQ(BelorTypography::subtitle().family(), "Inter");
}
