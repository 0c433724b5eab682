#include "Engine/Storage/HistorySearchIndex.h"

#include "Core/Logging.h"
#include "Engine/Storage/HistoryStore.h"
#include "Engine/Storage/Sql/DatabaseError.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <shared_mutex>
#include <sqlite3.h>
#include <string>
#include <unicode/uchar.h>
#include <unordered_map>
#include <vector>

namespace vimo {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Strict UTF-8: false on any malformed, overlong or surrogate sequence. Such text is never narrowed by grams (its
// rows are checked by SQL itself), since SQLite reads broken bytes its own way.
template <typename F> bool forEachScalar(std::string_view s, F&& f) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char b = *p;
        char32_t c;
        int n;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if (b >= 0xC2 && b < 0xE0) {
            c = b & 0x1F;
            n = 2;
        } else if (b >= 0xE0 && b < 0xF0) {
            c = b & 0x0F;
            n = 3;
        } else if (b >= 0xF0 && b < 0xF5) {
            c = b & 0x07;
            n = 4;
        } else {
            return false;
        }
        if (end - p < n)
            return false;
        for (int i = 1; i < n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        f(c);
        p += n;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

char32_t firstScalar(std::string_view s) {
    char32_t first = kReplacement;
    bool seen = false;
    forEachScalar(s, [&](char32_t c) {
        if (!seen)
            first = c;
        seen = true;
    });
    return first;
}

constexpr uint64_t kSingleTag = uint64_t(1) << 42;
inline uint64_t singleGram(char32_t a) {
    return kSingleTag | a;
}
inline uint64_t pairGram(char32_t a, char32_t b) {
    return (uint64_t(a) << 21) | b;
}

using OrderKey = HistorySearch::ListPlace;

// The items holding one gram: a sorted list of members while few do, a bit set once many do.
struct Postings {
    std::vector<uint32_t> members;
    std::vector<uint64_t> bits;
    bool dense = false;
    uint32_t count = 0;

    bool contains(uint32_t s) const {
        if (dense)
            return s / 64 < bits.size() && (bits[s / 64] >> (s % 64)) & 1;
        return std::binary_search(members.begin(), members.end(), s);
    }
    void add(uint32_t s) {
        if (dense) {
            if (s / 64 >= bits.size())
                bits.resize(s / 64 + 1, 0);
            uint64_t& w = bits[s / 64];
            if (!((w >> (s % 64)) & 1)) {
                w |= uint64_t(1) << (s % 64);
                ++count;
            }
            return;
        }
        auto it = std::lower_bound(members.begin(), members.end(), s);
        if (it == members.end() || *it != s) {
            members.insert(it, s);
            ++count;
        }
    }
    void remove(uint32_t s) {
        if (dense) {
            if (s / 64 < bits.size() && (bits[s / 64] >> (s % 64)) & 1) {
                bits[s / 64] &= ~(uint64_t(1) << (s % 64));
                --count;
            }
            return;
        }
        auto it = std::lower_bound(members.begin(), members.end(), s);
        if (it != members.end() && *it == s) {
            members.erase(it);
            --count;
        }
    }
    // Keeps the cheaper form for `capacity` members, with some slack so that an item coming and going does not flip it.
    void settle(size_t capacity) {
        if (!dense && count > 64 && size_t(count) * 32 > capacity) {
            bits.assign(capacity / 64 + 1, 0);
            for (uint32_t s : members)
                bits[s / 64] |= uint64_t(1) << (s % 64);
            std::vector<uint32_t>().swap(members);
            dense = true;
        } else if (dense && size_t(count) * 64 < capacity) {
            members.clear();
            members.reserve(count);
            for (size_t w = 0; w < bits.size(); ++w)
                for (uint64_t x = bits[w]; x; x &= x - 1)
                    members.push_back(uint32_t(w * 64 + size_t(std::countr_zero(x))));
            std::vector<uint64_t>().swap(bits);
            dense = false;
        }
    }
    template <typename F> void forEach(F&& f) const {
        if (!dense) {
            for (uint32_t s : members)
                f(s);
            return;
        }
        for (size_t w = 0; w < bits.size(); ++w)
            for (uint64_t x = bits[w]; x; x &= x - 1)
                f(uint32_t(w * 64 + size_t(std::countr_zero(x))));
    }
    size_t bytes() const { return members.capacity() * sizeof(uint32_t) + bits.capacity() * sizeof(uint64_t); }
};

// Item id to slot. Ids count up from 1, so a plain array serves; ids far out of that range (a hand-edited file)
// go to a hash.
class SlotMap {
public:
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    uint32_t find(qint64 id) const {
        if (id >= 0 && id < qint64(dense_.size()))
            return dense_[size_t(id)];
        if (id >= 0 && id < kDenseLimit)
            return kNone;
        return sparse_.value(id, kNone);
    }
    void insert(qint64 id, uint32_t slot) {
        if (id >= 0 && id < kDenseLimit) {
            if (id >= qint64(dense_.size()))
                dense_.resize(std::max<size_t>(size_t(id) + 1, dense_.size() + dense_.size() / 2), kNone);
            if (dense_[size_t(id)] == kNone)
                ++count_;
            dense_[size_t(id)] = slot;
            return;
        }
        if (!sparse_.contains(id))
            ++count_;
        sparse_.insert(id, slot);
    }
    void erase(qint64 id) {
        if (id >= 0 && id < qint64(dense_.size())) {
            if (dense_[size_t(id)] != kNone)
                --count_;
            dense_[size_t(id)] = kNone;
        } else if (sparse_.remove(id)) {
            --count_;
        }
    }
    qint64 size() const { return count_; }
    size_t bytes() const { return dense_.capacity() * sizeof(uint32_t) + size_t(sparse_.size()) * 24; }

private:
    static constexpr qint64 kDenseLimit = qint64(1) << 24;
    std::vector<uint32_t> dense_;
    QHash<qint64, uint32_t> sparse_;
    qint64 count_ = 0;
};

struct Entry {
    OrderKey key;
    double expiresAt = std::numeric_limits<double>::infinity();
    int kind = -1;
    int app = -1;          // -1: no application name
    uint64_t textHash = 0; // of the three searchable columns, to skip re-reading grams when only the place changed
    bool raw = false;      // text that is not clean UTF-8: never narrowed by grams
    bool live = false;
};

// What the filters look at, kept apart from the entries so that filtering many slots stays in the cache.
struct SlotFilter {
    double expiresAt = -std::numeric_limits<double>::infinity(); // -inf: no item in this slot
    int32_t app = -1;
    int32_t kind = -1;
};
SlotFilter filterOf(const Entry& e) {
    return {e.live ? e.expiresAt : -std::numeric_limits<double>::infinity(), e.app, e.kind};
}

// One item as read from its row, before it is put in.
struct ReadItem {
    qint64 id = 0;
    OrderKey key;
    std::optional<double> expiresAt;
    QString kind;
    std::optional<QString> app;
    uint64_t textHash = 0;
    bool raw = false;
    std::vector<uint64_t> grams; // may repeat
};

constexpr char kIndexColumns[] = "id, is_pinned, pin_order, last_copied_at, expires_at, kind, source_app_name, title, "
                                 "search_text, ocr_text";

QString marks(qsizetype n) {
    return QStringList(n, QStringLiteral("?")).join(QLatin1Char(','));
}

// Which of `ids` the full-text index matches, asked over a few id ranges so that far-off ids (old items copied
// again, pins) do not make it read everything in between.
// Gives up (nullopt) when that takes more than `maxRanges` ranges.
std::optional<QSet<qint64>> fullTextMembers(SqlConnection& db, QList<qint64> ids, const QString& text,
                                            qsizetype maxRanges) {
    QSet<qint64> hits;
    if (ids.isEmpty())
        return hits;
    std::sort(ids.begin(), ids.end());
    qsizetype wideGaps = 0;
    for (qsizetype i = 1; i < ids.size(); ++i)
        wideGaps += ids[i] - ids[i - 1] > HistorySearch::kNearbyIds ? 1 : 0;
    if (wideGaps + 1 > maxRanges)
        return std::nullopt;
    auto st =
        db.prepare(QStringLiteral("SELECT rowid FROM item_fts WHERE item_fts MATCH ? AND rowid >= ? AND rowid <= ?"));
    const QString phrase = HistorySearch::ftsPhrase(text);
    for (const auto& [lo, hi] : HistorySearch::idRanges(ids)) {
        st.reset();
        st.bind(1, phrase).bind(2, lo).bind(3, hi);
        while (st.step())
            hits.insert(st.int64(0));
    }
    return hits;
}

uint64_t hashText(std::string_view a, std::string_view b, std::string_view c) {
    // FNV-1a over the three columns with separators that cannot occur in the lengths' place.
    uint64_t h = 1469598103934665603ull;
    for (std::string_view s : {a, b, c}) {
        for (unsigned char ch : s)
            h = (h ^ ch) * 1099511628211ull;
        h = (h ^ 0xFF) * 1099511628211ull;
        h ^= uint64_t(s.size());
    }
    return h;
}

} // namespace

struct HistorySearchIndex::Impl {
    mutable std::shared_mutex mutex;

    std::vector<Entry> entries;      // by slot
    std::vector<SlotFilter> filters; // by slot
    std::vector<uint32_t> freeSlots;
    SlotMap slotOf;
    std::vector<uint32_t> order; // live members in list order
    std::vector<uint32_t> rawSlots;
    std::unordered_map<uint64_t, Postings> grams;
    QStringList kinds;
    QHash<QString, int> kindCode;
    QStringList apps;
    QHash<QString, int> appCode;

    // The trigram tokenizer's folding: every character it changes.
    std::vector<char32_t> bmpFold;
    std::unordered_map<char32_t, char32_t> astralFold;

    char32_t fts(char32_t c) const {
        if (c < bmpFold.size())
            return bmpFold[c];
        auto it = astralFold.find(c);
        return it == astralFold.end() ? c : it->second;
    }
    // The gram alphabet: coarser than both the full-text folding and LIKE's ASCII-only case rule, so that anything
    // either of them matches has the query's grams.
    char32_t gramFold(char32_t c) const {
        const auto lower = [](char32_t x) { return x >= 'A' && x <= 'Z' ? x + 32 : x; };
        return lower(fts(lower(c)));
    }

    bool learnFold(SqlConnection& db) {
        fts5_api* api = nullptr;
        {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db.handle(), "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK)
                return false;
            sqlite3_bind_pointer(st, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
        if (!api)
            return false;
        void* userData = nullptr;
        fts5_tokenizer tokenizer{};
        if (api->xFindTokenizer(api, "trigram", &userData, &tokenizer) != SQLITE_OK)
            return false;
        Fts5Tokenizer* instance = nullptr;
        if (tokenizer.xCreate(userData, nullptr, 0, &instance) != SQLITE_OK)
            return false;
        // Every character that has case in Unicode once, each then opening one trigram: the token's first character
        // is its folded form. Folding only ever touches such characters (ICU's tables are newer than SQLite's, so
        // they name at least as many), and asking about these few thousand instead of every code point keeps
        // opening quick.
        std::string text;
        for (char32_t c = 1; c <= 0x10FFFF; ++c)
            if ((c < 0xD800 || c > 0xDFFF) && (c < 0x80 || u_hasBinaryProperty(UChar32(c), UCHAR_CASED) ||
                                               u_hasBinaryProperty(UChar32(c), UCHAR_CHANGES_WHEN_CASEMAPPED) ||
                                               u_hasBinaryProperty(UChar32(c), UCHAR_CHANGES_WHEN_CASEFOLDED)))
                appendUtf8(text, c);
        text += "aa";
        struct Context {
            const std::string* text;
            std::vector<char32_t>* bmp;
            std::unordered_map<char32_t, char32_t>* astral;
            qint64 tokens = 0;
        } ctx{&text, &bmpFold, &astralFold};
        bmpFold.resize(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c)
            bmpFold[c] = c;
        astralFold.clear();
        const int rc = tokenizer.xTokenize(
            instance, &ctx, FTS5_TOKENIZE_DOCUMENT, text.data(), int(text.size()),
            [](void* p, int, const char* token, int tokenBytes, int start, int) -> int {
                auto* c = static_cast<Context*>(p);
                ++c->tokens;
                if (start < 0 || size_t(start) >= c->text->size())
                    return SQLITE_OK;
                const char32_t from = firstScalar(
                    std::string_view(c->text->data() + start, std::min<size_t>(4, c->text->size() - start)));
                const char32_t to = firstScalar(std::string_view(token, size_t(std::max(0, tokenBytes))));
                if (from != to) {
                    if (from < 0x10000)
                        (*c->bmp)[from] = to;
                    else
                        (*c->astral)[from] = to;
                }
                return SQLITE_OK;
            });
        tokenizer.xDelete(instance);
        if (rc != SQLITE_OK || ctx.tokens < 0x80)
            return false;
        // What the gram alphabet relies on: ASCII letters fold to lower case, nothing else in ASCII changes.
        for (char32_t c = 1; c < 0x80; ++c)
            if (fts(c) != (c >= 'A' && c <= 'Z' ? c + 32 : c))
                return false;
        return true;
    }

    // Reads one row of kIndexColumns.
    ReadItem readRow(const SqlStatement& st) const {
        ReadItem r;
        r.id = st.int64(0);
        r.key = {st.int64(1), st.optionalInt64(2), st.real(3), r.id};
        r.expiresAt = st.optionalReal(4);
        r.kind = st.text(5);
        r.app = st.optionalText(6);
        const std::string_view title = st.utf8(7), search = st.utf8(8), ocr = st.utf8(9);
        r.textHash = hashText(title, search, ocr);
        for (std::string_view col : {title, search, ocr}) {
            bool havePrevious = false;
            char32_t previous = 0;
            const bool clean = forEachScalar(col, [&](char32_t c) {
                const char32_t f = gramFold(c);
                r.grams.push_back(singleGram(f));
                if (havePrevious)
                    r.grams.push_back(pairGram(previous, f));
                previous = f;
                havePrevious = true;
            });
            r.raw = r.raw || !clean;
        }
        if (r.raw)
            r.grams.clear();
        return r;
    }

    int intern(QStringList& names, QHash<QString, int>& codes, const QString& name) {
        auto it = codes.constFind(name);
        if (it != codes.constEnd())
            return it.value();
        names.append(name);
        codes.insert(name, int(names.size() - 1));
        return int(names.size() - 1);
    }

    void eraseFromOrder(uint32_t slot) {
        const OrderKey& k = entries[slot].key;
        auto it = std::lower_bound(order.begin(), order.end(), slot,
                                   [&](uint32_t a, uint32_t) { return before(entries[a].key, k); });
        if (it != order.end() && *it == slot)
            order.erase(it);
        else
            order.erase(std::remove(order.begin(), order.end(), slot), order.end()); // never expected
    }
    void insertIntoOrder(uint32_t slot) {
        const OrderKey& k = entries[slot].key;
        auto it = std::lower_bound(order.begin(), order.end(), slot,
                                   [&](uint32_t a, uint32_t) { return before(entries[a].key, k); });
        order.insert(it, slot);
    }

    // Takes the given members out of every gram in one pass.
    void dropGrams(const std::vector<uint32_t>& members) {
        if (members.empty())
            return;
        if (members.size() == 1) {
            const uint32_t s = members.front();
            for (auto it = grams.begin(); it != grams.end();) {
                it->second.remove(s);
                it = it->second.count == 0 ? grams.erase(it) : std::next(it);
            }
            return;
        }
        std::vector<uint64_t> gone(entries.size() / 64 + 1, 0);
        for (uint32_t s : members)
            gone[s / 64] |= uint64_t(1) << (s % 64);
        auto isGone = [&](uint32_t s) { return (gone[s / 64] >> (s % 64)) & 1; };
        for (auto it = grams.begin(); it != grams.end();) {
            Postings& p = it->second;
            if (p.dense) {
                uint32_t count = 0;
                for (size_t w = 0; w < p.bits.size(); ++w) {
                    if (w < gone.size())
                        p.bits[w] &= ~gone[w];
                    count += uint32_t(std::popcount(p.bits[w]));
                }
                p.count = count;
            } else {
                p.members.erase(std::remove_if(p.members.begin(), p.members.end(), isGone), p.members.end());
                p.count = uint32_t(p.members.size());
            }
            it = p.count == 0 ? grams.erase(it) : std::next(it);
        }
    }

    void removeRaw(uint32_t slot) {
        rawSlots.erase(std::remove(rawSlots.begin(), rawSlots.end(), slot), rawSlots.end());
    }

    // Removes the items of `ids` that are present.
    void remove(const QList<qint64>& ids) {
        std::vector<uint32_t> members;
        // Many at once (a retention pass, clearing): one pass over the list instead of one shift per item.
        const bool many = ids.size() > 64;
        for (qint64 id : ids) {
            const uint32_t s = slotOf.find(id);
            if (s == SlotMap::kNone)
                continue;
            slotOf.erase(id);
            if (!many)
                eraseFromOrder(s);
            if (entries[s].raw)
                removeRaw(s);
            entries[s].live = false;
            filters[s] = filterOf(entries[s]);
            members.push_back(s);
        }
        if (many)
            order.erase(std::remove_if(order.begin(), order.end(), [&](uint32_t s) { return !entries[s].live; }),
                        order.end());
        dropGrams(members);
        freeSlots.insert(freeSlots.end(), members.begin(), members.end());
    }

    // Puts in or updates one item read from its row.
    void put(ReadItem&& r) {
        uint32_t s = slotOf.find(r.id);
        bool keepGrams = false;
        if (s != SlotMap::kNone) {
            Entry& e = entries[s];
            eraseFromOrder(s);
            keepGrams = e.textHash == r.textHash && e.raw == r.raw;
            if (!keepGrams) {
                dropGrams({s});
                if (e.raw)
                    removeRaw(s);
            }
        } else if (!freeSlots.empty()) {
            s = freeSlots.back();
            freeSlots.pop_back();
        } else {
            s = uint32_t(entries.size());
            entries.emplace_back();
            filters.emplace_back();
        }
        Entry& e = entries[s];
        e.key = r.key;
        e.expiresAt = r.expiresAt.value_or(std::numeric_limits<double>::infinity());
        e.kind = intern(kinds, kindCode, r.kind);
        e.app = r.app ? intern(apps, appCode, *r.app) : -1;
        e.textHash = r.textHash;
        e.raw = r.raw;
        e.live = true;
        filters[s] = filterOf(e);
        slotOf.insert(r.id, s);
        insertIntoOrder(s);
        if (!keepGrams) {
            if (e.raw)
                rawSlots.push_back(s);
            for (uint64_t g : r.grams) {
                Postings& p = grams[g];
                p.add(s);
                p.settle(entries.size());
            }
        }
    }

    void settleAll() {
        for (auto& [g, p] : grams)
            p.settle(entries.size());
    }

    // The list query in three steps (below): plan, candidates, confirm.
    struct SearchPlan;
    class Candidates;
    std::optional<SearchPlan> plan(const HistorySearch::Plan& plan, Date now) const;
    QList<ClipItem> confirm(SqlConnection& db, const SearchPlan& p, Candidates& candidates, int limit) const;
};

// A search's plan: its filters answered from memory, and the grams every match has.
struct HistorySearchIndex::Impl::SearchPlan {
    const Impl& d;
    const HistorySearch::Plan& plan;
    double nowSeconds = 0;
    std::vector<char> appAllowed{}; // by application code; empty: any application
    int kind = -1;
    std::u32string needle{};
    std::vector<const Postings*> required{}; // rarest first
    bool missingGram = false;

    bool passesFilters(uint32_t s) const {
        const SlotFilter& e = d.filters[s];
        if (!(e.expiresAt > nowSeconds)) // also false for an empty slot
            return false;
        if (kind >= 0 && e.kind != kind)
            return false;
        if (!appAllowed.empty() && (e.app < 0 || !appAllowed[size_t(e.app)]))
            return false;
        return true;
    }
    bool hasGrams(uint32_t s) const {
        const Entry& e = d.entries[s];
        if (e.raw)
            return true;
        if (missingGram)
            return false;
        for (const Postings* p : required)
            if (!p->contains(s))
                return false;
        return true;
    }
};

// A search's candidates, in list order and a batch at a time: the full-text index's own matches when they are few,
// else straight from the rarest gram when it is rare, else by walking the list.
class HistorySearchIndex::Impl::Candidates {
public:
    Candidates(SqlConnection& db, const SearchPlan& p, int limit, int probeLimit);

    // Up to `want` more, fewer only at the end.
    void next(size_t want, std::vector<uint32_t>& out);
    // The candidates are matches already: only the filters are left to confirm.
    bool textKnown() const { return textKnown_; }

private:
    const SearchPlan& p_;
    std::vector<uint32_t> candidates_;
    bool walking_ = true;
    bool textKnown_ = false;
    size_t sortedUpTo_ = 0, walkAt_ = 0, takeAt_ = 0;
};

HistorySearchIndex::HistorySearchIndex() : d_(std::make_unique<Impl>()) {}
HistorySearchIndex::~HistorySearchIndex() = default;

void HistorySearchIndex::setFullTextProbeLimit(int matches) {
    probeLimit_.store(matches);
}

char32_t HistorySearchIndex::ftsFold(char32_t c) const {
    return d_->fts(c);
}

bool HistorySearchIndex::load(SqlConnection& db, const std::atomic<bool>& cancelled) {
    auto fresh = std::make_unique<Impl>();
    if (!fresh->learnFold(db))
        return false;
    // Slots in the order rows are read, so that every slot list is built by appending; the list order is sorted once
    // at the end.
    Impl& f = *fresh;
    std::vector<uint64_t> recentKeys(4096, 0);
    std::vector<Postings*> recent(4096, nullptr);
    auto st = db.prepare(QStringLiteral("SELECT %1 FROM item").arg(QLatin1String(kIndexColumns)));
    while (st.step()) {
        if (cancelled.load(std::memory_order_relaxed))
            return false;
        ReadItem r = f.readRow(st);
        const uint32_t s = uint32_t(f.entries.size());
        Entry& e = f.entries.emplace_back();
        e.key = r.key;
        e.expiresAt = r.expiresAt.value_or(std::numeric_limits<double>::infinity());
        e.kind = f.intern(f.kinds, f.kindCode, r.kind);
        e.app = r.app ? f.intern(f.apps, f.appCode, *r.app) : -1;
        e.textHash = r.textHash;
        e.raw = r.raw;
        e.live = true;
        f.filters.push_back(filterOf(e));
        f.slotOf.insert(r.id, s);
        f.order.push_back(s);
        if (r.raw)
            f.rawSlots.push_back(s);
        for (uint64_t g : r.grams) {
            // Grams repeat within one text; slots only grow here, so a repeat is always the last one added.
            const size_t line = size_t((g * 0x9E3779B97F4A7C15ull) >> 52);
            if (recentKeys[line] != g || !recent[line]) {
                recentKeys[line] = g;
                recent[line] = &f.grams[g]; // map nodes stay where they are when the map grows
            }
            Postings& p = *recent[line];
            if (p.dense) {
                p.add(s);
            } else if (p.members.empty() || p.members.back() != s) {
                p.members.push_back(s);
                ++p.count;
            }
        }
        if ((s & 4095) == 4095)
            f.settleAll(); // common grams become bit sets early, so loading never holds them as long lists
    }
    std::sort(f.order.begin(), f.order.end(),
              [&](uint32_t a, uint32_t b) { return before(f.entries[a].key, f.entries[b].key); });
    f.settleAll();
    // Nothing searches before the first load has finished, so the loaded state simply takes the old one's place.
    d_ = std::move(fresh);
    return true;
}

void HistorySearchIndex::refresh(SqlConnection& db, const QSet<qint64>& ids) {
    if (ids.isEmpty())
        return;
    const QList<qint64> all(ids.begin(), ids.end());
    std::vector<ReadItem> present;
    QSet<qint64> seen;
    for (qsizetype start = 0; start < all.size(); start += 500) {
        const qsizetype n = std::min<qsizetype>(500, all.size() - start);
        auto st = db.prepare(
            QStringLiteral("SELECT %1 FROM item WHERE id IN (%2)").arg(QLatin1String(kIndexColumns), marks(n)));
        for (qsizetype k = 0; k < n; ++k)
            st.bind(int(k + 1), all[start + k]);
        while (st.step()) {
            present.push_back(d_->readRow(st));
            seen.insert(present.back().id);
        }
    }
    QList<qint64> gone;
    for (qint64 id : all)
        if (!seen.contains(id))
            gone.append(id);
    std::unique_lock lock(d_->mutex);
    d_->remove(gone);
    for (ReadItem& r : present)
        d_->put(std::move(r));
}

HistorySearchIndex::Stats HistorySearchIndex::stats() const {
    std::shared_lock lock(d_->mutex);
    Stats s;
    s.items = d_->slotOf.size();
    s.grams = qint64(d_->grams.size());
    qint64 bytes = qint64(d_->entries.capacity() * sizeof(Entry) + d_->order.capacity() * sizeof(uint32_t) +
                          d_->slotOf.bytes() + d_->bmpFold.capacity() * sizeof(char32_t));
    for (const auto& [g, p] : d_->grams) {
        bytes += qint64(p.bytes() + 48);
        s.denseGrams += p.dense ? 1 : 0;
    }
    s.bytes = bytes;
    return s;
}

QList<ClipItem> HistorySearchIndex::search(SqlConnection& db, const HistorySearch::Plan& plan, int limit,
                                           Date now) const {
    if (limit < 1)
        return {};
    std::shared_lock lock(d_->mutex);
    const std::optional<Impl::SearchPlan> planned = d_->plan(plan, now);
    if (!planned)
        return {};
    Impl::Candidates candidates(db, *planned, limit, probeLimit_.load());
    return d_->confirm(db, *planned, candidates, limit);
}

std::optional<HistorySearchIndex::Impl::SearchPlan> HistorySearchIndex::Impl::plan(const HistorySearch::Plan& plan,
                                                                                   Date now) const {
    const Impl& d = *this;
    std::optional<SearchPlan> p(SearchPlan{d, plan, now.secondsSince1970});

    // Filters, answered from memory.
    std::vector<char>& appAllowed = p->appAllowed;
    if (!plan.appPattern.isEmpty()) {
        // sqlite3_strlike is the LIKE operator itself, so names match exactly as the SQL query would.
        const QByteArray pattern = plan.appPattern.toUtf8();
        bool any = false;
        appAllowed.resize(size_t(d.apps.size()), 0);
        for (qsizetype i = 0; i < d.apps.size(); ++i)
            if (sqlite3_strlike(pattern.constData(), d.apps[i].toUtf8().constData(), '\\') == 0)
                any = appAllowed[size_t(i)] = 1;
        if (!any)
            return std::nullopt;
    }
    if (!plan.kind.isEmpty()) {
        auto it = d.kindCode.constFind(plan.kind);
        if (it == d.kindCode.constEnd())
            return std::nullopt;
        p->kind = it.value();
    }

    // The grams every match has: the one character, or each neighbouring pair.
    const QByteArray textUtf8 = plan.text.toUtf8();
    std::u32string& needle = p->needle;
    forEachScalar(std::string_view(textUtf8.constData(), size_t(textUtf8.size())),
                  [&](char32_t c) { needle.push_back(c); });
    std::vector<const Postings*>& required = p->required;
    bool& missingGram = p->missingGram;
    {
        std::vector<uint64_t> keys;
        if (needle.size() == 1)
            keys.push_back(singleGram(d.gramFold(needle[0])));
        for (size_t i = 1; i < needle.size(); ++i)
            keys.push_back(pairGram(d.gramFold(needle[i - 1]), d.gramFold(needle[i])));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (uint64_t k : keys) {
            auto it = d.grams.find(k);
            if (it == d.grams.end())
                missingGram = true;
            else
                required.push_back(&it->second);
        }
        std::sort(required.begin(), required.end(),
                  [](const Postings* a, const Postings* b) { return a->count < b->count; });
    }
    if (missingGram && d.rawSlots.empty())
        return std::nullopt;
    return p;
}

HistorySearchIndex::Impl::Candidates::Candidates(SqlConnection& db, const SearchPlan& p, int limit, int probeLimit)
    : p_(p) {
    const Impl& d = p.d;
    const HistorySearch::Plan& plan = p.plan;
    // With an application or kind filter the walk would read many rows for each match it keeps, so taking more of
    // the full-text index's matches and filtering them here pays off for longer.
    const bool filtered = !plan.kind.isEmpty() || !plan.appPattern.isEmpty();
    probeLimit = std::max(0, probeLimit) * (filtered ? 7 : 1);

    const size_t live = d.order.size();
    if (plan.fullText && !p.missingGram) {
        auto probe = db.prepare(QStringLiteral("SELECT rowid FROM item_fts WHERE item_fts MATCH ? LIMIT ?"));
        probe.bind(1, HistorySearch::ftsPhrase(plan.text)).bind(2, qint64(probeLimit) + 1);
        std::vector<qint64> ids;
        while (probe.step())
            ids.push_back(probe.int64(0));
        if (ids.size() <= size_t(probeLimit)) {
            walking_ = false;
            textKnown_ = true;
            // An id the index has not seen yet was written a moment ago and is listed from the next search on.
            for (qint64 id : ids)
                if (const uint32_t slot = d.slotOf.find(id); slot != SlotMap::kNone && p.passesFilters(slot))
                    candidates_.push_back(slot);
        }
    }
    if (walking_ && (p.missingGram || (!p.required.empty() && size_t(p.required.front()->count) * 16 < live))) {
        walking_ = false;
        if (!p.missingGram)
            p.required.front()->forEach([&](uint32_t s) {
                if (p.passesFilters(s) && p.hasGrams(s))
                    candidates_.push_back(s);
            });
        for (uint32_t s : d.rawSlots)
            if (p.passesFilters(s))
                candidates_.push_back(s);
        std::sort(candidates_.begin(), candidates_.end());
        candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
    }
    // Only the head of the candidates is put in order; the rest only if the head runs out.
    sortedUpTo_ = std::min(candidates_.size(), size_t(limit) + 64);
    if (!walking_)
        std::partial_sort(candidates_.begin(), candidates_.begin() + qsizetype(sortedUpTo_), candidates_.end(),
                          [&](uint32_t a, uint32_t b) { return before(d.entries[a].key, d.entries[b].key); });
}

void HistorySearchIndex::Impl::Candidates::next(size_t want, std::vector<uint32_t>& out) {
    const Impl& d = p_.d;
    const auto listed = [&](uint32_t a, uint32_t b) { return before(d.entries[a].key, d.entries[b].key); };
    out.clear();
    if (!walking_) {
        if (takeAt_ + want > sortedUpTo_ && sortedUpTo_ < candidates_.size()) {
            std::sort(candidates_.begin() + qsizetype(sortedUpTo_), candidates_.end(), listed);
            sortedUpTo_ = candidates_.size();
        }
        while (out.size() < want && takeAt_ < candidates_.size())
            out.push_back(candidates_[takeAt_++]);
        return;
    }
    while (out.size() < want && walkAt_ < d.order.size()) {
        const uint32_t s = d.order[walkAt_++];
        if (p_.passesFilters(s) && p_.hasGrams(s))
            out.push_back(s);
    }
}

// Confirms the candidates against the rows of this snapshot, until `limit` match.
QList<ClipItem> HistorySearchIndex::Impl::confirm(SqlConnection& db, const SearchPlan& p, Candidates& candidates,
                                                  int limit) const {
    const Impl& d = *this;
    const HistorySearch::Plan& plan = p.plan;
    const double nowSeconds = p.nowSeconds;
    const bool fullText = plan.fullText;
    const QByteArray likeNeedle = fullText ? QByteArray() : HistorySearch::foldedLikeNeedle(plan.text);
    std::u32string foldedNeedle;
    for (char32_t c : p.needle)
        foldedNeedle.push_back(d.fts(c));
    const std::boyer_moore_horspool_searcher searcher(foldedNeedle.begin(), foldedNeedle.end());
    // On ASCII text the full-text folding is ASCII case folding, so the byte search serves there too.
    std::string asciiNeedle;
    bool needleFoldsToASCII = true;
    for (char32_t c : foldedNeedle) {
        needleFoldsToASCII = needleFoldsToASCII && c < 0x80;
        asciiNeedle += char(c & 0x7F);
    }
    const auto isASCII = [](std::string_view col) {
        return std::all_of(col.begin(), col.end(), [](char ch) { return (unsigned char)ch < 0x80; });
    };
    std::u32string folded;
    auto columnMatches = [&](std::string_view col) {
        if (!fullText)
            return HistorySearch::likeContains(col,
                                               std::string_view(likeNeedle.constData(), size_t(likeNeedle.size())));
        if (col.size() < foldedNeedle.size())
            return false;
        if (isASCII(col))
            return needleFoldsToASCII && HistorySearch::likeContains(col, asciiNeedle);
        folded.clear();
        forEachScalar(col, [&](char32_t c) { folded.push_back(d.fts(c)); });
        return std::search(folded.begin(), folded.end(), searcher) != folded.end();
    };
    QString filters = QStringLiteral("(expires_at IS NULL OR expires_at > ?)");
    if (!plan.kind.isEmpty())
        filters += QStringLiteral(" AND kind = ?");
    if (!plan.appPattern.isEmpty())
        filters += QStringLiteral(" AND source_app_name LIKE ? ESCAPE '\\'");
    // Text that is not clean UTF-8 is left to SQLite's own operators.
    std::optional<SqlStatement> rawCheck;
    auto rawMatches = [&](qint64 id) {
        if (!rawCheck) {
            rawCheck = db.prepare(
                fullText
                    ? QStringLiteral("SELECT EXISTS(SELECT 1 FROM item_fts WHERE item_fts MATCH ? AND rowid = ?)")
                    : QStringLiteral("SELECT EXISTS(SELECT 1 FROM item WHERE id = ?2 AND (title LIKE ?1 ESCAPE '\\' "
                                     "OR search_text LIKE ?1 ESCAPE '\\' OR ocr_text LIKE ?1 ESCAPE '\\'))"));
        }
        rawCheck->reset();
        if (fullText)
            rawCheck->bind(1, HistorySearch::ftsPhrase(plan.text)).bind(2, id);
        else
            rawCheck->bind(1, HistorySearch::likeContains(plan.text)).bind(2, id);
        return rawCheck->step() && rawCheck->int64(0) != 0;
    };

    struct Found {
        OrderKey key;
        ClipItem item;
    };
    std::vector<Found> found;
    std::vector<uint32_t> batch;
    size_t batchSize = size_t(limit) + size_t(limit) / 4 + 8;
    while (found.size() < size_t(limit)) {
        candidates.next(batchSize, batch);
        if (batch.empty())
            break;
        batchSize = std::min<size_t>(batchSize * 2, 2048);
        QList<qint64> ids;
        for (uint32_t s : batch)
            ids.append(d.entries[s].key.id);
        bool checkText = !plan.text.isEmpty() && !candidates.textKnown();
        if (checkText && fullText) {
            // Ids close together: the full-text index says which of them match, read over a few id ranges, and only
            // the matches' rows are read. Ids spread far apart (a rare application's items): reading their rows and
            // looking at the text is cheaper than many range lookups.
            if (const auto hits = fullTextMembers(db, ids, plan.text, ids.size() / 12 + 1)) {
                QList<qint64> kept;
                for (qint64 id : ids)
                    if (hits->contains(id))
                        kept.append(id);
                ids.swap(kept);
                checkText = false;
            }
        }
        QHash<qint64, qsizetype> at;
        std::vector<Found> rows;
        for (qsizetype start = 0; start < ids.size(); start += 500) {
            const qsizetype n = std::min<qsizetype>(500, ids.size() - start);
            auto st = db.prepare(QStringLiteral("SELECT %1, search_text FROM item NOT INDEXED WHERE id IN (%2) AND %3")
                                     .arg(QLatin1String(HistoryStore::itemColumns()), marks(n), filters));
            int i = 1;
            for (qsizetype k = 0; k < n; ++k)
                st.bind(i++, ids[start + k]);
            st.bind(i++, nowSeconds);
            if (!plan.kind.isEmpty())
                st.bind(i++, plan.kind);
            if (!plan.appPattern.isEmpty())
                st.bind(i++, plan.appPattern);
            const int titleCol = st.column("title"), ocrCol = st.column("ocr_text"), searchCol = st.columnCount() - 1;
            while (st.step()) {
                const qint64 id = st.int64(0);
                bool match = true;
                if (checkText) {
                    const uint32_t slot = d.slotOf.find(id);
                    if (slot < d.entries.size() && d.entries[slot].raw)
                        match = rawMatches(id);
                    else
                        match = columnMatches(st.utf8(titleCol)) || columnMatches(st.utf8(searchCol)) ||
                                columnMatches(st.utf8(ocrCol));
                }
                if (!match)
                    continue;
                Found f{OrderKey::of(st), HistoryStore::itemFromRow(st)};
                at.insert(id, qsizetype(rows.size()));
                rows.push_back(std::move(f));
            }
        }
        for (qint64 id : ids) {
            if (found.size() >= size_t(limit))
                break;
            if (auto it = at.constFind(id); it != at.constEnd())
                found.push_back(std::move(rows[size_t(it.value())]));
        }
    }
    // The rows' own places decide the order, should a write have moved an item since the index saw it.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return before(a.key, b.key); });
    QList<ClipItem> out;
    out.reserve(qsizetype(found.size()));
    for (Found& f : found)
        out.append(std::move(f.item));
    return out;
}

} // namespace vimo
