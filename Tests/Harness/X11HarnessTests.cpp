/*
 * Checks that the X display given to the tests can carry the clipboard and keyboard tests, and
 * that settings go to a private folder. One test talks to the server directly over xcb, another
 * passes text between two separate xclip processes.
 */
#include "Support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace {

// xcb_connect returns an object even when connecting fails, and that object too has to be released
// with xcb_disconnect.
struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

QString runTool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    // The default input is null and leaves the tool's stdin open. An empty but non-null array
    // still closes the channel, which gives the tool its end of file.
    if (!input.isNull()) {
        p.write(input);
        p.waitForBytesWritten(5000);
        p.closeWriteChannel();
    }
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(X11HarnessTest, OwnServerHasTheExtensionsTheProgramNeeds) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    std::unique_ptr<xcb_connection_t, ConnectionDeleter> c(xcb_connect(nullptr, nullptr));
    ASSERT_EQ(xcb_connection_has_error(c.get()), 0);
    const std::pair<const char*, xcb_extension_t*> extensions[] = {
        {"XFIXES", &xcb_xfixes_id}, {"XTEST", &xcb_test_id}, {"XInputExtension", &xcb_input_id}};
    for (const auto& [name, ext] : extensions) {
        // The reply belongs to the connection's own cache, so it must not be freed here.
        const xcb_query_extension_reply_t* r = xcb_get_extension_data(c.get(), ext);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_TRUE(r->present) << name;
    }
}

TEST(X11HarnessTest, RealClipboardRoundTripThroughXclip) {
    // xclip stays in the foreground (-quiet) as the owner until it is stopped.
    QProcess owner;
    owner.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
    ASSERT_TRUE(owner.waitForStarted());
    owner.write("harness-check");
    owner.waitForBytesWritten(5000);
    owner.closeWriteChannel();
    QString read;
    QElapsedTimer waited;
    waited.start();
    // An empty read means no owner yet. If the time runs out, the comparison below fails on the
    // empty string.
    while (read.isEmpty() && waited.elapsed() < 10000) // until xclip owns the selection
        read = runTool("xclip", {"-selection", "clipboard", "-o"});
    EXPECT_EQ(read, "harness-check");
    owner.kill();
    // Waits for the killed process to end, so the QProcess is not destroyed while it still runs.
    owner.waitForFinished(5000);
}

TEST(X11HarnessTest, TestsGetPrivateHomeFolders) {
    EXPECT_TRUE(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(vimo::test::TestEnvironment::root()));
}
