#include "Core/XdgPaths.h"
#include "Store/HistoryOpening.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vimo;

namespace {

// Only identity matters here; no operation is called.
class StubHistory final : public HistoryStoring {
public:
    UpsertOutcome upsert(const NewClip&, Date, double) override { throw HistoryError("unused"); }
    QList<ClipItem> items(const SearchQuery&, int) override { return {}; }
    QList<ClipRepresentation> representations(qint64) override { return {}; }
    void setPinned(bool, qint64) override {}
    void deleteItems(const QList<qint64>&) override {}
    int clearUnpinned() override { return 0; }
    void markSensitive(qint64, const QList<QString>&, std::optional<Date>) override {}
    void markNotSecret(qint64) override {}
    bool isAllowlisted(const QString&) override { return false; }
    int allowlistCount() override { return 0; }
    int resetAllowlist() override { return 0; }
    int purgeExpired(Date) override { return 0; }
    std::optional<Date> nextExpiry() override { return std::nullopt; }
    int enforceRetention(qint64, std::optional<double>, qint64, Date) override { return 0; }
    HistoryStats stats() override { return {}; }
    QList<ClipItem> imagesNeedingOCR(int) override { return {}; }
    void setOCRText(const QString&, qint64) override {}
};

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
            if (asked.size() == 1)
                throw HistoryError("disk full");
            return std::make_pair(std::shared_ptr<HistoryStoring>(std::make_shared<StubHistory>()), true);
        });
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].startsWith(xdg::privateRuntimeDir() + QStringLiteral("/vimo-fallback-")));
    EXPECT_NE(opened.store, nullptr);
    EXPECT_FALSE(opened.recoveredFromCorruption);
    EXPECT_EQ(opened.errorText,
              QStringLiteral("Vimo couldn\u2019t open its history, so clips from this session won\u2019t be kept."));
}

TEST(HistoryOpeningDeathTest, StopsWhenNoStoreCanBeMadeAtAll) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(HistoryOpening::openHistory(QStringLiteral("/data/app.vimo.Vimo"),
                                             [](const QString&) -> std::pair<std::shared_ptr<HistoryStoring>, bool> {
                                                 throw HistoryError("read-only file system");
                                             }),
                 "Vimo could not create a history store: read-only file system");
}
