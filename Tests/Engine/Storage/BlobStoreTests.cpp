/*
 * Checks the folder that holds large payloads as files named after the SHA-256 of their content.
 * write returns a path relative to the folder's parent, such as "Blobs/<hash>.png", and read,
 * resolve and sweep take paths of that same form. The tests cover the naming, the private modes,
 * the paths and links that are refused, and the clean-up of files no longer kept.
 */
#include "Engine/Storage/BlobStore.h"
#include "Engine/Storage/Sql/DatabaseError.h"
#include "StorageTestSupport.h"

#include <QRegularExpression>

using namespace vimo;
using namespace vimo::test;

TEST(BlobStore, ExtensionsByType) {
    // The match is case-sensitive: "PUBLIC.PNG" gets "bin", just like "public.url", which has no
    // extension of its own.
    const QList<std::pair<const char*, const char*>> table{{"public.png", "png"},
                                                           {"public.tiff", "tiff"},
                                                           {"public.jpeg", "jpg"},
                                                           {"public.heic", "heic"},
                                                           {"public.rtf", "rtf"},
                                                           {"public.html", "html"},
                                                           {"public.utf8-plain-text", "txt"},
                                                           {"public.url", "bin"},
                                                           {"PUBLIC.PNG", "bin"}};
    for (const auto& [uti, ext] : table)
        EXPECT_EQ(BlobStore::fileExtension(QString::fromLatin1(uti)), QString::fromLatin1(ext)) << uti;
}

TEST(BlobStore, WritesContentNamedPrivateFilesOnce) {
    TempDir temp;
    BlobStore blobs(temp.file(QStringLiteral("Blobs")));
    EXPECT_EQ(modeOf(blobs.directory()), 0700u);
    const QByteArray bytes(300000, 'a');
    const QString path = blobs.write(bytes, QStringLiteral("public.png"));
    EXPECT_EQ(path, QStringLiteral("Blobs/") +
                        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) +
                        QStringLiteral(".png"));
    // The same bytes and type give the same name, so a second write returns the first path and
    // adds no file.
    EXPECT_EQ(blobs.write(bytes, QStringLiteral("public.png")), path);
    // QDir::Hidden matters: a leftover temporary file whose name starts with a dot would otherwise
    // not be counted.
    const QStringList files = QDir(blobs.directory()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 1); // no temporary file left behind
    EXPECT_EQ(modeOf(*blobs.resolve(path)), 0600u);
    EXPECT_EQ(blobs.read(path), bytes);
}

TEST(BlobStore, OnlyAPlainNameInsideTheFolderResolves) {
    TempDir temp;
    BlobStore blobs(temp.file(QStringLiteral("Blobs")));
    // No abc.png was written, so resolve judges the form of the path and does not need the file to
    // exist.
    EXPECT_EQ(blobs.resolve(QStringLiteral("Blobs/abc.png")), blobs.directory() + QStringLiteral("/abc.png"));
    for (const char* bad : {"Blobs/..", "Blobs/.", "Blobs/", "Blobs/a/b", "/etc/passwd", "Other/abc.png",
                            "Blobs/../vimo.sqlite", "abc.png", "", "Blobs//abc"})
        EXPECT_FALSE(blobs.resolve(QString::fromLatin1(bad))) << bad;
}

TEST(BlobStore, ALinkInsideTheFolderIsNeverFollowed) {
    TempDir temp;
    BlobStore blobs(temp.file(QStringLiteral("Blobs")));
    QFile secret(temp.file(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("outside");
    secret.close();
    // The link's own name is a plain one and its target exists and can be read, so an empty result
    // can only come from refusing the link.
    ASSERT_TRUE(QFile::link(temp.file(QStringLiteral("secret.txt")), blobs.directory() + QStringLiteral("/l.txt")));
    EXPECT_FALSE(blobs.read(QStringLiteral("Blobs/l.txt")));
}

TEST(BlobStore, SweepRemovesEverythingNotKeptIncludingTemporaryFiles) {
    TempDir temp;
    BlobStore blobs(temp.file(QStringLiteral("Blobs")));
    const QString keep = blobs.write("keep", QStringLiteral("public.png"));
    blobs.write("drop", QStringLiteral("public.png"));
    QFile tmp(blobs.directory() + QStringLiteral("/.tmp-ABC"));
    ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
    tmp.close();
    // The two removed are the "drop" blob and ".tmp-ABC".
    EXPECT_EQ(blobs.sweep({keep}), 2);
    // sweep is given paths with the "Blobs/" prefix while the folder listing has bare names, so
    // the prefix is cut off before comparing.
    EXPECT_EQ(QDir(blobs.directory()).entryList(QDir::Files | QDir::Hidden),
              QStringList{keep.mid(QStringLiteral("Blobs/").size())});
}
