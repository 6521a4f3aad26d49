#include "rendering/RtfWriter.h"

#include "rendering/RichTextFonts.h"

#include <QColor>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// Readers that lack the family fall back by its class.
QByteArray fontClass(const QString &family)
{
    if (family == RichTextFonts::familyName(FontFamily::Monospaced))
        return "\\fmodern\\fprq1";
    if (family == RichTextFonts::familyName(FontFamily::System))
        return "\\fswiss";
    if (family == QLatin1String("serif"))
        return "\\froman";
    return "\\fnil";
}

// One escape per UTF-16 unit (a surrogate pair gives two), as a signed 16-bit
// number, then "?" for readers without Unicode, written as a hex escape the
// way Word does: some readers take a literal "?" and the letters after it for
// part of \\u.
void appendUnicodeEscape(QByteArray &out, char16_t c)
{
    out += "\\u" + QByteArray::number(int(std::int16_t(c))) + "\\'3f";
}

// A font name ends at ";", so that is escaped too, and nothing in a name may
// read as a paragraph or tab mark.
QByteArray escapedFontName(const QString &name)
{
    QByteArray out;
    for (QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == u'\\' || c == u'{' || c == u'}')
            out += '\\' + QByteArray(1, char(c));
        else if (c == u';')
            out += "\\'3b";
        else if (c >= 0x20 && c < 0x7F)
            out += char(c);
        else
            appendUnicodeEscape(out, c);
    }
    return out;
}

// The tables of one document: fonts and colours in order of first use.
// Where there is a default family, it is font 0 and the header names it even
// for an empty document; without one, the table starts at font 1 and names
// no default, so that text without a font of its own takes the receiving
// document's (LibreOffice takes font 0 for it, even unnamed). Colour 0 is
// the reader's automatic colour.
class Tables
{
public:
    Tables(const RichText &document, const std::optional<QString> &defaultFamily)
        : m_firstFont(defaultFamily ? 0 : 1)
    {
        if (defaultFamily)
            m_fonts.push_back(*defaultFamily);
        for (const RichTextRun &run : document.runs()) {
            if (!run.attributes.family.isEmpty())
                fontIndex(run.attributes.family);
            if (run.attributes.foreground)
                colorIndex(*run.attributes.foreground);
            if (run.attributes.background)
                colorIndex(*run.attributes.background);
        }
    }

    int fontIndex(const QString &family) { return indexOf(m_fonts, family) + m_firstFont; }
    int colorIndex(QRgb color) { return indexOf(m_colors, color) + 1; }

    QByteArray header() const
    {
        QByteArray rtf
            = QByteArray("{\\rtf1\\ansi\\ansicpg1252") + (m_firstFont == 0 ? "\\deff0" : "") + "\\uc1\n{\\fonttbl";
        for (std::size_t i = 0; i < m_fonts.size(); ++i) {
            rtf += "{\\f" + QByteArray::number(qsizetype(i) + m_firstFont) + fontClass(m_fonts[i]) + "\\fcharset0 "
                + escapedFontName(m_fonts[i]) + ";}";
        }
        rtf += "}\n{\\colortbl;";
        for (QRgb color : m_colors) {
            rtf += "\\red" + QByteArray::number(qRed(color)) + "\\green" + QByteArray::number(qGreen(color)) + "\\blue"
                + QByteArray::number(qBlue(color)) + ';';
        }
        rtf += "}\n\\pard\\plain\n";
        return rtf;
    }

private:
    template <typename T> static int indexOf(std::vector<T> &entries, const T &entry)
    {
        auto found = std::find(entries.begin(), entries.end(), entry);
        if (found == entries.end())
            found = entries.insert(entries.end(), entry);
        return int(found - entries.begin());
    }

    int m_firstFont;
    std::vector<QString> m_fonts;
    std::vector<QRgb> m_colors;
};

QByteArray controlWords(const RichTextAttributes &attributes, Tables &tables)
{
    QByteArray words;
    if (!attributes.family.isEmpty())
        words += "\\f" + QByteArray::number(tables.fontIndex(attributes.family));
    if (attributes.halfPoints > 0)
        words += "\\fs" + QByteArray::number(attributes.halfPoints);
    if (attributes.bold)
        words += "\\b";
    if (attributes.italic)
        words += "\\i";
    if (attributes.underline)
        words += "\\ul";
    if (attributes.strike)
        words += "\\strike";
    if (attributes.foreground)
        words += "\\cf" + QByteArray::number(tables.colorIndex(*attributes.foreground));
    if (attributes.background) {
        // \cb for Apple's and LibreOffice's readers, \chcbpat for Word's.
        const QByteArray index = QByteArray::number(tables.colorIndex(*attributes.background));
        words += "\\chcbpat" + index + "\\cb" + index;
    }
    return words;
}

bool isParagraphEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// Appends the run [start, end) of `text`, escaped. Line feeds, CR LF pairs
// and lone carriage returns all end a paragraph; a pair may straddle two runs.
void appendEscaped(QByteArray &out, QStringView text, qsizetype start, qsizetype end)
{
    for (qsizetype i = start; i < end; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\\':
        case u'{':
        case u'}':
            out += '\\';
            out += char(c);
            break;
        case u'\n':
            if (i > 0 && text[i - 1] == u'\r')
                break;
            [[fallthrough]];
        case u'\r':
        case u'\u2029':
            out += "\\par\n";
            break;
        case u'\u2028':
            out += "\\line ";
            break;
        case u'\t':
            out += "\\tab ";
            break;
        default:
            if (c >= 0x20 && c < 0x7F)
                out += char(c);
            else
                appendUnicodeEscape(out, c);
        }
    }
}

// A field instruction quotes the target. Percent-encoding (of its UTF-8)
// keeps quotes, spaces, RTF's specials and non-ASCII out of it; the reader
// decodes it back.
QByteArray hyperlinkField(const QString &link)
{
    const QByteArray target = link.toUtf8().toPercentEncoding("!#$&'()*+,/:;=?@[]<>^`|~");
    return "{\\field{\\*\\fldinst{HYPERLINK \"" + target + "\"}}{\\fldrslt ";
}

RichTextAttributes resolved(const TextStyle &style, double bodySize, const ColorPalette &palette)
{
    RichTextAttributes attributes;
    attributes.family
        = RichTextFonts::isDocumentFamily(style.font.family) ? QString() : RichTextFonts::familyName(style.font.family);
    attributes.halfPoints = RichTextFonts::isBodySize(style.font.pointSize, bodySize)
        ? 0
        : RichTextFonts::halfPoints(style.font.pointSize);
    attributes.bold = RichTextFonts::isBold(style.font.weight);
    attributes.italic = style.font.italic;
    attributes.underline = style.underline;
    attributes.strike = style.strikeThrough;
    if (!RichTextFonts::isDocumentColor(style.foreground))
        attributes.foreground = palette.color(style.foreground).rgb();
    if (style.background)
        attributes.background = palette.color(*style.background).rgb();
    attributes.link = style.link;
    return attributes;
}

} // namespace

namespace RtfWriter {

namespace {

QByteArray writeDocument(const RichText &document, const std::optional<QString> &defaultFamily)
{
    Tables tables(document, defaultFamily);
    QByteArray rtf = tables.header();
    rtf.reserve(rtf.size() + 2 * document.text().size());
    // Documents reuse a handful of attribute sets: each is spelled once (up
    // to a bound, so that a document of all-different runs stays linear).
    std::vector<std::pair<RichTextAttributes, QByteArray>> spelled;
    auto wordsOf = [&](const RichTextAttributes &attributes) -> QByteArray {
        for (const auto &[known, words] : spelled) {
            if (known == attributes)
                return words;
        }
        QByteArray words = controlWords(attributes, tables);
        if (spelled.size() < 64)
            spelled.emplace_back(attributes, words);
        return words;
    };
    QString openLink;
    for (const RichTextRun &run : document.runs()) {
        if (run.attributes.link != openLink) {
            if (!openLink.isEmpty())
                rtf += "}}";
            if (!run.attributes.link.isEmpty())
                rtf += hyperlinkField(run.attributes.link);
            openLink = run.attributes.link;
        }
        rtf += '{';
        // A space ends a control word; after none it would be text.
        const QByteArray words = wordsOf(run.attributes);
        if (!words.isEmpty())
            rtf += words + ' ';
        appendEscaped(rtf, document.text(), run.start, run.start + run.length);
        rtf += '}';
    }
    if (!openLink.isEmpty())
        rtf += "}}";
    // Readers drop the paragraph mark that ends a document (word processors
    // end every document with one), so a text that ends a paragraph gets a
    // second.
    if (!document.isEmpty() && isParagraphEnd(document.text().back()))
        rtf += "\\par\n";
    rtf += "}\n";
    return rtf;
}

} // namespace

QByteArray write(const RichText &document)
{
    return writeDocument(document, RichTextAttributes().family);
}

QByteArray write(const StyledText &text, double bodySize, const ColorPalette &palette)
{
    if (text.isEmpty())
        return {};
    RichText document;
    for (const StyledRun &run : text.runs())
        document.append(QStringView(text.text()).mid(run.start, run.length), resolved(run.style, bodySize, palette));
    return writeDocument(document, std::nullopt);
}

} // namespace RtfWriter
