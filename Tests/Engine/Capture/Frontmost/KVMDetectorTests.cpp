/*
 * Checks that keyboard-sharing tools are recognised among running processes, by an exact
 * application identifier or by a process name in any case. The detector gets its process list, and
 * the single-process test its lookup, from functions passed in, so no real process is examined.
 * Results follow the order of the built-in table and name each tool once.
 */
#include "Engine/Capture/KVMDetector.h"

#include <gtest/gtest.h>

using namespace vimo;

namespace {

// Sets only the name, and app() below only the identifier, so each case shows which of the two
// fields made the match.
RunningProcess named(const char* name) {
    return RunningProcess{std::nullopt, QString::fromLatin1(name)};
}
RunningProcess app(const char* id) {
    return RunningProcess{QString::fromLatin1(id), std::nullopt};
}

} // namespace

TEST(KVMDetectorTest, TableHoldsTheFiveToolsInOrder) {
    QList<QString> names;
    for (const KVMDetector::Entry& e : KVMDetector::table())
        names.append(e.displayName);
    EXPECT_EQ(names, (QList<QString>{"Barrier", "Deskflow", "Input Leap", "Synergy", "ShareMouse"}));
}

TEST(KVMDetectorTest, RunningToolsAreFoundByIdentifierOrCaseInsensitiveName) {
    struct Case {
        const char* what;
        QList<RunningProcess> processes;
        QList<QString> expected;
    };
    const Case cases[] = {
        {"nothing running", {named("bash"), app("org.gnome.TextEditor")}, {}},
        {"helper process only", {named("synergy-core")}, {"Synergy"}},
        {"application identifier", {app("com.symless.synergy3")}, {"Synergy"}},
        {"name in other case", {named("sharemouse")}, {"ShareMouse"}},
        {"identifier compared exactly", {app("COM.SYMLESS.SYNERGY")}, {}},
        {"table order", {named("synergys"), named("bash"), named("barrierc")}, {"Barrier", "Synergy"}},
        {"each once", {named("deskflow"), named("deskflow-core"), app("org.deskflow.deskflow")}, {"Deskflow"}},
        {"absent fields", {RunningProcess{}}, {}},
    };
    for (const Case& c : cases) {
        // Built anew for each case and fed through the function, which returns that case's list
        // when the detector asks.
        const KVMDetector detector([&] { return c.processes; });
        EXPECT_EQ(detector.runningKVMApps(), c.expected) << c.what;
    }
}

TEST(KVMDetectorTest, ProcessTestForOneIdentifier) {
    const KVMDetector::ProcessLookup lookup = [](qint64 pid) -> std::optional<RunningProcess> {
        switch (pid) {
        case 100:
            // Mixed case on purpose: the match by name ignores it.
            return named("Input-Leapc");
        case 101:
            // The name matches nothing in the table, so the identifier has to be enough by itself.
            return RunningProcess{QStringLiteral("com.sharemouse.ShareMouse"), QStringLiteral("helper")};
        case 102:
            return named("bash");
        default:
            return std::nullopt;
        }
    };
    EXPECT_TRUE(KVMDetector::isRemoteKeyboardProcess(100, lookup));
    EXPECT_TRUE(KVMDetector::isRemoteKeyboardProcess(101, lookup));
    EXPECT_FALSE(KVMDetector::isRemoteKeyboardProcess(102, lookup));
    // Zero, negative and unknown process ids must all give false; the lookup has no process for
    // them.
    EXPECT_FALSE(KVMDetector::isRemoteKeyboardProcess(0, lookup));
    EXPECT_FALSE(KVMDetector::isRemoteKeyboardProcess(-1, lookup));
    EXPECT_FALSE(KVMDetector::isRemoteKeyboardProcess(99999, lookup));
}
