// The display font tokens. Registration happens once per process, so each case here runs in a process of its own
// (the ui tests are discovered case by case) and sets the font folders before the first read.
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Tokens/Typography.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

const QString kInterFolder = QStringLiteral("/usr/share/fonts/opentype/inter");

QString systemFamily() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// A data folder whose stand-in font folder holds `files` (possibly none), made the only place faces are looked for.
void onlyFontFiles(const test::TempDir& data, const QStringList& files) {
    const QString folder = data.path() + "/fonts/opentype/inter";
    QDir().mkpath(folder);
    for (const QString& name : files)
        ASSERT_TRUE(QFile::copy(kInterFolder + "/" + name, folder + "/" + name)) << name.toStdString();
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path()));
}

} // namespace

TEST(FontTokenTest, WithoutTheFacesEveryDisplayTokenIsTheRegularSystemFontAtItsSize) {
    test::TempDir data;
    onlyFontFiles(data, {});
    const struct {
        const char* name;
        QFont font;
        int pixelSize;
    } tokens[] = {
        {"displayLarge", BelorFont::displayLarge(), 28},
        {"display", BelorFont::display(), 22},
        {"title", BelorFont::title(), 18},
        {"subtitle", BelorFont::subtitle(), 15},
    };
    for (const auto& t : tokens) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.font.family().toStdString(), systemFamily().toStdString());
        EXPECT_EQ(t.font.pixelSize(), t.pixelSize);
        EXPECT_EQ(t.font.weight(), QFont::Normal);
    }
}

TEST(FontTokenTest, AMissingFaceLeavesItsTokenRegularWhileTheOthersUseTheirFaces) {
    if (!QFile::exists(kInterFolder + "/Inter-Medium.otf"))
        GTEST_SKIP() << "fonts-inter is not installed";
    test::TempDir data;
    onlyFontFiles(data, {"Inter-Regular.otf", "Inter-Bold.otf", "Inter-Black.otf"}); // no Medium

    const QFont subtitle = BelorFont::subtitle();
    EXPECT_EQ(subtitle.family().toStdString(), systemFamily().toStdString());
    EXPECT_EQ(subtitle.pixelSize(), 15);
    EXPECT_EQ(subtitle.weight(), QFont::Normal);
    // Text drawn by hand keeps its own fallback: the medium system font.
    EXPECT_EQ(BelorTypography::subtitle().weight(), QFont::Medium);

    const QFont title = BelorFont::title();
    EXPECT_EQ(title.family().toStdString(), "Inter");
    EXPECT_EQ(title.weight(), QFont::Bold);
    EXPECT_EQ(title.pixelSize(), 18);
    const QFont large = BelorFont::displayLarge();
    EXPECT_EQ(large.family().toStdString(), "Inter");
    EXPECT_EQ(large.weight(), QFont::Black);
    EXPECT_EQ(large.pixelSize(), 28);
}
