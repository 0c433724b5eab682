#include "Engine/Secrets/FileKeyStore.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vimo;

namespace {

const QString kAccount = QStringLiteral("qjtjx-vbb-e4");

QByteArray path(const QString& p) {
    return QFile::encodeName(p);
}

unsigned modeOf(const QString& p) {
    struct stat st {};
    if (::lstat(path(p).constData(), &st) != 0)
        return 0xFFFFFFFF;
    return st.st_mode & 07777;
}

void writeFile(const QString& p, const QByteArray& bytes) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray contents(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

int errnoOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FileKeyStoreError& e) {
        return e.errorNumber();
    }
    ADD_FAILURE() << "no FileKeyStoreError thrown";
    return 0;
}

struct FileKeyStoreTest : ::testing::Test {
    vimo::test::TempDir temp;
    QString dir = temp.file(QStringLiteral("data/app.vimo.Vimo"));
    FileKeyStore store{dir};
    QString keyFile = dir + QStringLiteral("/qjtjx-vbb-e4.key");
};

} // namespace

TEST_F(FileKeyStoreTest, WritesReadsAndDeletesTheAccountFile) {
    EXPECT_EQ(store.read(kAccount), std::nullopt);
    const QByteArray key = QByteArray::fromHex("00ff10ee20dd30cc40bb50aa60997088807790668a558b448c338d228e118f00");
    store.write(key, kAccount);
    EXPECT_EQ(store.read(kAccount), key);
    EXPECT_EQ(contents(keyFile), key);

    store.write(QByteArray("replaced"), kAccount);
    EXPECT_EQ(store.read(kAccount), QByteArray("replaced"));

    store.remove(kAccount);
    EXPECT_EQ(store.read(kAccount), std::nullopt);
    EXPECT_NO_THROW(store.remove(kAccount)); // nothing there is no error
    // No temporary file is left behind.
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(FileKeyStoreTest, CreatesMissingFoldersWith0700AndTheFileWith0600) {
    const mode_t previous = ::umask(0);
    store.write(QByteArray(32, 'k'), kAccount);
    ::umask(previous);
    EXPECT_EQ(modeOf(temp.file(QStringLiteral("data"))), 0700u);
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(keyFile), 0600u);
}

// The file must never exist with wider permissions, not even between creation and a chmod. A mode only changes
// through chmod, which raises IN_ATTRIB; so the file created for the key must see no IN_ATTRIB at all.
TEST_F(FileKeyStoreTest, KeyFileIs0600FromTheMomentItExists) {
    ASSERT_TRUE(QDir().mkpath(dir));
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(::inotify_add_watch(fd, path(dir).constData(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO), 0);

    const mode_t previous = ::umask(022);
    store.write(QByteArray(32, 'k'), kAccount);
    ::umask(previous);

    QSet<QByteArray> created;
    QSet<QByteArray> attributeChanged;
    QSet<QByteArray> movedIn;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t off = 0; off < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buffer + off);
            const QByteArray name = ev->len ? QByteArray(ev->name) : QByteArray();
            if (ev->mask & IN_CREATE)
                created.insert(name);
            if (ev->mask & IN_ATTRIB)
                attributeChanged.insert(name);
            if (ev->mask & IN_MOVED_TO)
                movedIn.insert(name);
            off += ssize_t(sizeof(inotify_event) + ev->len);
        }
    }
    ::close(fd);

    ASSERT_EQ(created.size(), 1);
    const QByteArray temporary = *created.begin();
    EXPECT_NE(temporary, QByteArray("qjtjx-vbb-e4.key")); // written elsewhere, then moved into place
    EXPECT_TRUE(movedIn.contains("qjtjx-vbb-e4.key"));
    EXPECT_FALSE(attributeChanged.contains(temporary));
    EXPECT_FALSE(attributeChanged.contains("qjtjx-vbb-e4.key"));
    EXPECT_EQ(modeOf(keyFile), 0600u);
}

TEST_F(FileKeyStoreTest, ReplacesAnOldKeyFileByRenameNotInPlace) {
    ASSERT_TRUE(QDir().mkpath(dir));
    writeFile(keyFile, QByteArray("old"));
    ::chmod(path(keyFile).constData(), 0644);
    struct stat before {};
    ::stat(path(keyFile).constData(), &before);
    store.write(QByteArray("new"), kAccount);
    struct stat after {};
    ::stat(path(keyFile).constData(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(modeOf(keyFile), 0600u);
    EXPECT_EQ(contents(keyFile), QByteArray("new"));
}

TEST_F(FileKeyStoreTest, ReadRefusesALinkInPlaceOfTheKeyFile) {
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString elsewhere = temp.file(QStringLiteral("planted"));
    writeFile(elsewhere, QByteArray(32, 'p'));
    ASSERT_EQ(::symlink(path(elsewhere).constData(), path(keyFile).constData()), 0);
    EXPECT_EQ(errnoOf([&] { store.read(kAccount); }), ELOOP);

    // A dangling link is not "no key" either.
    ::unlink(path(keyFile).constData());
    ASSERT_EQ(::symlink("/nonexistent/key", path(keyFile).constData()), 0);
    EXPECT_EQ(errnoOf([&] { store.read(kAccount); }), ELOOP);
}

TEST_F(FileKeyStoreTest, WriteAndDeleteReplaceALinkWithoutTouchingItsTarget) {
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString elsewhere = temp.file(QStringLiteral("outside"));
    writeFile(elsewhere, QByteArray("outside stays"));
    ASSERT_EQ(::symlink(path(elsewhere).constData(), path(keyFile).constData()), 0);
    store.write(QByteArray("key"), kAccount);
    EXPECT_EQ(contents(elsewhere), QByteArray("outside stays"));
    EXPECT_EQ(store.read(kAccount), QByteArray("key"));

    ::unlink(path(keyFile).constData());
    ASSERT_EQ(::symlink(path(elsewhere).constData(), path(keyFile).constData()), 0);
    store.remove(kAccount);
    EXPECT_FALSE(QFileInfo::exists(keyFile));
    EXPECT_EQ(contents(elsewhere), QByteArray("outside stays"));
}

TEST_F(FileKeyStoreTest, SomethingOtherThanAFileAtTheKeyNameIsAnErrorNotAbsent) {
    ASSERT_TRUE(QDir().mkpath(keyFile));
    EXPECT_NE(errnoOf([&] { store.read(kAccount); }), 0);
}

TEST_F(FileKeyStoreTest, WriteFailureIsThrownAndLeavesNoFile) {
    // A plain file where the folder should be.
    writeFile(temp.file(QStringLiteral("blocker")), QByteArray("x"));
    FileKeyStore blocked(temp.file(QStringLiteral("blocker/app.vimo.Vimo")));
    EXPECT_EQ(errnoOf([&] { blocked.write(QByteArray(32, 'k'), kAccount); }), ENOTDIR);
    EXPECT_EQ(contents(temp.file(QStringLiteral("blocker"))), QByteArray("x"));
}

TEST_F(FileKeyStoreTest, AccountNamesThatLeaveTheFolderAreRefused) {
    for (const QString& account : {QString(), QStringLiteral("../escape"), QStringLiteral("a/b"), QStringLiteral(".."),
                                   QStringLiteral(".hidden")}) {
        SCOPED_TRACE(account.toStdString());
        EXPECT_EQ(errnoOf([&] { store.write(QByteArray("k"), account); }), EINVAL);
        EXPECT_EQ(errnoOf([&] { store.read(account); }), EINVAL);
        EXPECT_EQ(errnoOf([&] { store.remove(account); }), EINVAL);
    }
    EXPECT_FALSE(QFileInfo::exists(temp.file(QStringLiteral("data/escape.key"))));
}
