#include "rendering/RtfWriter.h"

#include "rendering/RichTextFonts.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The font table, in order; \fN names entry N.
constexpr std::array fontFamilies = {FontFamily::System, FontFamily::Monospaced};

int fontIndex(FontFamily family)
{
    return int(std::find(fontFamilies.begin(), fontFamilies.end(), family) - fontFamilies.begin());
}

// Colour table entry 0 is the reader's automatic colour; ours follow in
// SystemColor order.
int colorIndex(SystemColor color)
{
    return int(color) + 1;
}

QByteArray header(const ColorPalette &palette)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (std::size_t i = 0; i < fontFamilies.size(); ++i) {
        const bool mono = fontFamilies[i] == FontFamily::Monospaced;
        rtf += "{\\f" + QByteArray::number(qsizetype(i)) + (mono ? "\\fmodern\\fprq1" : "\\fswiss") + "\\fcharset0 "
            + RichTextFonts::familyName(fontFamilies[i]).toLatin1() + ";}";
    }
    rtf += "}\n{\\colortbl;";
    for (std::size_t i = 0; i < systemColorCount; ++i) {
        const QColor color = palette.color(SystemColor(i));
        rtf += "\\red" + QByteArray::number(color.red()) + "\\green" + QByteArray::number(color.green()) + "\\blue"
            + QByteArray::number(color.blue()) + ';';
    }
    rtf += "}\n\\pard\\plain\n";
    return rtf;
}

QByteArray controlWords(const TextStyle &style)
{
    QByteArray words = "\\f" + QByteArray::number(fontIndex(style.font.family));
    words += "\\fs" + QByteArray::number(RichTextFonts::halfPoints(style.font.pointSize));
    if (RichTextFonts::isBold(style.font.weight))
        words += "\\b";
    if (style.font.italic)
        words += "\\i";
    if (style.underline)
        words += "\\ul";
    if (style.strikeThrough)
        words += "\\strike";
    words += "\\cf" + QByteArray::number(colorIndex(style.foreground));
    if (style.background) {
        // \cb for Apple's and LibreOffice's readers, \chcbpat for Word's.
        const QByteArray index = QByteArray::number(colorIndex(*style.background));
        words += "\\chcbpat" + index + "\\cb" + index;
    }
    return words;
}

// Escapes the run [start, end) of `text`. Line feeds, CR LF pairs and lone
// carriage returns all end a paragraph; a pair may straddle two runs.
QByteArray escapedText(QStringView text, qsizetype start, qsizetype end)
{
    QByteArray out;
    out.reserve(end - start);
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
            if (c >= 0x20 && c < 0x7F) {
                out += char(c);
            } else {
                // One escape per UTF-16 unit (a surrogate pair gives two), as a
                // signed 16-bit number, then "?" for readers without Unicode,
                // written as a hex escape the way Word does: some readers take
                // a literal "?" and the letters after it for part of \\u.
                out += "\\u" + QByteArray::number(int(std::int16_t(c))) + "\\'3f";
            }
        }
    }
    return out;
}

// A field instruction quotes the target: percent-encoding keeps quotes,
// spaces and non-ASCII out of it, and RTF's own specials are escaped.
QByteArray hyperlinkField(const QString &link)
{
    QByteArray target = QUrl(link).toEncoded();
    target.replace('"', "%22");
    target.replace('\\', "\\\\").replace('{', "\\{").replace('}', "\\}");
    return "{\\field{\\*\\fldinst{HYPERLINK \"" + target + "\"}}{\\fldrslt ";
}

} // namespace

namespace RtfWriter {

QByteArray write(const StyledText &text, const ColorPalette &palette)
{
    if (text.isEmpty())
        return {};
    QByteArray rtf = header(palette);
    QString openLink;
    for (const StyledRun &run : text.runs()) {
        if (run.style.link != openLink) {
            if (!openLink.isEmpty())
                rtf += "}}";
            if (!run.style.link.isEmpty())
                rtf += hyperlinkField(run.style.link);
            openLink = run.style.link;
        }
        rtf += '{' + controlWords(run.style) + ' ' + escapedText(text.text(), run.start, run.start + run.length) + '}';
    }
    if (!openLink.isEmpty())
        rtf += "}}";
    rtf += "}\n";
    return rtf;
}

} // namespace RtfWriter
