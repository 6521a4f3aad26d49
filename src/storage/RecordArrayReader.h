#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <stdexcept>

class QIODevice;

// The device under a file failed while the file was read.
class SourceReadError : public std::runtime_error
{
public:
    explicit SourceReadError(const QString &reason)
        : std::runtime_error(reason.toStdString())
        , m_reason(reason)
    { }
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// Reads a file's top-level JSON array one element at a time: the exact text
// of each element, without the whitespace around it. The file goes through a
// buffer of about `pieceSize` bytes (larger only while one element is), so a
// library of any size is read without a copy of the whole file, whose fresh
// pages cost more than its parse. Whether each element is valid JSON is left
// to its own parse.
//
// next() throws JsonDecodeError when the file is not one array, naming the
// byte counted from the file's start, and SourceReadError when the device
// fails.
class RecordArrayReader
{
public:
    static constexpr qsizetype defaultPieceSize = 256 * 1024;

    explicit RecordArrayReader(QIODevice &source, qsizetype pieceSize = defaultPieceSize);

    // The next element's text, valid until the next call; none once the array
    // has closed with nothing but whitespace after it.
    std::optional<QByteArrayView> next();
    // The file opened as an array: a later complaint leaves the elements
    // given so far whole.
    bool hasOpened() const { return m_place != Place::Opening; }

private:
    enum class Place { Opening, FirstElement, AfterElement, Closed };

    void open();
    // After the element just given: the comma before the next one, or the
    // closing bracket and the end of the file.
    void passSeparator();
    void close();
    void skipSpace();
    qsizetype valueLength();
    // Where the value at m_at ends; none when the bytes read so far end first.
    std::optional<qsizetype> valueEnd() const;
    bool readPiece();
    [[noreturn]] void fail(const char *what, qsizetype at) const;

    QIODevice &m_source;
    const qsizetype m_pieceSize;
    QByteArray m_buffer;
    // The file offset of the buffer's first byte.
    qsizetype m_base = 0;
    // The scan's place in the buffer; bytes before it are no longer needed.
    qsizetype m_at = 0;
    qsizetype m_elementLength = 0;
    bool m_atEnd = false;
    Place m_place = Place::Opening;
};
