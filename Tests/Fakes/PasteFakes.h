/*
 * Header-only fakes for the paste services, driven through public fields: a test sets the answers
 * before a call and reads the recorded calls afterwards. Clips built by the helpers at the end are
 * looked up by id in the store, turned into a prepared paste, and then posted by the key poster.
 * The scanner and redactor form a second path, in which the matches found by the first are the
 * ranges replaced by the second. Nothing here locks, so a fake shared between threads would race.
 */
#pragma once

#include "Fakes/NullHistoryStore.h"
#include "Protocols/AccessibilityChecking.h"
#include "Protocols/Authenticating.h"
#include "Protocols/FrontmostAppProviding.h"
#include "Protocols/KeyEventPosting.h"
#include "Protocols/PastePreparing.h"
#include "Protocols/Redacting.h"
#include "Protocols/SecretScanning.h"
#include "Protocols/SecureInputChecking.h"

#include <QMap>

// Small stand-ins for the services around the paste engine.
namespace vimo::test {

class RepresentationStore final : public test::NullHistoryStore {
public:
    QMap<qint64, QList<ClipRepresentation>> reps;
    // An unknown id throws, while an id stored with an empty list returns that empty list. Without
    // the check, QMap::value would make the two cases look alike.
    QList<ClipRepresentation> representations(qint64 id) override {
        if (!reps.contains(id))
            throw HistoryError("no such item");
        return reps.value(id);
    }
};

// Plain text passes through; a sensitive clip going to a protected app becomes "[R]" (one secret).
class SimplePreparer final : public PastePreparing {
public:
    QList<PasteContext> contexts;
    PreparedPaste prepare(const ClipItem& item, const QList<ClipRepresentation>& reps, PasteMode mode,
                          const PasteContext& ctx) const override {
        // The interface makes this method const, so the cast is what lets the call be recorded. It
        // is well defined only while the object itself was not created const.
        const_cast<SimplePreparer*>(this)->contexts.append(ctx);
        // Original mode, a clip not marked sensitive and a missing target application each skip
        // the redaction. The optional is tested before it is dereferenced.
        if (mode != PasteMode::original && item.isSensitive && ctx.targetApp &&
            ctx.settings.protectedApps.contains(*ctx.targetApp))
            return PreparedPaste{{ClipRepresentation{"public.utf8-plain-text", "[R]", 7}}, true, 1, false};
        return PreparedPaste{reps, false, 0, false};
    }
    PreparedPaste prepareMerged(const QList<ItemWithRepresentations>& items, MultiPasteMode,
                                const PasteContext&) const override {
        QByteArrayList texts;
        // Joins the first representation of each item, so "a" and "b" give "a+b". Each item needs
        // at least one representation, and neither the sensitivity nor the context is looked at.
        for (const auto& [item, reps] : items)
            texts << reps.first().data;
        return PreparedPaste{{ClipRepresentation{"public.utf8-plain-text", texts.join("+"), 7}}, false, 0, false};
    }
};

class Frontmost final : public FrontmostAppProviding {
public:
    std::optional<AppRef> app;
    std::optional<AppRef> frontmostApp() const override { return app; }
    QList<AppRef> recentlyFrontmost(double) const override { return {}; }
};

class Trust final : public AccessibilityChecking {
public:
    bool trusted = true;
    int requests = 0; // system prompts asked for
    bool isTrusted() const override { return trusted; }
    void requestAccess() override { ++requests; }
};

class Poster final : public KeyEventPosting {
public:
    int posts = 0;
    bool succeed = true;
    std::function<void()> onPost;
    bool postPaste() override {
        ++posts;
        // The hook runs after the count has gone up and before the result is read, so it sees the
        // new count and may still change the result of this very post.
        if (onPost)
            onPost();
        return succeed;
    }
};

class Authenticator final : public Authenticating {
public:
    QList<QString> reasons;
    bool answer = true;
    void authenticate(const QString& reason, std::function<void(bool)> completion) override {
        reasons << reason;
        // The answer arrives before this call returns, so a caller's completion must not depend on
        // code that follows the call.
        completion(answer);
    }
};

// "SECRET" is a secret of kind "token".
class TokenScanner final : public SecretScanning {
public:
    QList<SecretMatch> scan(const QString& text, bool) const override {
        // Reports the first occurrence only. In "token SECRET here" the match starts at 6 and ends
        // at 12, one past its last letter.
        const qsizetype at = text.indexOf("SECRET");
        return at < 0 ? QList<SecretMatch>{} : QList<SecretMatch>{{"token", {at, at + 6}}};
    }
};

// Replaces each match by its "[REDACTED:kind]" marker.
class MarkerRedactor final : public Redacting {
public:
    QString redact(const QString& text, const QList<SecretMatch>& m) const override {
        QString out = text;
        // Goes from the last match to the first, because a marker may differ in length from the
        // text it replaces and would shift the positions after it. This needs matches in ascending
        // order that do not overlap.
        for (qsizetype i = m.size() - 1; i >= 0; --i)
            out.replace(m[i].range.lower, m[i].range.length(), "[REDACTED:" + m[i].kind + "]");
        return out;
    }
    QString mask(const QString& t, const QList<SecretMatch>&) const override { return t; }
};

class SecureInput final : public SecureInputChecking {
public:
    bool on = false;
    bool isSecureInputEnabled() const override { return on; }
};

inline ClipItem clip(qint64 id, ClipKind kind = ClipKind::text, bool sensitive = false) {
    ClipItem item;
    item.id = id;
    item.kind = kind;
    item.isSensitive = sensitive;
    return item;
}

inline QList<ClipRepresentation> text(const char* t) {
    return {ClipRepresentation{"public.utf8-plain-text", t, 7}};
}

} // namespace vimo::test
