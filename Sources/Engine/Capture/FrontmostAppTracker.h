#pragma once

#include "Core/Date.h"
#include "Platform/ActiveApplicationSource.h"
#include "Protocols/DateProviding.h"
#include "Protocols/FrontmostAppProviding.h"

#include <QList>
#include <mutex>
#include <optional>

namespace vimo {

// A short history of application activations, without the program's own, from which capture and paste read the
// frontmost application and the ones that were in front a moment ago.
class FrontmostAppTracker final : public FrontmostAppProviding {
public:
    static constexpr int kHistoryLimit = 8;

    // `source` may be null (no notifications, e.g. in tests that call didActivate themselves); it must outlive the
    // tracker. `initial` is the application in front at launch. `dateProvider` must outlive the tracker.
    FrontmostAppTracker(std::optional<QString> ownBundleID, ActiveApplicationSource* source,
                        std::optional<AppRef> initial, const DateProviding& dateProvider);
    ~FrontmostAppTracker() override;
    FrontmostAppTracker(const FrontmostAppTracker&) = delete;
    FrontmostAppTracker& operator=(const FrontmostAppTracker&) = delete;

    std::optional<AppRef> frontmostApp() const override;
    QList<AppRef> recentlyFrontmost(double withinSeconds) const override;

    // Records one activation; an application without an identifier is passed as absent.
    void didActivate(const std::optional<AppRef>& app);

private:
    struct Activation {
        std::optional<AppRef> app;
        Date since;
    };

    static std::optional<AppRef> normalized(const std::optional<AppRef>& app);

    std::optional<QString> ownBundleID_;
    const DateProviding& dateProvider_;
    mutable std::mutex lock_;
    QList<Activation> history_; // oldest first
    ActiveApplicationSource* source_ = nullptr;
    std::optional<int> observer_;
};

} // namespace vimo
