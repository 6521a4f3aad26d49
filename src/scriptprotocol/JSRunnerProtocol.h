#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

// The channel between the application and VerbatixJSRunner. The application
// starts one runner process per run, possibly ahead of the run, writes one
// request frame to its standard input and reads one reply frame from its
// standard output; nothing else passes either way, and there is no socket or
// file to connect through.
//
// A frame is a 4-byte big-endian length followed by that many bytes of UTF-8
// JSON. Before it reads its request the runner writes an empty frame (length
// 0) to say it is ready: confined, with its engine started.
// - Request: {"script": text, "context": {name: value, …}, "clipboardContents": text}.
//   Context values: JSON strings, numbers, booleans, null and arrays stand for
//   themselves; an object is a wrapper with exactly one member, {"map": {…}}
//   for a map of further values or {"date": milliseconds since 1970 UTC}.
// - Reply: {"result": text, "executionTime": seconds, "error": text}, with
//   "error" left out on success.
// A receiver refuses a frame longer than maxMessageBytes or nested deeper than
// maxNestingDepth; the runner then ends without a reply. The runner never
// sends a reply over the limit: it answers with an error instead.
namespace JSRunnerProtocol {

inline constexpr qsizetype frameHeaderBytes = 4;
inline constexpr qsizetype maxMessageBytes = 16 * 1024 * 1024;
inline constexpr int maxNestingDepth = 200;

inline constexpr char scriptKey[] = "script";
inline constexpr char contextKey[] = "context";
inline constexpr char clipboardContentsKey[] = "clipboardContents";
inline constexpr char mapTag[] = "map";
inline constexpr char dateTag[] = "date";
inline constexpr char resultKey[] = "result";
inline constexpr char executionTimeKey[] = "executionTime";
inline constexpr char errorKey[] = "error";

inline QByteArray frameHeader(quint32 length)
{
    QByteArray header(frameHeaderBytes, Qt::Uninitialized);
    qToBigEndian(length, header.data());
    return header;
}

// The length announced by a frame header of frameHeaderBytes bytes.
inline quint32 frameLength(const char *header)
{
    return qFromBigEndian<quint32>(header);
}

} // namespace JSRunnerProtocol
