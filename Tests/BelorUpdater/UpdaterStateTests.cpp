/*
 * Feeds single events to a StateBox and compares the resulting state, then pins the value
 * semantics and log text of the records involved. The transition tests write `current` directly,
 * call `apply` once and read `current` back, so any state can be a starting point without
 * replaying a history. The later tests build events, states and errors through their factory
 * functions and need no box. Their equality checks matter to the transition table, which relies on
 * the same comparison to tell states apart.
 */
#include "BelorUpdater/Backend/StateBox.h"
#include "BelorUpdater/BelorUpdater.h"

#include <gtest/gtest.h>

using namespace vimo;

namespace {

// One row of the table. `name` appears only in the failure message, so it should identify the row
// by itself.
struct Transition {
    const char* name;
    UpdaterState before;
    UpdaterEvent event;
    UpdaterState after;
};

} // namespace

TEST(StateBoxTest, EachEventMovesTheStateByTheEventAlone) {
    // Shared by several rows, so the row where a skip leaves the error alone also proves that its
    // payload survives.
    const UpdaterError net = UpdaterError::network(QStringLiteral("offline"));
    // An event that carries a new state wins from any start: progress of 0.5 while idle gives
    // downloading(0.5). A download start resets progress to 0 with or without a size. Found,
    // skipped and deferred events expect `after` to equal `before`.
    const Transition table[] = {
        {"failed then checkStarted", UpdaterState::failed(net), UpdaterEvent::checkStarted(), UpdaterState::checking()},
        {"ready then no update", UpdaterState::readyToInstall("2.0"), UpdaterEvent::checkFinishedNoUpdate(),
         UpdaterState::idle()},
        {"progress without start", UpdaterState::idle(), UpdaterEvent::downloadProgress(0.5),
         UpdaterState::downloading(0.5)},
        {"download started with size", UpdaterState::checking(), UpdaterEvent::downloadStarted(1000),
         UpdaterState::downloading(0)},
        {"download started without size", UpdaterState::downloading(0.7), UpdaterEvent::downloadStarted(std::nullopt),
         UpdaterState::downloading(0)},
        {"ready", UpdaterState::downloading(1), UpdaterEvent::readyToInstall("2.1"),
         UpdaterState::readyToInstall("2.1")},
        {"install on quit keeps version", UpdaterState::idle(), UpdaterEvent::willInstallOnQuit("3.0 beta"),
         UpdaterState::readyToInstall("3.0 beta")},
        {"failure", UpdaterState::checking(), UpdaterEvent::failed(UpdaterError::signatureInvalid()),
         UpdaterState::failed(UpdaterError::signatureInvalid())},
        {"found leaves ready", UpdaterState::readyToInstall("2.0"), UpdaterEvent::updateFound("2.1", true),
         UpdaterState::readyToInstall("2.0")},
        {"skipped leaves error", UpdaterState::failed(net), UpdaterEvent::userSkipped("2.1"),
         UpdaterState::failed(net)},
        {"deferred leaves downloading", UpdaterState::downloading(0.25), UpdaterEvent::userDeferred(),
         UpdaterState::downloading(0.25)},
        {"deferred leaves checking", UpdaterState::checking(), UpdaterEvent::userDeferred(), UpdaterState::checking()},
    };
    for (const Transition& t : table) {
        // A new box for each row keeps one transition from leaking into the next.
        StateBox box;
        box.current = t.before;
        box.apply(t.event);
        EXPECT_EQ(box.current, t.after) << t.name;
    }
}

TEST(StateBoxTest, StartsIdle) {
    EXPECT_EQ(StateBox{}.current, UpdaterState::idle());
}

TEST(UpdaterRecordsTest, EqualityIsCaseByCaseOnThePayload) {
    EXPECT_EQ(UpdaterEvent::updateFound("1.2", false), UpdaterEvent::updateFound("1.2", false));
    EXPECT_NE(UpdaterEvent::updateFound("1.2", false), UpdaterEvent::updateFound("1.2", true));
    // Both carry "1.2", so only the case can make them differ.
    EXPECT_NE(UpdaterEvent::readyToInstall("1.2"), UpdaterEvent::willInstallOnQuit("1.2"));
    // A missing size is distinct from any number, here 1.
    EXPECT_NE(UpdaterEvent::downloadStarted(1), UpdaterEvent::downloadStarted(std::nullopt));
    EXPECT_EQ(UpdaterEvent::failed(UpdaterError::network("a")), UpdaterEvent::failed(UpdaterError::network("a")));
    EXPECT_NE(UpdaterError::network("a"), UpdaterError::unknown("a"));
    EXPECT_NE(UpdaterError::network("a"), UpdaterError::network("b"));
    EXPECT_NE(UpdaterState::downloading(0.5), UpdaterState::downloading(0.25));
    EXPECT_EQ(UpdaterState::checking(), UpdaterState::checking());
}

TEST(UpdaterRecordsTest, LogTextNamesTheCaseAndPayload) {
    EXPECT_EQ(UpdaterEvent::updateFound("1.2", true).description(), "updateFound(version: 1.2, isPhased: true)");
    // The error's own text is nested inside the event's, so a change to either format breaks this
    // string.
    EXPECT_EQ(UpdaterEvent::failed(UpdaterError::network("offline")).description(),
              "failed(network(underlying: offline))");
    // A case without a payload prints its bare name, with no empty parentheses.
    EXPECT_EQ(UpdaterEvent::checkStarted().description(), "checkStarted");
    EXPECT_EQ(BelorUpdater::libraryVersion(), "1.0");
}
