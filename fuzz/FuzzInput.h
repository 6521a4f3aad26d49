#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Text for targets that take a QString. Input that starts with the UTF-16LE
// byte-order mark FF FE is read as raw UTF-16 code units after it, so that
// lone surrogates, NUL and the private-use marker characters reach the code
// under test too; any other input is read as UTF-8 (invalid sequences become
// U+FFFD, as they would from a file), so seed files stay readable text.
inline QString fuzzText(const std::uint8_t *data, std::size_t size)
{
    if (size < 2 || data[0] != 0xFF || data[1] != 0xFE)
        return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Copied, not cast: the code units need not be aligned.
    QString text(qsizetype((size - 2) / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data + 2, std::size_t(text.size()) * sizeof(QChar));
    return text;
}

// Stops the run as a finding when an invariant of the code under test breaks.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            qFatal("fuzz check failed: %s (%s:%d)", #condition, __FILE__, __LINE__);                                   \
    } while (false)
