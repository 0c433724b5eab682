#pragma once

#include <QString>
#include <optional>

namespace vimo {

// One running program per user: an exclusive flock on a file in the user's private runtime folder, and one beside
// the history. A second instance would capture every copy twice and fight over the Ctrl+V grab, so it must not
// start. The lock goes with the process (also when it crashes); nothing has to clean up.
class SingleInstanceLock final {
public:
    enum class State { acquired, heldByAnother, unavailable };

    // Tries once, without waiting. `directory` empty: the private runtime folder; else any folder of this user's,
    // such as the history's.
    explicit SingleInstanceLock(QString directory = {});
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    State state() const { return state_; }
    const QString& path() const { return path_; }
    // The process that holds the lock, as it wrote itself into the file (absent when unknown).
    std::optional<qint64> holderProcessID() const { return holder_; }
    // Why the lock could not be had at all (state unavailable).
    const QString& error() const { return error_; }

    static QString fileName();

private:
    State state_ = State::unavailable;
    QString path_;
    QString error_;
    std::optional<qint64> holder_;
    int fd_ = -1;
};

} // namespace vimo
