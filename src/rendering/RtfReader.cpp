#include "rendering/RtfReader.h"

#include "rendering/RtfCodePages.h"
#include "rendering/RtfControlWords.h"

#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

using RtfControlWords::Word;

namespace {

// Deeper nesting is no document's but a hostile file's.
constexpr int maxGroupDepth = 1000;
constexpr int maxWordLength = 32;
// RTF's default size when a document names none: 12 points.
constexpr int defaultHalfPoints = 24;

enum class Destination : std::uint8_t { Text, Skip, FontTable, ColorTable, FieldInstruction };

struct CharacterState
{
    int font = -1; // -1: the document's default font
    int halfPoints = defaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int foreground = -1; // colour-table index; -1: automatic
    int background = -1;
};

// What a group inherits from its parent and gives back when it closes.
struct GroupState
{
    Destination destination = Destination::Text;
    CharacterState character;
    int unicodeSkip = 1;
    int field = -1; // index of the innermost field
    QString link;
};

struct FontEntry
{
    QString family;
    int codePage = 0; // 0: the document's
};

struct ControlWord
{
    std::string_view name;
    std::optional<qint64> parameter;

    int value(int absent) const { return parameter ? int(std::clamp<qint64>(*parameter, INT_MIN, INT_MAX)) : absent; }
    // "\b" and "\b1" switch on, "\b0" off.
    bool toggle() const { return value(1) != 0; }
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Lone surrogates (a pair cut by a hostile or broken file) become U+FFFD, so
// that names, links and text are valid UTF-16.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return decoded;
}

// Our writer percent-encodes link targets; other writers' targets are taken
// as they are unless they decode to valid UTF-8.
QString decodedTarget(const QString &target)
{
    return strictUtf8(QByteArray::fromPercentEncoding(target.toUtf8())).value_or(target);
}

// The target of a HYPERLINK field instruction: HYPERLINK "url" or
// HYPERLINK \l "bookmark", with any other switches after it.
QString hyperlinkTarget(const QString &instruction)
{
    QStringView rest = QStringView(instruction).trimmed();
    if (!rest.startsWith(u"HYPERLINK", Qt::CaseInsensitive))
        return {};
    rest = rest.mid(9).trimmed();
    QString prefix;
    if (rest.startsWith(u"\\l")) {
        prefix = QStringLiteral("#");
        rest = rest.mid(2).trimmed();
    }
    qsizetype end = 0;
    if (rest.startsWith(u'"')) {
        rest = rest.mid(1);
        end = rest.indexOf(u'"');
    } else {
        end = rest.indexOf(u' ');
    }
    const QStringView target = end < 0 ? rest : rest.left(end);
    return target.isEmpty() ? QString() : withoutLoneSurrogates(prefix + decodedTarget(target.toString()));
}

class Parser
{
public:
    explicit Parser(QByteArrayView input)
        : m_input(input)
    { }

    std::variant<RichText, RtfReadError> run();

private:
    std::optional<RtfReadError> step();
    std::optional<RtfReadError> beginGroup();
    std::optional<RtfReadError> endGroup();
    std::optional<RtfReadError> controlSymbol(char symbol);
    std::optional<RtfReadError> controlWord();
    std::optional<RtfReadError> apply(const ControlWord &word);
    void applyInText(Word meaning, const ControlWord &word, char16_t character);
    void destination(Word meaning);
    void textByte(char byte);
    void codePageByte(char byte);
    void appendText(QStringView text);
    void appendCharacter(char16_t character) { appendText(QStringView(&character, 1)); }
    void paragraphMark();
    void decodeBytes();
    void flushText();
    void commitFont();
    void colorComponent(Word meaning, int value);
    void commitColor();
    RichTextAttributes attributes() const;
    std::optional<QRgb> color(int index) const;
    int codePage() const;
    RtfReadError error(const char *sentence) const;

    QByteArrayView m_input;
    qsizetype m_position = 0;
    std::vector<GroupState> m_stack;
    GroupState m_state;
    bool m_starred = false;
    int m_unicodeSkipLeft = 0;

    int m_documentCodePage = RtfCodePages::windowsWestern;
    int m_defaultFont = -1;
    std::map<int, FontEntry> m_fonts;
    int m_fontNumber = -1;
    FontEntry m_font;
    std::vector<std::optional<QRgb>> m_colors;
    std::optional<QRgb> m_color;
    std::vector<QString> m_fieldInstructions;

    RtfCodePages::Decoder m_decoder;
    QByteArray m_bytes;
    int m_bytesCodePage = 0;
    QString m_text;
    RichText m_document;
    // The document length just after the last paragraph mark, or -1.
    qsizetype m_afterMark = -1;
};

std::variant<RichText, RtfReadError> Parser::run()
{
    while (m_position < m_input.size() && QChar::isSpace(uchar(m_input[m_position])))
        ++m_position;
    if (!m_input.sliced(m_position).startsWith("{\\rtf"))
        return RtfReadError {m_position, QStringLiteral("The data is not rich text (RTF).")};
    do {
        if (m_position >= m_input.size())
            return error("The rich text ends before all its groups are closed");
        if (auto failure = step())
            return *failure;
    } while (!m_stack.empty());
    for (; m_position < m_input.size(); ++m_position) {
        if (m_input[m_position] == '}')
            return error("The rich text closes a group it never opened");
    }
    flushText();
    if (m_afterMark == m_document.text().size())
        m_document.chop(1);
    return m_document;
}

RtfReadError Parser::error(const char *sentence) const
{
    return {m_position, QStringLiteral("%1 (at byte %2).").arg(QLatin1String(sentence)).arg(m_position)};
}

std::optional<RtfReadError> Parser::step()
{
    const char c = m_input[m_position];
    switch (c) {
    case '{':
        ++m_position;
        return beginGroup();
    case '}':
        ++m_position;
        return endGroup();
    case '\\':
        if (m_position + 1 >= m_input.size()) {
            ++m_position;
            return std::nullopt;
        }
        if (isLetter(m_input[m_position + 1])) {
            ++m_position;
            return controlWord();
        }
        m_position += 2;
        return controlSymbol(m_input[m_position - 1]);
    case '\r':
    case '\n':
        ++m_position;
        return std::nullopt;
    default:
        ++m_position;
        textByte(c);
        return std::nullopt;
    }
}

std::optional<RtfReadError> Parser::beginGroup()
{
    flushText();
    if (m_stack.size() >= std::size_t(maxGroupDepth))
        return error("The rich text nests its groups more than 1000 levels deep");
    m_stack.push_back(m_state);
    m_unicodeSkipLeft = 0;
    m_starred = false;
    return std::nullopt;
}

std::optional<RtfReadError> Parser::endGroup()
{
    flushText();
    if (m_stack.empty())
        return error("The rich text closes a group it never opened");
    if (m_state.destination == Destination::FontTable && !m_font.family.isEmpty())
        commitFont();
    m_state = m_stack.back();
    m_stack.pop_back();
    m_unicodeSkipLeft = 0;
    m_starred = false;
    return std::nullopt;
}

std::optional<RtfReadError> Parser::controlSymbol(char symbol)
{
    if (symbol == '\'') {
        const int high = m_position < m_input.size() ? hexValue(m_input[m_position]) : -1;
        const int low = m_position + 1 < m_input.size() ? hexValue(m_input[m_position + 1]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        m_position += 2;
        if (m_unicodeSkipLeft > 0)
            --m_unicodeSkipLeft;
        else
            codePageByte(char(high * 16 + low));
        return std::nullopt;
    }
    if (symbol == '*') {
        m_starred = true;
        return std::nullopt;
    }
    if (m_unicodeSkipLeft > 0) {
        --m_unicodeSkipLeft;
        return std::nullopt;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        appendCharacter(char16_t(symbol));
        break;
    case '~':
        appendCharacter(u'\u00A0');
        break;
    case '-':
        appendCharacter(u'\u00AD');
        break;
    case '_':
        appendCharacter(u'\u2011');
        break;
    case '\n':
    case '\r':
        // The Mac writes a paragraph mark as a backslash before a line end.
        flushText();
        paragraphMark();
        break;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<RtfReadError> Parser::controlWord()
{
    const qsizetype start = m_position;
    while (m_position < m_input.size() && isLetter(m_input[m_position]))
        ++m_position;
    ControlWord word;
    word.name
        = std::string_view(m_input.data() + start, std::size_t(qMin<qsizetype>(m_position - start, maxWordLength)));
    const bool negative = m_position < m_input.size() && m_input[m_position] == '-';
    const qsizetype digits = m_position + (negative ? 1 : 0);
    if (digits < m_input.size() && isDigit(m_input[digits])) {
        m_position = digits;
        qint64 value = 0;
        while (m_position < m_input.size() && isDigit(m_input[m_position])) {
            // Saturate: a parameter beyond 32 bits is nonsense, not a number to wrap.
            value = qMin<qint64>(value * 10 + (m_input[m_position] - '0'), qint64(1) << 40);
            ++m_position;
        }
        word.parameter = negative ? -value : value;
    }
    if (m_position < m_input.size() && m_input[m_position] == ' ')
        ++m_position;
    return apply(word);
}

std::optional<RtfReadError> Parser::apply(const ControlWord &word)
{
    const RtfControlWords::Meaning meaning = RtfControlWords::lookup(word.name);
    const bool starred = std::exchange(m_starred, false);
    if (meaning.word == Word::Binary) {
        // Binary data is skipped wherever it appears.
        const qint64 length = qMax<qint64>(0, word.parameter.value_or(0));
        if (length > m_input.size() - m_position)
            return error("The rich text's binary data runs past its end");
        m_position += qsizetype(length);
        return std::nullopt;
    }
    if (m_unicodeSkipLeft > 0) {
        // A fallback shorter than announced ends at the next Unicode escape;
        // LibreOffice changes \uc between the halves of a surrogate pair.
        if (meaning.word != Word::Unicode && meaning.word != Word::UnicodeSkip) {
            --m_unicodeSkipLeft;
            return std::nullopt;
        }
        m_unicodeSkipLeft = 0;
    }
    if (m_state.destination == Destination::Skip)
        return std::nullopt;
    // AbiWord stars its field results.
    if (starred && meaning.word != Word::FieldInstruction && meaning.word != Word::FieldResult) {
        flushText();
        m_state.destination = Destination::Skip;
        return std::nullopt;
    }
    if (meaning.word != Word::Unicode)
        flushText();

    switch (meaning.word) {
    case Word::Unicode: {
        const int unit = word.value(0);
        appendCharacter(char16_t(unit < 0 ? unit + 0x10000 : unit));
        m_unicodeSkipLeft = m_state.unicodeSkip;
        return std::nullopt;
    }
    case Word::UnicodeSkip:
        m_state.unicodeSkip = qBound(0, word.value(1), 64);
        return std::nullopt;
    case Word::FontTable:
    case Word::ColorTable:
    case Word::Field:
    case Word::FieldInstruction:
    case Word::FieldResult:
    case Word::SkippedDestination:
        destination(meaning.word);
        return std::nullopt;
    default:
        break;
    }

    switch (m_state.destination) {
    case Destination::FontTable:
        if (meaning.word == Word::Font) {
            commitFont();
            m_fontNumber = word.value(0);
        } else if (meaning.word == Word::Charset) {
            m_font.codePage = RtfCodePages::forCharset(word.value(0));
        } else if (meaning.word == Word::CodePage) {
            m_font.codePage = qMax(0, word.value(0));
        }
        break;
    case Destination::ColorTable:
        colorComponent(meaning.word, word.value(0));
        break;
    case Destination::Text:
        applyInText(meaning.word, word, meaning.character);
        break;
    case Destination::FieldInstruction:
    case Destination::Skip:
        break;
    }
    return std::nullopt;
}

void Parser::destination(Word meaning)
{
    switch (meaning) {
    case Word::FontTable:
        m_state.destination = Destination::FontTable;
        break;
    case Word::ColorTable:
        m_state.destination = Destination::ColorTable;
        break;
    case Word::Field:
        m_fieldInstructions.emplace_back();
        m_state.field = int(m_fieldInstructions.size()) - 1;
        break;
    case Word::FieldInstruction:
        m_state.destination = m_state.field < 0 ? Destination::Skip : Destination::FieldInstruction;
        break;
    case Word::FieldResult:
        if (m_state.field >= 0) {
            const QString target = hyperlinkTarget(m_fieldInstructions[std::size_t(m_state.field)]);
            if (!target.isEmpty())
                m_state.link = target;
        }
        m_state.destination = Destination::Text;
        break;
    default:
        m_state.destination = Destination::Skip;
        break;
    }
}

void Parser::applyInText(Word meaning, const ControlWord &word, char16_t character)
{
    CharacterState &state = m_state.character;
    switch (meaning) {
    case Word::Ansi:
        m_documentCodePage = RtfCodePages::windowsWestern;
        break;
    case Word::Mac:
        m_documentCodePage = RtfCodePages::macRoman;
        break;
    case Word::Pc:
        m_documentCodePage = 437;
        break;
    case Word::Pca:
        m_documentCodePage = 850;
        break;
    case Word::AnsiCodePage:
        m_documentCodePage = word.value(RtfCodePages::windowsWestern);
        break;
    case Word::DefaultFont:
        m_defaultFont = word.value(0);
        break;
    case Word::Plain:
        state = CharacterState();
        break;
    case Word::Font:
        state.font = word.value(0);
        break;
    case Word::FontSize: {
        // A size of zero or less names none; the writer leaves such runs
        // unsized, so reading them as the default keeps the two in step.
        const int halfPoints = word.value(defaultHalfPoints);
        state.halfPoints = halfPoints > 0 ? halfPoints : defaultHalfPoints;
        break;
    }
    case Word::Bold:
        state.bold = word.toggle();
        break;
    case Word::Italic:
        state.italic = word.toggle();
        break;
    case Word::Underline:
        state.underline = word.toggle();
        break;
    case Word::UnderlineNone:
        state.underline = false;
        break;
    case Word::Strike:
    case Word::DoubleStrike:
        state.strike = word.toggle();
        break;
    case Word::Foreground:
        state.foreground = word.value(0);
        break;
    case Word::Background:
        state.background = word.value(0);
        break;
    case Word::Hidden:
        state.hidden = word.toggle();
        break;
    case Word::ParagraphMark:
        paragraphMark();
        break;
    case Word::Character:
        appendCharacter(character);
        break;
    default:
        break;
    }
}

void Parser::textByte(char byte)
{
    if (m_unicodeSkipLeft > 0) {
        --m_unicodeSkipLeft;
        return;
    }
    if (uchar(byte) >= 0x80) {
        codePageByte(byte);
        return;
    }
    if (m_state.destination == Destination::FontTable && byte == ';') {
        commitFont();
        return;
    }
    if (m_state.destination == Destination::ColorTable) {
        if (byte == ';')
            commitColor();
        return;
    }
    if (uchar(byte) < 0x20 && byte != '\t')
        return;
    appendCharacter(char16_t(byte));
}

void Parser::codePageByte(char byte)
{
    const int page = codePage();
    if (!m_bytes.isEmpty() && page != m_bytesCodePage)
        decodeBytes();
    m_bytesCodePage = page;
    m_bytes += byte;
}

int Parser::codePage() const
{
    int font = m_fontNumber;
    if (m_state.destination != Destination::FontTable)
        font = m_state.character.font < 0 ? m_defaultFont : m_state.character.font;
    int page = m_state.destination == Destination::FontTable ? m_font.codePage : 0;
    if (m_state.destination != Destination::FontTable) {
        const auto found = m_fonts.find(font);
        if (found != m_fonts.end())
            page = found->second.codePage;
    }
    return page ? page : m_documentCodePage;
}

void Parser::decodeBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QByteArray bytes = std::exchange(m_bytes, QByteArray());
    // AbiWord writes the link targets of field instructions in raw UTF-8.
    if (m_state.destination == Destination::FieldInstruction) {
        if (const auto decoded = strictUtf8(bytes)) {
            appendText(*decoded);
            return;
        }
    }
    appendText(m_decoder.decode(bytes, m_bytesCodePage));
}

void Parser::appendText(QStringView text)
{
    if (!m_bytes.isEmpty())
        decodeBytes();
    switch (m_state.destination) {
    case Destination::Text:
        if (!m_state.character.hidden)
            m_text += text;
        break;
    case Destination::FontTable:
        m_font.family += text;
        break;
    case Destination::FieldInstruction:
        m_fieldInstructions[std::size_t(m_state.field)] += text;
        break;
    case Destination::ColorTable:
    case Destination::Skip:
        break;
    }
}

void Parser::paragraphMark()
{
    if (m_state.destination != Destination::Text || m_state.character.hidden)
        return;
    appendCharacter(u'\n');
    flushText();
    m_afterMark = m_document.text().size();
}

void Parser::flushText()
{
    decodeBytes();
    if (m_text.isEmpty())
        return;
    m_document.append(m_text, attributes());
    m_text.clear();
}

void Parser::commitFont()
{
    decodeBytes();
    if (m_fontNumber >= 0)
        m_fonts[m_fontNumber] = {withoutLoneSurrogates(m_font.family), m_font.codePage};
    m_fontNumber = -1;
    m_font = FontEntry();
}

void Parser::colorComponent(Word meaning, int value)
{
    if (meaning != Word::Red && meaning != Word::Green && meaning != Word::Blue)
        return;
    const QRgb color = m_color.value_or(qRgb(0, 0, 0));
    const int component = qBound(0, value, 255);
    m_color = qRgb(meaning == Word::Red ? component : qRed(color), meaning == Word::Green ? component : qGreen(color),
        meaning == Word::Blue ? component : qBlue(color));
}

void Parser::commitColor()
{
    m_colors.push_back(m_color);
    m_color.reset();
}

std::optional<QRgb> Parser::color(int index) const
{
    if (index < 0 || std::size_t(index) >= m_colors.size())
        return std::nullopt;
    return m_colors[std::size_t(index)];
}

RichTextAttributes Parser::attributes() const
{
    const CharacterState &state = m_state.character;
    RichTextAttributes attributes;
    const auto font = m_fonts.find(state.font < 0 ? m_defaultFont : state.font);
    // A nameless font names none: the writer leaves such runs to the
    // receiving document's font, which reads back as the default family.
    if (font != m_fonts.end() && !font->second.family.isEmpty())
        attributes.family = font->second.family;
    attributes.halfPoints = state.halfPoints;
    attributes.bold = state.bold;
    attributes.italic = state.italic;
    attributes.underline = state.underline;
    attributes.strike = state.strike;
    attributes.foreground = color(state.foreground);
    attributes.background = color(state.background);
    attributes.link = m_state.link;
    return attributes;
}

RichText withValidText(const RichText &document)
{
    const QString repaired = withoutLoneSurrogates(document.text());
    if (repaired == document.text())
        return document;
    RichText result;
    for (const RichTextRun &run : document.runs())
        result.append(QStringView(repaired).mid(run.start, run.length), run.attributes);
    return result;
}

} // namespace

namespace RtfReader {

std::variant<RichText, RtfReadError> read(QByteArrayView rtf)
{
    auto result = Parser(rtf).run();
    if (auto *document = std::get_if<RichText>(&result))
        return withValidText(*document);
    return result;
}

} // namespace RtfReader
