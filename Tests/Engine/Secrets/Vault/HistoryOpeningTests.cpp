/*
 * Checks how openHistory turns a folder and an opener callback into an OpenedHistory. The callback
 * gets a folder and returns a store with a recovery flag. If it throws HistoryError, it is asked
 * again with a fallback folder, and if that throws too the process ends with the first error's
 * text. The lambdas record the folders they were given, so the tests check the calls as well as
 * the result.
 */
#include "Core/XdgPaths.h"
#include "Fakes/NullHistoryStore.h"
#include "Store/HistoryOpening.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vimo;

namespace {

// Only identity matters here; no operation is called.
class StubHistory final : public test::NullHistoryStore {};

} // namespace

TEST(HistoryOpening, OpensTheDataFolderAndPassesTheRecoveryFlagOn) {
    QStringList asked;
    const OpenedHistory opened =
        HistoryOpening::openHistory(QStringLiteral("/data/app.vimo.Vimo"), [&](const QString& d) {
            asked.append(d);
            return std::make_pair(std::shared_ptr<HistoryStoring>(std::make_shared<StubHistory>()), true);
        });
    EXPECT_EQ(asked, QStringList{QStringLiteral("/data/app.vimo.Vimo")});
    EXPECT_NE(opened.store, nullptr);
    EXPECT_TRUE(opened.recoveredFromCorruption);
    EXPECT_EQ(opened.errorText, std::nullopt);
}

TEST(HistoryOpening, FallsBackToAPrivateThrowAwayFolderWithTheUserFacingText) {
    QStringList asked;
    const OpenedHistory opened =
        HistoryOpening::openHistory(QStringLiteral("/data/app.vimo.Vimo"), [&](const QString& d) {
            asked.append(d);
            // Only the first call fails, so the second one, for the fallback folder, supplies the
            // store.
            if (asked.size() == 1)
                throw HistoryError("disk full");
            return std::make_pair(std::shared_ptr<HistoryStoring>(std::make_shared<StubHistory>()), true);
        });
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].startsWith(xdg::privateRuntimeDir() + QStringLiteral("/vimo-fallback-")));
    EXPECT_NE(opened.store, nullptr);
    // The callback returned true here as well, so false shows that a fallback store's flag is not
    // passed on.
    EXPECT_FALSE(opened.recoveredFromCorruption);
    EXPECT_EQ(opened.errorText,
              QStringLiteral("Vimo couldn\u2019t open its history, so clips from this session won\u2019t be kept."));
}

// The message names what went wrong with the real history, not the fallback's failure that followed.
TEST(HistoryOpeningDeathTest, StopsWhenNoStoreCanBeMadeAtAllNamingTheFirstError) {
    // The threadsafe style runs the test binary anew for the death check instead of carrying on in
    // a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto failing = [](const QString& directory) -> std::pair<std::shared_ptr<HistoryStoring>, bool> {
        if (directory == QStringLiteral("/data/app.vimo.Vimo"))
            throw HistoryError("database disk image is malformed");
        throw HistoryError("read-only file system");
    };
    EXPECT_DEATH(HistoryOpening::openHistory(QStringLiteral("/data/app.vimo.Vimo"), failing),
                 "Vimo could not create a history store: database disk image is malformed");
}
