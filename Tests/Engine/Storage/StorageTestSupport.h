/*
 * Shared ground for the storage tests: clip builders, file helpers and a fixture that owns a
 * HistoryStore with its vault and dates. sensitiveClip starts from textClip and keeps its content
 * hash, so a text can be copied again as a secret and reach the same item.
 */
#pragma once

#include "Engine/Storage/HistoryStore.h"
#include "Fakes/FakeVault.h"
#include "Support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace vimo::test {

class FixedDateProvider final : public DateProviding {
public:
    Date value = Date{1'700'000'000.0};
    Date now() const override { return value; }
};

inline unsigned modeOf(const QString& path) {
    struct stat st;
    // lstat does not follow a symbolic link, so the mode is that of the link itself. 0 also stands
    // for failure.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened looks the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline NewClip textClip(const QString& text, const QString& app = QStringLiteral("Editor")) {
    NewClip c;
    c.contentHash = QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    c.kind = ClipKind::text;
    c.title = text.left(300);
    c.searchText = text;
    c.sourceBundleID = QStringLiteral("org.example.") + app.toLower();
    c.sourceAppName = app;
    c.representations = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), text.toUtf8(), 7}};
    return c;
}

inline NewClip sensitiveClip(const QString& text) {
    NewClip c = textClip(text);
    c.isSensitive = true;
    c.title = HistoryStore::maskedTitle(text);
    c.searchText.reset();
    c.secretKinds = {QStringLiteral("password")};
    return c;
}

// A store on a fresh folder with a fake vault; reopen() builds a second store on the same folder.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void open() {
        // Closes the old store first; assignment alone would build the new one while the old still
        // had the files open.
        store.reset();
        store = std::make_unique<HistoryStore>(dir(), vault, dates);
        // Queries then go through the in-memory index, which every later write keeps in step.
        EXPECT_TRUE(store->waitForSearchIndex());
    }
    QString dir() const { return temp.path() + QStringLiteral("/data"); }
    qint64 insert(const NewClip& clip, double at = 1'700'000'000.0) {
        return store->upsert(clip, Date{at}, 1.0).item.id;
    }
    QStringList blobFiles() const {
        return QDir(dir() + QStringLiteral("/Blobs")).entryList(QDir::Files | QDir::Hidden);
    }

    // Keep store last: members are destroyed in reverse order, so the folder, vault and dates
    // outlive it.
    TempDir temp;
    FakeVault vault;
    FixedDateProvider dates;
    std::unique_ptr<HistoryStore> store;
};

} // namespace vimo::test
