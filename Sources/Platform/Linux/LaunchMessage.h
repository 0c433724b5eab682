#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vimo {

// What a second start tells the running instance: a versioned header line, the launch arguments the program
// honours, one per line, and an empty line. Only "--open-settings", "--open-panel" and "--settings-section" with a
// section's raw value ever come out of a decoded message; every other line is counted and dropped, never acted on.
class LaunchMessage final {
public:
    LaunchMessage() = delete;

    // A message never grows past this; a peer that sends more is cut off.
    static constexpr qsizetype kMaxBytes = 512;

    static const QByteArray& header(); // "vimo-launch 1\n"

    // The known switches among `arguments`, each once, and "--settings-section" with the value after its first
    // occurrence when that value names a section.
    static QByteArray encode(const QStringList& arguments);

    struct Decoded {
        enum class Status { incomplete, refused, complete };
        Status status = Status::incomplete;
        QStringList arguments; // complete: the known arguments, in the order sent
        int ignored = 0;       // complete: lines that were no known argument
        QString reason;        // refused: why, without the message's text
    };
    // `bytes`: everything received so far. Incomplete until the closing empty line arrives; refused as soon as
    // the bytes cannot become a valid message (another header or version, over the cap, control characters,
    // invalid UTF-8, anything after the end).
    static Decoded decode(const QByteArray& bytes);
};

} // namespace vimo
