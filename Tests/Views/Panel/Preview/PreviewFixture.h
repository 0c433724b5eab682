/*
 * Sets up a preview builder on fakes that a test can script and inspect, and prints previews when
 * a comparison fails. A test fills the store, changes the settings, clock or front app, calls the
 * builder and then reads the logs that the store and the cleaner keep. GoogleTest constructs a new
 * fixture for each test, so entries and logs start empty.
 */
#pragma once

#include "Engine/Cleanup/TextCleaner.h"
#include "Fakes/FakeDateProvider.h"
#include "Fakes/FakeFrontmostApp.h"
#include "Fakes/NullHistoryStore.h"
#include "Fakes/PasteFakes.h"
#include "Views/Panel/Logic/PanelPreviewBuilder.h"
#include "Views/Panel/QStringPrinter.h"

#include <QMap>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <type_traits>

namespace vimo {

// Readable failures: the case and the texts of a preview.
inline void PrintTo(const PanelPreview& p, std::ostream* os) {
    const auto q = [](const QString& s) { return "\"" + s.toStdString() + "\""; };
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, PanelPreview::Text>)
                *os << "text(" << q(c.text.left(40)) << ", monospaced " << c.monospaced << ")";
            else if constexpr (std::is_same_v<T, PanelPreview::Link>)
                *os << "link(" << q(c.text) << ")";
            else if constexpr (std::is_same_v<T, PanelPreview::Image>)
                *os << "image(" << c.itemID << ", " << c.width << " x " << c.height << ")";
            else if constexpr (std::is_same_v<T, PanelPreview::File>)
                *os << "file(" << q(c.name) << ", " << q(c.path) << ")";
            else if constexpr (std::is_same_v<T, PanelPreview::Color>)
                *os << "color(" << q(c.hex) << ")";
            else if constexpr (std::is_same_v<T, PanelSecretPreview>)
                *os << "secret(" << q(c.kindName) << ", " << q(c.masked) << ", "
                    << (c.revealed ? q(*c.revealed) : std::string("none")) << ", " << q(c.note) << ")";
            else
                *os << "cleaned(" << q(c.cleaned.left(40)) << ", " << q(c.caption) << ", " << c.removed.size()
                    << " removed)";
        },
        p.content);
    *os << " meta [";
    for (const QString& line : p.meta)
        *os << q(line) << " ";
    *os << "]";
}

} // namespace vimo

namespace vimo::test {

// Representations per item; an item without an entry makes the store throw, like a failed read.
class PreviewStore final : public NullHistoryStore {
public:
    QMap<qint64, QList<ClipRepresentation>> reps;
    mutable QList<qint64> reads;
    QList<ClipRepresentation> representations(qint64 id) override {
        // Logged before the check, so a read that throws is counted as well.
        reads.append(id);
        // An entry with an empty list is not a failure: it returns no representations, unlike a
        // missing entry.
        if (!reps.contains(id))
            throw HistoryError("read failed");
        return reps.value(id);
    }
};

// A cleaner that answers what the test scripts and remembers what it was asked.
class ScriptedCleaner final : public TextCleaning {
public:
    // By default the text comes back unchanged with no rules applied, which the builder shows as
    // ordinary text. Replace it to get a cleaned preview.
    std::function<CleanupResult(const QString&)> answer = [](const QString& text) {
        return CleanupResult{text, {}, 0, {}};
    };
    // The three logs grow together, so the same index in each belongs to the same call. They are
    // mutable because clean() is const.
    mutable QList<QString> texts;
    mutable QList<std::optional<QString>> sources;
    mutable QList<CleanupOptions> options;
    CleanupResult clean(const QString& text, const std::optional<QString>& source,
                        const CleanupOptions& o) const override {
        texts.append(text);
        sources.append(source);
        options.append(o);
        return answer(text);
    }
};

// The bytes are stored unchecked, so a test can pass broken UTF-8.
inline ClipRepresentation rep(const QString& uti, const QByteArray& data) {
    return ClipRepresentation{uti, data, 0};
}

class PreviewTest : public ::testing::Test {
protected:
    PreviewStore store;
    StaticSettings settings;
    ScriptedCleaner cleaner;
    SimplePreparer preparer;
    FakeFrontmostApp frontmost;
    FakeDateProvider dates{Date{1'750'000'000}};
    // Declared last, so it is constructed after the fakes it is given and destroyed before them.
    // UTC keeps clock times such as "15:01" independent of the machine's time zone.
    PanelPreviewBuilder builder{store, settings, cleaner, preparer, frontmost, dates, QTimeZone::utc()};

    // An item copied 30 s before now, so its source line ends in "Just now".
    ClipItem item(qint64 id, ClipKind kind, const QString& title) const {
        ClipItem i;
        i.id = id;
        i.kind = kind;
        i.title = title;
        i.lastCopiedAt = dates.date.adding(-30);
        return i;
    }
    // Works on its own copy and leaves the title alone, so the caller passes a title that is
    // already masked.
    static ClipItem sensitive(ClipItem i, QList<QString> kinds) {
        i.isSensitive = true;
        i.secretKinds = std::move(kinds);
        return i;
    }
};

} // namespace vimo::test
