// The panel hotkey's model, its store and the registry's stored form, without an X server.
#include "BelorDesign/Components/BelorShortcutRecorderModel.h"
#include "Fakes/FakeKeyGrabber.h"
#include "Fakes/FakeUserDefaults.h"
#include "Store/FileUserDefaults.h"
#include "Support/TestEnvironment.h"
#include "Views/MenuBar/Logic/PanelHotkey.h"
#include "Views/MenuBar/Logic/SystemHotkeyStore.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vimo {
namespace {

using Mods = BelorShortcut::Modifiers;

// The registry's prefix followed by the shortcut's name, togglePanel.
const QString kKey = QStringLiteral("GlobalShortcut.togglePanel");
const BelorShortcut kDefault = PanelHotkey::defaultShortcut;
// Key code 40 is the K key and 8 the C key, as the grabs below show. In the stored form control is
// 4 and option 8, so this shortcut is written as modifiers 12.
const BelorShortcut kControlOptionK{40, Mods::control() | Mods::option()};
const KeyGrab kDefaultGrab{'c', 1 | 64}; // Shift + Super
// Control + Alt, the X11 masks for control and option.
const KeyGrab kControlOptionKGrab{'k', 4 | 8};

// The warnings of the "app" category while it lives.
struct Warnings {
    // Qt takes a plain function as its message handler, so the lambda cannot capture and reaches
    // the list through this static. Only one Warnings may live at a time.
    static inline QStringList* sink = nullptr;
    QStringList lines;
    QtMessageHandler previous;
    Warnings() {
        sink = &lines;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
            // Anything that does not match is dropped while this object lives, not passed on to
            // the previous handler.
            if (type == QtWarningMsg && QString::fromLatin1(ctx.category).endsWith(QLatin1String(".app")))
                sink->append(msg);
        });
    }
    ~Warnings() {
        // The handler goes back first; the other order would leave a moment in which a warning
        // meets a null sink.
        qInstallMessageHandler(previous);
        sink = nullptr;
    }
};

// One registry over fakes for storage and key grabbing. The fakes are declared before the registry
// because it is built on them and is destroyed before them. It sits behind a pointer so that a
// test can end it early and look at what the grabber still holds.
struct Registry {
    test::FakeUserDefaults defaults;
    test::FakeKeyGrabber grabber;
    std::unique_ptr<GlobalShortcutRegistry> registry = std::make_unique<GlobalShortcutRegistry>(defaults, grabber);
    SystemHotkeyStore store{*registry};
    int fired = 0;

    // Kept apart from construction, because a test also checks the state before any handler
    // exists.
    void registerHandler() {
        registry->onKeyDown(SystemHotkeyStore::togglePanel(), [this] { ++fired; });
    }
};

TEST(SystemHotkeyStore, ReadsWhatTheRegistryKeepsAndTheDefaultWhenNeverSetOrUnreadable) {
    // The two optionals mean different things: no `stored` value is a shortcut that was never set,
    // while no `expected` value is one the user cleared.
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;
        std::optional<BelorShortcut> expected;
        bool warns;
    };
    // Values that can be made sense of are repaired silently, the rest give the default and a
    // warning. Modifiers 30 are 2 + 4 + 8 + 16; dropping Lock (2) and NumLock (16) leaves 12,
    // control and option. A key code of 70000 is brought down to 65535, but 8.5 is refused rather
    // than rounded. 4294967296 is 2 to the 32nd, the first number that no longer fits in 32 bits.
    const Case cases[] = {
        {"never set", std::nullopt, kDefault, false},
        {"cleared", R"({"cleared":true})", std::nullopt, false},
        {"set", R"({"keyCode":40,"modifiers":12})", kControlOptionK, false},
        {"extra fields are ignored", R"({"keyCode":40,"modifiers":12,"note":"x"})", kControlOptionK, false},
        {"cleared false reads the combination", R"({"cleared":false,"keyCode":40,"modifiers":12})", kControlOptionK,
         false},
        {"Lock and NumLock bits are no modifiers", R"({"keyCode":40,"modifiers":30})", kControlOptionK, false},
        {"negative key code clamps to 0", R"({"keyCode":-5,"modifiers":64})", BelorShortcut{0, Mods::command()}, false},
        {"huge key code clamps to 65535", R"({"keyCode":70000,"modifiers":64})", BelorShortcut{65535, Mods::command()},
         false},
        {"not JSON", "⇧⌘C", kDefault, true},
        {"empty file", "", kDefault, true},
        {"an array", "[8,65]", kDefault, true},
        {"key code as text", R"({"keyCode":"8","modifiers":65})", kDefault, true},
        {"fractional key code", R"({"keyCode":8.5,"modifiers":65})", kDefault, true},
        {"no modifiers", R"({"keyCode":40})", kDefault, true},
        {"negative modifiers", R"({"keyCode":40,"modifiers":-1})", kDefault, true},
        {"modifiers beyond 32 bits", R"({"keyCode":40,"modifiers":4294967296})", kDefault, true},
    };
    for (const Case& c : cases) {
        Registry r;
        if (c.stored)
            r.defaults.seed(kKey, *c.stored);
        Warnings warnings;
        EXPECT_EQ(r.store.shortcut(), c.expected) << c.name;
        // A second read, through a new store on the same registry. Together with the read above it
        // makes the single warning expected below prove that repeats stay silent.
        EXPECT_EQ(PanelHotkey(std::make_shared<SystemHotkeyStore>(*r.registry)).shortcut(), c.expected) << c.name;
        EXPECT_EQ(r.defaults.writes(), QStringList()) << c.name << ": reading writes nothing";
        EXPECT_EQ(r.defaults.value(kKey), c.stored) << c.name << ": the stored value stays as it was";
        if (c.warns) {
            // ASSERT, because the next lines index the list.
            ASSERT_EQ(warnings.lines.size(), 1) << c.name << ": reported once, not on every read";
            // The warning has to name both the stored key and the combination that applies
            // instead.
            EXPECT_TRUE(warnings.lines[0].contains(kKey)) << c.name << ": " << warnings.lines[0].toStdString();
            EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("⇧⌘C"))) << c.name;
        } else {
            EXPECT_EQ(warnings.lines, QStringList()) << c.name;
        }
    }
}

// Here the storage itself fails, unlike the cases above where a value arrives but cannot be
// understood. The outcome is the same default, with the storage's own error text in the warning.
TEST(SystemHotkeyStore, ARefusedReadIsReportedAndTheDefaultApplies) {
    Registry r;
    r.defaults.failReads = true;
    Warnings warnings;
    EXPECT_EQ(r.store.shortcut(), kDefault);
    ASSERT_EQ(warnings.lines.size(), 1);
    EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("read refused")));
}

TEST(SystemHotkeyStore, RoundTripsThroughTheFilesAcrossLaunches) {
    test::TempDir dir;
    const QString folder = dir.path() + QStringLiteral("/config");
    test::FakeKeyGrabber grabber;
    // Each call builds storage, registry and store anew over the same folder and destroys them at
    // the end, so a value can pass from one launch to the next only through the files.
    auto launch = [&](const std::function<void(SystemHotkeyStore&)>& body) {
        FileUserDefaults defaults(folder);
        GlobalShortcutRegistry registry(defaults, grabber);
        SystemHotkeyStore store(registry);
        body(store);
    };
    launch([](SystemHotkeyStore& s) { EXPECT_EQ(s.shortcut(), kDefault) << "a fresh installation"; });
    launch([](SystemHotkeyStore& s) { s.setShortcut(kControlOptionK); });
    launch([](SystemHotkeyStore& s) {
        EXPECT_EQ(s.shortcut(), kControlOptionK) << "survives a restart";
        // Clearing has to leave a record of its own. If it merely removed the entry, the next
        // launch would find nothing stored and bring the default back.
        s.setShortcut(std::nullopt);
    });
    launch([](SystemHotkeyStore& s) {
        EXPECT_EQ(s.shortcut(), std::nullopt) << "cleared is not never set";
        s.setShortcut(kDefault);
    });
    launch([](SystemHotkeyStore& s) { EXPECT_EQ(s.shortcut(), kDefault); });

    // Every modifier set and a spread of key codes come back as they went in.
    for (qint64 raw = 0; raw < 16; ++raw)
        for (quint16 code : {quint16(0), quint16(8), quint16(49), quint16(122), quint16(65535)}) {
            // 16 modifier values with 5 key codes give 80 combinations, each written in one launch
            // and read in the next. Raw 0, no modifier at all, has to come back too, whereas a
            // record lacking the modifiers field counts as unreadable.
            const BelorShortcut s{code, Mods(raw)};
            launch([&](SystemHotkeyStore& store) { store.setShortcut(s); });
            launch([&](SystemHotkeyStore& store) { EXPECT_EQ(store.shortcut(), s) << raw << " " << code; });
        }
}

TEST(SystemHotkeyStore, AWriteThatFailsIsReportedAndHoldsForTheSession) {
    Registry r;
    // With a handler registered the default is grabbed, so the test can see the grab move to the
    // new combination although saving fails.
    r.registerHandler();
    r.defaults.failWrites = true;
    Warnings warnings;
    r.store.setShortcut(kControlOptionK);
    ASSERT_EQ(warnings.lines.size(), 1);
    EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("write refused")));
    EXPECT_EQ(r.store.shortcut(), kControlOptionK);
    EXPECT_TRUE(r.grabber.press(kControlOptionKGrab));
    // The old combination must be released even though the files still hold the old state.
    EXPECT_FALSE(r.grabber.press(kDefaultGrab));
    EXPECT_EQ(r.fired, 1);
    // The store says so, so the recorder that made the change can: the combination is gone at the next start.
    EXPECT_FALSE(r.store.isSaved());
    // A later write that succeeds clears the unsaved state again.
    r.defaults.failWrites = false;
    r.store.setShortcut(kDefault);
    EXPECT_TRUE(r.store.isSaved());
}

// Walks one registry through its whole life, so each step starts from the state the previous one
// left. `fired` counts the handler's runs across all steps: 1 after the first press, 2 after
// resuming, 3 after the change of combination.
TEST(GlobalShortcutRegistry, GrabsOnceAHandlerIsRegisteredAndFollowsSetClearAndPause) {
    Registry r;
    EXPECT_EQ(r.store.shortcut(), kDefault);
    EXPECT_TRUE(r.grabber.grabs.isEmpty()) << "nothing is grabbed before the handler is registered";
    r.registerHandler();
    EXPECT_EQ(r.grabber.grabs.value(QStringLiteral("togglePanel")), kDefaultGrab);
    EXPECT_EQ(r.registry->grabStatus(SystemHotkeyStore::togglePanel()), KeyGrabStatus::grabbed);
    EXPECT_TRUE(r.grabber.press(kDefaultGrab));
    EXPECT_EQ(r.fired, 1);

    // Pausing releases the grab but keeps the shortcut, which is why resuming can restore it
    // without a new set.
    r.store.setPaused(true);
    EXPECT_TRUE(r.grabber.grabs.isEmpty()) << "paused is ungrabbed";
    EXPECT_FALSE(r.grabber.press(kDefaultGrab));
    r.store.setPaused(false);
    EXPECT_TRUE(r.grabber.press(kDefaultGrab));
    EXPECT_EQ(r.fired, 2);

    r.store.setShortcut(kControlOptionK);
    EXPECT_FALSE(r.grabber.press(kDefaultGrab)) << "the old combination does nothing";
    EXPECT_TRUE(r.grabber.press(kControlOptionKGrab));
    EXPECT_EQ(r.fired, 3);

    r.store.setShortcut(std::nullopt);
    EXPECT_TRUE(r.grabber.grabs.isEmpty()) << "cleared is ungrabbed";
    // No status at all, as opposed to taken or unavailable, means there is no shortcut to grab.
    EXPECT_EQ(r.registry->grabStatus(SystemHotkeyStore::togglePanel()), std::nullopt);
    r.store.setPaused(true);
    r.store.setPaused(false);
    EXPECT_TRUE(r.grabber.grabs.isEmpty()) << "resuming does not bring a cleared shortcut back";

    // Recording while paused: the new combination is grabbed when recording ends, not before.
    r.store.setPaused(true);
    r.store.setShortcut(kDefault);
    EXPECT_TRUE(r.grabber.grabs.isEmpty());
    r.store.setPaused(false);
    EXPECT_EQ(r.grabber.grabs.value(QStringLiteral("togglePanel")), kDefaultGrab);

    // The store was built on this registry, so it must not be used after this line.
    r.registry.reset();
    EXPECT_TRUE(r.grabber.grabs.isEmpty()) << "the registry gives its grabs back when it goes";
}

TEST(GlobalShortcutRegistry, ACombinationAnotherProgramHoldsIsReportedAndAnsweredAsTaken) {
    Registry r;
    // Set before the handler is registered, since registering is what tries the grab.
    r.grabber.heldByOthers = {kDefaultGrab};
    Warnings warnings;
    r.registerHandler();
    EXPECT_EQ(r.registry->grabStatus(SystemHotkeyStore::togglePanel()), KeyGrabStatus::taken);
    ASSERT_EQ(warnings.lines.size(), 1);
    EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("another program"))) << warnings.lines[0].toStdString();
    EXPECT_TRUE(warnings.lines[0].contains(QStringLiteral("⇧⌘C")));

    // The answer is a phrase, not a flag, because the recorder puts it into its message: "Already
    // used by" followed by this text.
    EXPECT_EQ(r.store.usedBy(kDefault), QStringLiteral("another application"));
    EXPECT_EQ(r.store.usedBy(kControlOptionK), std::nullopt);

    // The recorder's lookup: the taken combination shows the note and is not recorded; a free one is.
    BelorShortcutRecorderModel recorder(r.store.shortcut(), PanelHotkey::defaultShortcut,
                                        [&](const BelorShortcut& s) { return r.store.usedBy(s); });
    recorder.startRecording();
    recorder.keyDown(kDefault.keyCode, kDefault.modifiers);
    // ASSERT, because the next line dereferences the problem.
    ASSERT_TRUE(recorder.problem());
    EXPECT_EQ(recorder.problem()->message(), QStringLiteral("Already used by another application. Try another."));
    EXPECT_TRUE(recorder.isRecording());
    // A refused combination leaves the recorder recording, so the next key press is taken without
    // starting again.
    recorder.keyDown(kControlOptionK.keyCode, kControlOptionK.modifiers);
    EXPECT_EQ(recorder.shortcut(), kControlOptionK);
}

// A shortcut that no key can produce is a third outcome beside grabbed and taken. The new value
// still replaces the old one, so the earlier grab has to go even though nothing takes its place.
TEST(GlobalShortcutRegistry, AKeyCodeWithoutAKeyIsReportedAndLeavesNothingGrabbed) {
    Registry r;
    r.registerHandler();
    Warnings warnings;
    r.store.setShortcut(BelorShortcut{10, Mods::command()}); // the ISO section key: no keysym of its own
    EXPECT_EQ(r.registry->grabStatus(SystemHotkeyStore::togglePanel()), KeyGrabStatus::unavailable);
    EXPECT_TRUE(r.grabber.grabs.isEmpty()) << "the old combination is not left grabbed";
    EXPECT_EQ(warnings.lines.size(), 1);
    // No value here means only that no other user of the combination is known, not that it can be
    // grabbed.
    EXPECT_EQ(r.store.usedBy(BelorShortcut{10, Mods::command()}), std::nullopt);
    EXPECT_EQ(r.grabber.probes, 0) << "nothing to ask the server about";
}

// The test calls the grabber's callback itself, in place of a real change of the keyboard mapping.
// The registry must take over the reported status, and only a failure is worth a warning.
TEST(GlobalShortcutRegistry, ARegrabAfterAMappingChangeIsReportedWhenItFails) {
    Registry r;
    r.registerHandler();
    Warnings warnings;
    r.grabber.onRegrabbed(QStringLiteral("togglePanel"), KeyGrabStatus::grabbed);
    EXPECT_EQ(warnings.lines, QStringList());
    r.grabber.onRegrabbed(QStringLiteral("togglePanel"), KeyGrabStatus::taken);
    EXPECT_EQ(r.registry->grabStatus(SystemHotkeyStore::togglePanel()), KeyGrabStatus::taken);
    EXPECT_EQ(warnings.lines.size(), 1);
}

// A store that records what reaches it.
struct RecordingStore final : HotkeyStoring {
    std::optional<BelorShortcut> stored;
    QList<std::optional<BelorShortcut>> writes;
    QList<bool> pauses;
    std::optional<BelorShortcut> shortcut() const override { return stored; }
    // Keeps the value as well as the history, so that a hotkey made later on this store reads the
    // latest write.
    void setShortcut(std::optional<BelorShortcut> s) override {
        stored = s;
        writes.append(s);
    }
    void setPaused(bool paused) override { pauses.append(paused); }
};

// A PanelHotkey reads its store when it is made and then answers from its own copy. Setting
// compares with that copy, and an equal value neither writes nor signals.
TEST(PanelHotkey, ReadsTheStoreOnceAndWritesOnlyChanges) {
    auto store = std::make_shared<RecordingStore>();
    store->stored = kDefault;
    PanelHotkey hotkey(store);
    QSignalSpy changed(&hotkey, &PanelHotkey::shortcutChanged);
    EXPECT_EQ(hotkey.shortcut(), kDefault);
    EXPECT_TRUE(store->writes.isEmpty()) << "made without writing anything back";

    hotkey.setShortcut(kDefault);
    EXPECT_TRUE(store->writes.isEmpty()) << "the value it already has writes nothing";
    EXPECT_EQ(changed.count(), 0);

    hotkey.setShortcut(BelorShortcut{8, Mods::shift() | Mods::control()});
    hotkey.setShortcut(std::nullopt);
    // The second clearing changes nothing, so of the four sets in this test only two reach the
    // store and signal.
    hotkey.setShortcut(std::nullopt);
    EXPECT_EQ(store->writes,
              (QList<std::optional<BelorShortcut>>{BelorShortcut{8, Mods::shift() | Mods::control()}, std::nullopt}));
    EXPECT_EQ(changed.count(), 2);

    // Another instance's change reaches this one only through the store.
    PanelHotkey other(store);
    other.setShortcut(kControlOptionK);
    // The store now holds Control + Option + K, yet this instance still gives the cleared value it
    // set itself; a newly made one sees the change.
    EXPECT_EQ(hotkey.shortcut(), std::nullopt);
    EXPECT_EQ(PanelHotkey(store).shortcut(), kControlOptionK);
}

TEST(PanelHotkey, DefaultIsShiftCommandC) {
    EXPECT_EQ(PanelHotkey::defaultShortcut.keyCode, 8);
    EXPECT_EQ(PanelHotkey::defaultShortcut.modifiers, Mods::shift() | Mods::command());
    EXPECT_EQ(PanelHotkey::defaultShortcut.compactDescription(), QStringLiteral("⇧⌘C"));
    EXPECT_EQ(SystemHotkeyStore::togglePanel().rawValue, QStringLiteral("togglePanel"));
    // 65 is shift (1) plus command (64), the same number as the mask in kDefaultGrab. Changing the
    // name or these numbers would break the link to settings already saved.
    EXPECT_EQ(SystemHotkeyStore::togglePanel().defaultCombination, (ShortcutCombination{8, 65}));
}

} // namespace
} // namespace vimo
