#include "storage/RecordArrayReader.h"

#include "base/Json.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The quote that closes a string whose text starts at `text`, or `end`. Most
// of a library's bytes are inside strings: they are passed a quote at a time
// (memchr), and a quote is the string's end when an even number of
// backslashes stands before it.
const char *closingQuote(const char *text, const char *end)
{
    for (const char *from = text; from < end;) {
        const auto *quote = static_cast<const char *>(std::memchr(from, '"', size_t(end - from)));
        if (!quote)
            break;
        // The byte before `from` is a quote: no backslash run reaches past it.
        const char *escapes = quote;
        while (escapes > from && escapes[-1] == '\\')
            --escapes;
        if ((quote - escapes) % 2 == 0)
            return quote;
        from = quote + 1;
    }
    return end;
}

} // namespace

RecordArrayReader::RecordArrayReader(QIODevice &source, qsizetype pieceSize)
    : m_source(source)
    , m_pieceSize(std::max<qsizetype>(1, pieceSize))
{ }

std::optional<QByteArrayView> RecordArrayReader::next()
{
    switch (m_place) {
    case Place::Opening:
        open();
        break;
    case Place::FirstElement:
        break;
    case Place::AfterElement:
        passSeparator();
        break;
    case Place::Closed:
        return std::nullopt;
    }
    if (m_place == Place::Closed)
        return std::nullopt;
    m_elementLength = valueLength();
    if (m_elementLength == 0)
        fail("expected a value", m_at);
    m_place = Place::AfterElement;
    return QByteArrayView(m_buffer.constData() + m_at, m_elementLength);
}

void RecordArrayReader::open()
{
    while (m_buffer.size() < 3 && readPiece()) { }
    if (m_buffer.startsWith("\xEF\xBB\xBF"))
        m_at = 3;
    skipSpace();
    if (m_at >= m_buffer.size() || m_buffer.at(m_at) != '[') {
        // The same complaint as a whole-document read gives; nothing has been
        // dropped from the buffer yet.
        while (readPiece()) { }
        const Json whole = JsonText::parse(m_buffer);
        throw JsonDecodeError("expected an array, found " + JsonText::typeName(whole));
    }
    ++m_at;
    m_place = Place::FirstElement;
    skipSpace();
    if (m_at < m_buffer.size() && m_buffer.at(m_at) == ']')
        close();
}

void RecordArrayReader::passSeparator()
{
    m_at += m_elementLength;
    skipSpace();
    if (m_at >= m_buffer.size())
        fail("unterminated array", m_at);
    if (m_buffer.at(m_at) == ']') {
        close();
        return;
    }
    if (m_buffer.at(m_at) != ',')
        fail("expected ',' or ']'", m_at);
    ++m_at;
    skipSpace();
}

void RecordArrayReader::close()
{
    ++m_at;
    skipSpace();
    if (m_at != m_buffer.size())
        fail("text after the array", m_at);
    m_place = Place::Closed;
}

void RecordArrayReader::skipSpace()
{
    do {
        while (m_at < m_buffer.size() && isSpace(m_buffer.at(m_at)))
            ++m_at;
    } while (m_at == m_buffer.size() && readPiece());
}

qsizetype RecordArrayReader::valueLength()
{
    while (true) {
        if (const std::optional<qsizetype> end = valueEnd())
            return *end - m_at;
        readPiece();
    }
}

// Only the value's extent is found here: past its closing bracket or quote,
// or at the end of a bare word (number, true, false, null). The element's own
// parse checks the rest.
std::optional<qsizetype> RecordArrayReader::valueEnd() const
{
    const char *const begin = m_buffer.constData();
    const char *const end = begin + m_buffer.size();
    qsizetype depth = 0;
    const char *at = begin + m_at;
    for (; at < end; ++at) {
        const char c = *at;
        if (c == '"') {
            at = closingQuote(at + 1, end);
            if (at == end) {
                if (!m_atEnd)
                    return std::nullopt;
                fail("unterminated string", at - begin);
            }
            if (depth == 0)
                return at + 1 - begin;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return at - begin;
            if (--depth == 0)
                return at + 1 - begin;
        } else if (depth == 0 && (c == ',' || isSpace(c))) {
            return at - begin;
        }
    }
    // A bare word or an open value may go on in the next piece.
    if (!m_atEnd)
        return std::nullopt;
    if (depth != 0)
        fail("unterminated value", at - begin);
    return at - begin;
}

// Appends the next piece of the file, first dropping the bytes before the
// scan (all are kept while the opening is read: a file that is no array is
// parsed whole for its complaint). False at the end of the file.
bool RecordArrayReader::readPiece()
{
    if (m_atEnd)
        return false;
    const qsizetype dropped = m_place == Place::Opening ? 0 : m_at;
    if (dropped > 0) {
        std::memmove(m_buffer.data(), m_buffer.constData() + dropped, size_t(m_buffer.size() - dropped));
        m_buffer.resize(m_buffer.size() - dropped);
        m_base += dropped;
        m_at = 0;
    }
    // An element longer than a piece doubles what is read, so that finding
    // its end rescans it only a few times.
    const qsizetype wanted = std::max(m_pieceSize, m_buffer.size());
    const qsizetype kept = m_buffer.size();
    m_buffer.resize(kept + wanted);
    const qint64 got = m_source.read(m_buffer.data() + kept, wanted);
    m_buffer.resize(kept + std::max<qint64>(got, 0));
    if (got < 0)
        throw SourceReadError(m_source.errorString());
    m_atEnd = got == 0;
    return !m_atEnd;
}

void RecordArrayReader::fail(const char *what, qsizetype at) const
{
    throw JsonDecodeError(std::string("not valid JSON: ") + what + " at byte " + std::to_string(m_base + at));
}
