/*
 * Runs a PanelViewModel against in-memory fakes, so a test can decide what history it sees and
 * inspect what it asks for. A test fills the store, calls make(), then acts through type() and
 * key(), which run the held jobs before returning. Requests end up in the records of ListStore and
 * FakeRouter and in the fixture's callback counters, while the resulting state is read back
 * through rowIDs(), sectionTitles() and selected(). These helpers dereference vm, which is null
 * until make() has run.
 */
#pragma once

#include "Engine/Cleanup/TextCleaner.h"
#include "Engine/Storage/ThumbnailCache.h"
#include "Fakes/FakeDateProvider.h"
#include "Fakes/FakeFrontmostApp.h"
#include "Fakes/FakePanelPaster.h"
#include "Fakes/NullHistoryStore.h"
#include "Fakes/PasteFakes.h"
#include "Protocols/AppServices.h"
#include "Support/HeldExecutor.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/QStringPrinter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMap>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace vimo::test {

// A history the test fills. items() answers in list order, filtered the plain way (free text and application
// name contained, case-insensitive; kind equal), and remembers the thread it was asked on.
class ListStore final : public NullHistoryStore {
public:
    // setPinned() and deleteItems() edit this list in place, so the next items() call answers with
    // the changed history.
    QList<ClipItem> list;
    QMap<qint64, QList<ClipRepresentation>> reps; // an item without an entry cannot be read
    bool failReads = false;
    bool failWrites = false;

    QList<SearchQuery> queries;
    QList<QThread*> fetchThreads;          // of items()
    QList<QThread*> representationThreads; // of representations()
    QList<std::pair<bool, qint64>> pins;
    QList<QList<qint64>> deletions;
    QList<std::tuple<qint64, QList<QString>, std::optional<Date>>> markedSensitive;
    QList<qint64> markedNotSecret;

    // The query and thread are recorded before the failure check, so a read that throws still
    // counts as an attempt.
    QList<ClipItem> items(const SearchQuery& query, int limit) override {
        std::lock_guard lock(mutex_);
        queries.append(query);
        fetchThreads.append(QThread::currentThread());
        if (failReads)
            throw HistoryError("read failed");
        QList<ClipItem> found;
        for (const ClipItem& item : list) {
            if (!query.text.isEmpty() && !item.title.contains(query.text, Qt::CaseInsensitive))
                continue;
            // An item without an application name is compared as an empty string, so any non-empty
            // application filter leaves it out.
            if (query.app && !item.sourceAppName.value_or(QString()).contains(*query.app, Qt::CaseInsensitive))
                continue;
            if (query.kind && item.kind != *query.kind)
                continue;
            // A limit of 0 or below yields an empty list, because the size is compared before each
            // append.
            if (found.size() < limit)
                found.append(item);
        }
        return found;
    }
    // Ignores failReads: a read fails here only when the id has no entry in reps. An entry holding
    // an empty list is returned as it is.
    QList<ClipRepresentation> representations(qint64 id) override {
        std::lock_guard lock(mutex_);
        representationThreads.append(QThread::currentThread());
        if (!reps.contains(id))
            throw HistoryError("no such item");
        return reps.value(id);
    }
    // As in the other write methods, the call is recorded first and fail() comes before any
    // change. With failWrites set, a test therefore sees the attempt in pins while list stays as
    // it was.
    void setPinned(bool pinned, qint64 id) override {
        pins.append({pinned, id});
        fail();
        for (ClipItem& item : list)
            if (item.id == id)
                item.isPinned = pinned;
    }
    void deleteItems(const QList<qint64>& ids) override {
        deletions.append(ids);
        fail();
        list.removeIf([&](const ClipItem& item) { return ids.contains(item.id); });
    }
    // Only records the call. The item in list keeps its isSensitive and secretKinds, so a later
    // items() returns it unchanged.
    void markSensitive(qint64 id, const QList<QString>& kinds, std::optional<Date> expiresAt) override {
        markedSensitive.append({id, kinds, expiresAt});
        fail();
    }
    void markNotSecret(qint64 id) override {
        markedNotSecret.append(id);
        fail();
    }

private:
    void fail() const {
        if (failWrites)
            throw HistoryError("write failed");
    }
    std::mutex mutex_;
};

class FakeRouter final : public AppRouting {
public:
    // An entry of nullopt means settings were opened without naming a section, which differs from
    // no entry at all.
    QList<std::optional<SettingsSection>> settingsOpened;
    int onboardingOpened = 0;
    int pasteboardSettingsOpened = 0;
    int accessibilityRequests = 0;
    void openSettings(std::optional<SettingsSection> section) override { settingsOpened.append(section); }
    void openOnboarding() override { ++onboardingOpened; }
    void openPasteboardPrivacySettings() override { ++pasteboardSettingsOpened; }
    void requestAccessibility() override { ++accessibilityRequests; }
};

inline ClipItem textItem(qint64 id, const QString& title, const QString& app = QStringLiteral("Editor")) {
    ClipItem item;
    item.id = id;
    item.kind = ClipKind::text;
    item.title = title;
    item.sourceAppName = app;
    return item;
}

// Takes the item by value, so the caller's copy stays unpinned and the helpers can be nested, as
// in pinned(sensitive(textItem(1, "a"))).
inline ClipItem pinned(ClipItem item) {
    item.isPinned = true;
    return item;
}

inline ClipItem sensitive(ClipItem item) {
    item.isSensitive = true;
    item.secretKinds = {QStringLiteral("password")};
    return item;
}

// Encodes a plain red image in memory. Both sides must be above zero: a null image is not saved,
// and the result would be empty.
inline QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The view model over fakes, with the panel open; every background job is held until settle().
class ViewModelTest : public ::testing::Test {
protected:
    ListStore store;
    FakePanelPaster paster;
    StaticSettings settings;
    TextCleaner cleaner;
    SimplePreparer preparer;
    FakeFrontmostApp frontmost;
    FakeRouter router;
    FakeDateProvider dates;
    ThumbnailCache thumbnails{16'777'216};
    HeldExecutor jobs;
    // Read through a lambda each time the view model's status provider is called, so a test can
    // change it and call open() to pass the new value on.
    PanelStatus statusNow;
    // Declared after the fakes it is built from, so it is destroyed before them.
    std::unique_ptr<PanelViewModel> vm;

    int closes = 0;
    int refocuses = 0;
    QList<bool> copiedNotices;
    QList<qint64> redactedNotices;

    // Ten text items, "item 1" to "item 10", from the editor.
    void fillTen() {
        // Searching is by containment, so "item 1" matches two of these, ids 1 and 10, while "item
        // 2" matches one.
        for (qint64 id = 1; id <= 10; ++id)
            store.list.append(textItem(id, QStringLiteral("item %1").arg(id)));
    }
    // Fill the store and adjust settings first, since this already loads the panel. The callbacks
    // are attached after construction but before settle(), so jobs queued by the constructor
    // finish with the counters in place.
    void make() {
        vm = std::make_unique<PanelViewModel>(
            store, paster, settings, cleaner, preparer, frontmost, router, [this] { return statusNow; }, dates,
            thumbnails, QTimeZone::utc(), jobs.executor());
        vm->onClose = [this] { ++closes; };
        vm->onRefocus = [this] { ++refocuses; };
        vm->onCopied = [this](bool missing) { copiedNotices.append(missing); };
        vm->onRedacted = [this](qint64 count) { redactedNotices.append(count); };
        settle();
        open();
    }
    // What the controller does at each opening.
    void open() {
        vm->setPanelOpen(true);
        vm->resetSession();
        vm->setStatus(vm->statusProvider()());
        vm->reload();
        settle();
    }
    void settle() { jobs.runAll(); }
    void type(const QString& text) {
        // Sets the whole text in one step, so the view model sees one query change, not one per
        // letter.
        vm->setQuery(text);
        settle();
    }
    void key(const PanelIntent& intent) {
        vm->handle(intent);
        settle();
    }
    void key(PanelIntent::Kind kind) { key(PanelIntent::of(kind)); }
    QList<qint64> rowIDs() const {
        QList<qint64> ids;
        for (const PanelRow& row : vm->rows())
            ids.append(row.id());
        return ids;
    }
    QStringList sectionTitles() const {
        QStringList titles;
        for (const PanelSection& s : vm->sections())
            titles << s.title;
        return titles;
    }
    QList<qint64> selected() const {
        // Sorted so that tests can compare with a fixed list; the result says nothing about the
        // order in which rows were selected.
        QList<qint64> ids = vm->selection().ids.values();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

} // namespace vimo::test
