#pragma once

// Shared pieces of the fuzz targets: a check that stops the run with a message, the Qt application object some
// parsers need, and ways to turn the fuzzer's bytes into text.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond);                          \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace vimo::fuzz {

// One application object for the whole run (plugins, fonts and locale need it).
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "vimo-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Text from the fuzzer's bytes. An odd first byte reads the rest as raw UTF-16 (lone surrogates included, as a
// text field can hold them); otherwise as UTF-8. Seeds start with a space, an even byte, so they stay readable.
inline QString text(const uint8_t* data, size_t size) {
    if (size == 0)
        return {};
    const QByteArray rest = bytes(data + 1, size - 1);
    if (data[0] & 1)
        return QString(reinterpret_cast<const QChar*>(rest.constData()), rest.size() / 2);
    return QString::fromUtf8(rest);
}

} // namespace vimo::fuzz
