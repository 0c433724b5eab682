#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace vimo {

// Raised for a key that cannot name a stored value, and for reads and writes the system refuses. The message
// names the key and the system's reason, never the value.
class UserDefaultsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A small store of named byte values that outlives the process. Implementations are safe to call from any thread.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The value under `key`, or absent when nothing is stored there. Throws UserDefaultsError for a bad key or a
    // value that exists but cannot be read.
    virtual std::optional<QByteArray> data(const QString& key) const = 0;
    // Replaces the value under `key` as a whole: a reader sees the old value or the new one, never a mixture.
    virtual void setData(const QString& key, const QByteArray& value) = 0;
    // Removing a key that holds nothing is not an error.
    virtual void remove(const QString& key) = 0;

    // Keys are used as file names: non-empty, at most 200 bytes of UTF-8, no "/", no NUL, and not starting with
    // "." (which also keeps them clear of "." and ".." and of the stores' own temporary files).
    static bool isValidKey(const QString& key);
};

} // namespace vimo
