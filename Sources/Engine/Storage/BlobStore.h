#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace vimo {

// The content-addressed folder "Blobs" for payloads too large for the database. A file is named by the SHA-256 of
// the bytes it holds and never changes once in place.
class BlobStore {
public:
    // Creates the folder (0700); throws HistoryFileError.
    explicit BlobStore(const QString& directory);

    const QString& directory() const { return directory_; }

    // Writes the bytes durably (file and folder synced) unless the same content is present; returns "Blobs/<name>".
    // Throws HistoryFileError.
    QString write(const QByteArray& bytes, const QString& uti) const;
    // The file for a stored relative path, only for "Blobs/" followed by one plain name.
    std::optional<QString> resolve(const QString& relativePath) const;
    // Reads a resolved blob; absent when there is no regular file there (a link is never followed). Throws
    // HistoryFileError when the file exists but cannot be read.
    std::optional<QByteArray> read(const QString& relativePath) const;
    // Deletes one blob file; failures are ignored.
    void remove(const QString& relativePath) const;
    // Deletes every entry whose relative path is not in `keeping`; returns how many went. Never throws.
    int sweep(const QSet<QString>& keeping) const;

    static QString fileExtension(const QString& uti);
    static QString relativePrefix() { return QStringLiteral("Blobs/"); }

private:
    QString directory_;
};

} // namespace vimo
