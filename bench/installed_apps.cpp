// The installed-application catalog over 300 desktop files in three data dirs (the user's, /usr/local/share and
// /usr/share alike), each file the size of a translated desktop entry: the scan itself, the whole round trip
// from the GUI thread (scan on the pool, list back through the event loop) with the time the call holds the
// GUI thread, and one install check as a chip makes it. The files are in the page cache after the first pass.
#include "Platform/Linux/AppListProvider.h"
#include "Platform/Linux/WorkspaceAppInstallChecker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>

using namespace vimo;

namespace {

constexpr int kFiles = 300;

QByteArray desktopFile(int n) {
    const QByteArray name = "Application " + QByteArray::number(n);
    QByteArray text = "[Desktop Entry]\nType=Application\nName=" + name + "\nGenericName=Tool\n";
    // A translated entry carries its name, comment and keywords in dozens of languages.
    static const char* const locales[] = {
        "ar", "be", "bg",       "ca", "cs", "da", "de", "el", "en_GB", "eo",    "es",    "et", "eu", "fa",
        "fi", "fr", "ga",       "gl", "he", "hi", "hr", "hu", "id",    "is",    "it",    "ja", "ka", "kk",
        "ko", "lt", "lv",       "ml", "ms", "nb", "nl", "oc", "pl",    "pt",    "pt_BR", "ro", "ru", "sk",
        "sl", "sr", "sr@latin", "sv", "ta", "th", "tr", "uk", "vi",    "zh_CN", "zh_TW"};
    for (const char* locale : locales) {
        text += "Name[" + QByteArray(locale) + "]=" + name + " (" + locale + ")\n";
        text += "Comment[" + QByteArray(locale) + "]=Does what application " + QByteArray::number(n) + " does\n";
        text += "Keywords[" + QByteArray(locale) + "]=tool;work;app;" + QByteArray::number(n) + ";\n";
    }
    text += "Exec=/usr/bin/app" + QByteArray::number(n) + " %U\nTryExec=app" + QByteArray::number(n) + "\nIcon=app" +
            QByteArray::number(n) + "\nTerminal=false\nCategories=Utility;\nStartupNotify=true\n";
    if (n % 25 == 0)
        text += "NoDisplay=true\n";
    if (n % 40 == 0)
        text += "OnlyShowIn=KDE;\n";
    text +=
        "\n[Desktop Action new-window]\nName=New Window\nExec=/usr/bin/app" + QByteArray::number(n) + " --new-window\n";
    return text;
}

// 30 files in the user's dir (10 of them shadowing system ones), 20 in /usr/local/share, 250 in /usr/share with
// 20 of those in two subfolders.
struct Catalog {
    QTemporaryDir root;
    QStringList dataDirs;

    Catalog() {
        for (const char* dir : {"home", "local", "usr"})
            dataDirs.append(root.filePath(QString::fromLatin1(dir)));
        auto write = [&](int dir, const QString& relative, int n) {
            const QString path = dataDirs[dir] + QStringLiteral("/applications/") + relative;
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(desktopFile(n));
        };
        int written = 0;
        for (int n = 0; n < 250; ++n, ++written)
            write(2,
                  n < 20 ? QStringLiteral("sub%1/app%2.desktop").arg(n % 2).arg(n)
                         : QStringLiteral("app%1.desktop").arg(n),
                  n);
        for (int n = 250; n < 270; ++n, ++written)
            write(1, QStringLiteral("app%1.desktop").arg(n), n);
        for (int n = 0; n < 30; ++n, ++written)
            write(0, QStringLiteral("app%1.desktop").arg(n < 10 ? 100 + n : 270 + n), n);
        if (written != kFiles)
            std::abort();
    }
};

Catalog& catalog() {
    static Catalog c;
    return c;
}

AppListProvider provider(bool readProc) {
    AppListProvider p;
    p.roots = catalog().dataDirs;
    p.locale = QStringLiteral("de_DE.UTF-8");
    p.currentDesktops = {QStringLiteral("GNOME")};
    if (!readProc)
        p.runningExecutables = [] { return QSet<QString>{QStringLiteral("app7"), QStringLiteral("app120")}; };
    return p;
}

// The scan on the calling thread; arg 1 also reads the running processes from /proc.
void BM_CatalogScan(benchmark::State& state) {
    const AppListProvider p = provider(state.range(0) == 1);
    qsizetype listed = 0;
    for (auto _ : state)
        listed = p.scan().size();
    state.counters["listed"] = double(listed);
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_CatalogScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From the GUI thread's call until the list arrives there, with the time the call itself took on that thread.
void BM_CatalogRoundTripFromGuiThread(benchmark::State& state) {
    AppListProvider p = provider(true);
    QObject context;
    double callMs = 0, callMsMax = 0;
    int calls = 0;
    for (auto _ : state) {
        QEventLoop loop;
        std::optional<qsizetype> listed;
        QElapsedTimer t;
        t.start();
        p.installedApps(&context, [&](QList<InstalledApp> apps) {
            listed = apps.size();
            loop.quit();
        });
        const double ms = t.nsecsElapsed() / 1e6;
        callMs += ms;
        callMsMax = std::max(callMsMax, ms);
        ++calls;
        if (!listed)
            loop.exec();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["gui_call_ms"] = calls ? callMs / calls : 0;
    state.counters["gui_call_ms_max"] = callMsMax;
}
BENCHMARK(BM_CatalogRoundTripFromGuiThread)->UseManualTime()->Unit(benchmark::kMillisecond);

// One chip's install check and name, on the GUI thread: a preset with packagings to try, and a plain desktop id.
void BM_InstallCheck(benchmark::State& state) {
    WorkspaceAppInstallChecker checker;
    checker.dataDirs = catalog().dataDirs;
    const QString id = state.range(0) == 0 ? QStringLiteral("com.microsoft.teams2") : QStringLiteral("app120");
    for (auto _ : state)
        benchmark::DoNotOptimize(checker.displayName(id));
}
BENCHMARK(BM_InstallCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
