/*
 * Checks how process names are read from /proc, mostly against a made-up folder tree and once
 * against the running system. FakeProc builds one numbered folder per process, and the lister
 * takes that tree's path in place of the real one. The name comes from the first source that has
 * one: the executable link, then the first command-line argument, then comm.
 */
#include "Platform/Linux/SystemProcessLister.h"
#include "Support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vimo;

namespace {

// A /proc look-alike: exe links, cmdline and comm files as the kernel lays them out.
class FakeProc {
public:
    // An empty target leaves the link out, like a process whose executable cannot be read. The
    // target need not exist, since a symbolic link may dangle.
    void process(qint64 pid, const QString& exeTarget, const QByteArray& cmdline, const QByteArray& comm) {
        const QString dir = root.file(QString::number(pid));
        QDir().mkpath(dir);
        if (!exeTarget.isEmpty())
            QFile::link(exeTarget, dir + QStringLiteral("/exe"));
        write(dir + QStringLiteral("/cmdline"), cmdline);
        write(dir + QStringLiteral("/comm"), comm);
    }
    static void write(const QString& path, const QByteArray& data) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    QString path() const { return root.path(); }
    test::TempDir root;
};

} // namespace

TEST(ProcTest, NameIsExecutableThenArgv0ThenComm) {
    FakeProc proc;
    // The length is given so that the null byte ending the argument is kept: 7 letters and the
    // null make 8. The kernel's " (deleted)" mark must not end up in the name.
    proc.process(10, QStringLiteral("/usr/bin/synergy-core (deleted)"), QByteArray("ignored\0", 8), "ignored\n");
    proc.process(11, QString(), QByteArray("/opt/barrier/barrierc\0--daemon\0", 31), "barrierc\n");
    proc.process(12, QString(), QByteArray(), "input-leaps\n");
    proc.process(13, QString(), QByteArray(), QByteArray());
    // A folder whose name is no number must be passed over by the listing.
    QDir().mkpath(proc.root.file(QStringLiteral("self-not-a-pid")));

    struct Case {
        qint64 pid;
        std::optional<QString> name;
    };
    // Process 13 has only empty files and 14 has no folder. 2147483648 is one more than a signed
    // 32-bit number can hold and must not wrap round to another id.
    const Case cases[] = {
        {10, QStringLiteral("synergy-core")},
        {11, QStringLiteral("barrierc")},
        {12, QStringLiteral("input-leaps")},
        {13, std::nullopt},
        {14, std::nullopt},
        {0, std::nullopt},
        {-5, std::nullopt},
        {2147483648LL, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemProcessLister::processName(c.pid, proc.path()), c.name) << c.pid;

    EXPECT_EQ(SystemProcessLister::executableName(11, proc.path()), std::nullopt) << "no exe link, no exe name";
    EXPECT_EQ(SystemProcessLister::process(10, proc.path()),
              (RunningProcess{std::nullopt, QStringLiteral("synergy-core")}));

    QList<std::optional<QString>> names;
    // Process 13 has no name to give and is left out, so four numbered folders yield three
    // entries.
    for (const RunningProcess& p : SystemProcessLister::runningProcesses(proc.path()))
        names.append(p.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (QList<std::optional<QString>>{QStringLiteral("barrierc"), QStringLiteral("input-leaps"),
                                                    QStringLiteral("synergy-core")}));
}

TEST(ProcTest, TheRealProcessListHoldsThisProgram) {
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The full file name is expected; comm alone would cut it after 15 characters.
    EXPECT_EQ(SystemProcessLister::processName(::getpid()), self);
    EXPECT_EQ(SystemProcessLister::process(::getpid()), (RunningProcess{std::nullopt, self}));
    bool found = false;
    for (const RunningProcess& p : SystemProcessLister::runningProcesses())
        found = found || p.name == self;
    EXPECT_TRUE(found);
    EXPECT_EQ(SystemProcessLister::process(0), std::nullopt);
}
