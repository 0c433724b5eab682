/*
 * Keeps each named shortcut's combination, enabled flag and handlers in names_ and brings the key
 * grabs in line with them. Setting a combination, switching a name on or off and adding a handler
 * change that state first and then call apply(), which grabs or ungrabs and logs the outcome. Key
 * presses come back through the callbacks installed by the constructor, which look the name up and
 * run its handlers. A stored combination is read when first needed and then held in memory.
 */
#include "Views/MenuBar/Logic/GlobalShortcutRegistry.h"

#include "BelorDesign/Components/BelorShortcut.h"
#include "BelorDesign/Components/KeyCodeTable.h"
#include "Core/Logging.h"
#include "Models/JsonReading.h"
#include "Store/UserDefaults.h"

#include <QJsonObject>

namespace vimo {

namespace {

// Clearing writes a value of its own: with nothing stored, read() would bring the default back at
// the next start.
QByteArray encode(const std::optional<ShortcutCombination>& combination) {
    QJsonObject object;
    if (combination) {
        object.insert(QStringLiteral("keyCode"), double(combination->keyCode));
        object.insert(QStringLiteral("modifiers"), double(combination->modifierFlags));
    } else {
        object.insert(QStringLiteral("cleared"), true);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

struct Decoded {
    std::optional<ShortcutCombination> combination; // none: cleared
    QString problem;                                // non-empty: unreadable
};

// A true "cleared" wins over any key code beside it. The key code's range is not checked here:
// 70000 decodes, and keyGrab() then refuses it, so the shortcut is reported as unavailable.
Decoded decode(const QByteArray& bytes) {
    const QJsonDocument doc = json::parseDocument(bytes);
    if (!doc.isObject())
        return {std::nullopt, QStringLiteral("not a JSON object")};
    const QJsonObject object = doc.object();
    if (json::readBool(object.value(QStringLiteral("cleared"))).value_or(false))
        return {};
    const std::optional<qint64> keyCode = json::readInt64(object.value(QStringLiteral("keyCode")));
    if (!keyCode)
        return {std::nullopt, QStringLiteral("no whole-number key code")};
    const std::optional<qint64> modifiers = json::readInt64(object.value(QStringLiteral("modifiers")));
    // The range is tested before the cast to quint32, which would turn 4294967296 into 0, a
    // combination without modifiers.
    if (!modifiers || *modifiers < 0 || *modifiers > 0xffffffffLL)
        return {std::nullopt, QStringLiteral("no modifier flags between 0 and 4294967295")};
    return {ShortcutCombination{*keyCode, quint32(*modifiers)}, {}};
}

QString describe(const std::optional<ShortcutCombination>& combination) {
    if (!combination)
        return QStringLiteral("none");
    // Outside 16 bits the plain number is logged, since the cast below would turn 65544 into 8 and
    // name a different key.
    if (combination->keyCode < 0 || combination->keyCode > 0xffff)
        return QStringLiteral("key code %1").arg(combination->keyCode);
    return BelorShortcut{quint16(combination->keyCode),
                         BelorShortcut::Modifiers::fromX11State(combination->modifierFlags)}
        .compactDescription();
}

} // namespace

GlobalShortcutRegistry::GlobalShortcutRegistry(UserDefaults& defaults, GlobalKeyGrabbing& grabber)
    : defaults_(defaults), grabber_(grabber) {
    grabber_.onPressed = [this](const QString& name, quint32 time) {
        auto it = names_.constFind(name);
        if (it == names_.constEnd() || !it->enabled)
            return;
        // Set before the handlers run, so that they can already ask lastKeyDownTime() for this
        // press.
        lastKeyDownTime_ = time;
        qCInfo(lcApp, "Shortcut \"%s\" pressed", qUtf8Printable(name));
        const QList<std::function<void()>> handlers = it->handlers; // a handler may register another
        for (const auto& handler : handlers)
            handler();
    };
    grabber_.onRegrabbed = [this](const QString& name, KeyGrabStatus status) {
        auto it = names_.find(name);
        // Only names that apply() wants grabbed take a new status; a repeat of the same status is
        // not logged again.
        if (it == names_.end() || !it->grabbed)
            return;
        if (status != it->status)
            report(name, status);
        it->status = status;
    };
}

// The grabber outlives the registry and its callbacks capture this, so they are detached before
// the grabs are released.
GlobalShortcutRegistry::~GlobalShortcutRegistry() {
    grabber_.onPressed = nullptr;
    grabber_.onRegrabbed = nullptr;
    for (auto it = names_.begin(); it != names_.end(); ++it)
        if (it->grabbed)
            grabber_.ungrab(it.key());
}

QString GlobalShortcutRegistry::defaultsKey(const QString& name) {
    return QStringLiteral("GlobalShortcut.") + name;
}

// Creates the entry on first use: enabled, saved, not grabbed. Inserting another name may move the
// entries, so the reference must not be kept across that.
GlobalShortcutRegistry::NameState& GlobalShortcutRegistry::state(const ShortcutName& name) {
    return names_[name.rawValue];
}

std::optional<ShortcutCombination> GlobalShortcutRegistry::read(const ShortcutName& name) {
    const QString key = defaultsKey(name.rawValue);
    std::optional<QByteArray> bytes;
    try {
        bytes = defaults_.data(key);
    } catch (const UserDefaultsError& e) {
        qCWarning(lcApp, "Could not read the shortcut \"%s\" (%s); using its default %s", qUtf8Printable(name.rawValue),
                  e.what(), qUtf8Printable(describe(name.defaultCombination)));
        return name.defaultCombination;
    }
    if (!bytes)
        return name.defaultCombination;
    const Decoded decoded = decode(*bytes);
    // The problem is tested first because a cleared shortcut and an unreadable one both come
    // without a combination, yet only the unreadable one falls back to the default.
    if (!decoded.problem.isEmpty()) {
        qCWarning(lcApp,
                  "The stored shortcut \"%s\" in %s cannot be read (%s); using its default %s until a new one is "
                  "recorded",
                  qUtf8Printable(name.rawValue), qUtf8Printable(key), qUtf8Printable(decoded.problem),
                  qUtf8Printable(describe(name.defaultCombination)));
        return name.defaultCombination;
    }
    return decoded.combination;
}

std::optional<ShortcutCombination> GlobalShortcutRegistry::combination(const ShortcutName& name) {
    NameState& s = state(name);
    // The outer optional says whether the value has been read, the inner one whether there is a
    // combination. A cleared shortcut is therefore remembered as such and not read again.
    if (!s.current)
        s.current = read(name);
    return *s.current;
}

void GlobalShortcutRegistry::setCombination(const ShortcutName& name, std::optional<ShortcutCombination> combination) {
    NameState& s = state(name);
    // Set before the write, so the choice holds even if storing fails, and before apply(), which
    // gets it back through combination().
    s.current = combination;
    try {
        defaults_.setData(defaultsKey(name.rawValue), encode(combination));
        s.saved = true;
    } catch (const UserDefaultsError& e) {
        s.saved = false;
        qCWarning(lcApp, "Could not store the shortcut \"%s\" (%s); %s holds until Vimo quits",
                  qUtf8Printable(name.rawValue), e.what(), qUtf8Printable(describe(combination)));
    }
    apply(name);
}

bool GlobalShortcutRegistry::isSaved(const ShortcutName& name) const {
    const auto it = names_.constFind(name.rawValue);
    return it == names_.constEnd() || it->saved;
}

void GlobalShortcutRegistry::setEnabled(const ShortcutName& name, bool enabled) {
    NameState& s = state(name);
    // Without a real change there is no new grab and no repeated log line.
    if (s.enabled == enabled)
        return;
    s.enabled = enabled;
    apply(name);
}

bool GlobalShortcutRegistry::isEnabled(const ShortcutName& name) const {
    const auto it = names_.constFind(name.rawValue);
    return it == names_.constEnd() || it->enabled;
}

void GlobalShortcutRegistry::onKeyDown(const ShortcutName& name, std::function<void()> handler) {
    state(name).handlers.append(std::move(handler));
    // The first handler is what makes the name eligible for a grab; until then apply() leaves it
    // ungrabbed.
    apply(name);
}

// None when the key code does not fit 16 bits or has no keysym. Modifiers 81 (64 + 16 + 1) come
// out as 65, Super and Shift, because bit 16 is not one of the four.
std::optional<KeyGrab> GlobalShortcutRegistry::keyGrab(const ShortcutCombination& combination) {
    if (combination.keyCode < 0 || combination.keyCode > 0xffff)
        return std::nullopt;
    const std::optional<quint32> keysym = KeyCodeTable::keysym(quint16(combination.keyCode));
    if (!keysym)
        return std::nullopt;
    // Only the four modifiers a shortcut can have; Lock, NumLock and the rest are the grabber's to vary.
    return KeyGrab{*keysym, BelorShortcut::Modifiers::fromX11State(combination.modifierFlags).x11State()};
}

void GlobalShortcutRegistry::apply(const ShortcutName& name) {
    NameState& s = state(name);
    const std::optional<ShortcutCombination> wanted = combination(name);
    const std::optional<KeyGrab> grab = wanted ? keyGrab(*wanted) : std::nullopt;
    // A combination that gives no grab does not end here: it goes on below, so that it is reported
    // as unavailable instead of silently ignored.
    if (s.handlers.isEmpty() || !s.enabled || !wanted) {
        if (s.grabbed)
            grabber_.ungrab(name.rawValue);
        s.grabbed = false;
        return;
    }
    // Means that a grab is wanted, not that it succeeded. It stays true for a taken combination
    // too, so grabStatus() can tell that and onRegrabbed can later update it.
    s.grabbed = true;
    const KeyGrabStatus status = grab ? grabber_.grab(name.rawValue, *grab) : KeyGrabStatus::unavailable;
    if (!grab)
        grabber_.ungrab(name.rawValue); // nothing of the old combination stays behind
    s.status = status;
    report(name.rawValue, status);
}

void GlobalShortcutRegistry::report(const QString& name, KeyGrabStatus status) {
    const NameState& s = names_[name];
    const QString what = describe(s.current.value_or(std::nullopt));
    switch (status) {
    case KeyGrabStatus::grabbed:
        qCInfo(lcApp, "Shortcut \"%s\" is %s", qUtf8Printable(name), qUtf8Printable(what));
        break;
    case KeyGrabStatus::taken:
        qCWarning(lcApp, "Shortcut \"%s\" (%s) is held by another program and does nothing; record another one",
                  qUtf8Printable(name), qUtf8Printable(what));
        break;
    case KeyGrabStatus::unavailable:
        qCWarning(lcApp,
                  "Shortcut \"%s\" (%s) cannot be grabbed: no X11 display, or no key of the keyboard layout "
                  "types it",
                  qUtf8Printable(name), qUtf8Printable(what));
        break;
    }
}

// A combination that keyGrab() cannot translate also gives none, so none does not promise that a
// grab would work.
std::optional<QString> GlobalShortcutRegistry::usedBy(const ShortcutCombination& combination) {
    const std::optional<KeyGrab> grab = keyGrab(combination);
    if (grab && grabber_.isTakenByAnotherProgram(*grab))
        return QStringLiteral("another application");
    return std::nullopt;
}

std::optional<KeyGrabStatus> GlobalShortcutRegistry::grabStatus(const ShortcutName& name) const {
    const auto it = names_.constFind(name.rawValue);
    if (it == names_.constEnd() || !it->grabbed)
        return std::nullopt;
    return it->status;
}

} // namespace vimo
