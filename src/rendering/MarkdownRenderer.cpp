#include "rendering/MarkdownRenderer.h"

#include "rendering/CodeHighlighter.h"
#include "rendering/CodeLanguage.h"
#include "rendering/MarkdownInline.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

constexpr double minimumCodeSize = 11.0;
constexpr QStringView fence = u"```";

// Block tests look past spaces and tabs only, not other white space.
QStringView trimmedLine(QStringView line)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line[start]))
        ++start;
    while (end > start && isBlank(line[end - 1]))
        --end;
    return line.sliced(start, end - start);
}

QStringList splitLines(QStringView markdown)
{
    QString normalized = markdown.toString();
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    return normalized.split(u'\n');
}

// The heading level of a line that starts with one to six "#" and a space
// (the line untrimmed), or 0.
int headingLevel(QStringView line)
{
    int level = 0;
    while (level < line.size() && line[level] == u'#')
        ++level;
    const bool spaceFollows = level < line.size() && line[level] == u' ';
    return level >= 1 && level <= 6 && spaceFollows ? level : 0;
}

TextFont headingFont(const TextFont &body, int level)
{
    static constexpr std::array<double, 6> factors = {1.55, 1.35, 1.2, 1.1, 1.0, 1.0};
    TextFont font = body.withWeight(FontWeight::Bold);
    font.pointSize = body.pointSize * factors[std::size_t(level - 1)];
    return font;
}

class BlockWriter
{
public:
    explicit BlockWriter(double baseSize)
        : m_body {FontFamily::System, baseSize, FontWeight::Regular, false}
        , m_codeSize(std::max(baseSize - 0.5, minimumCodeSize))
    { }

    StyledText render(const QStringList &lines)
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            startBlock();
            const QStringView trimmed = trimmedLine(lines[i]);
            if (trimmed.startsWith(fence))
                i = appendCodeBlock(lines, i, trimmedLine(trimmed.sliced(fence.size())));
            else
                appendLine(lines[i], trimmed);
        }
        return std::move(m_result);
    }

private:
    // The line feed between blocks is body text: written at a size of its
    // own, it would set the height of blank lines in a document of another.
    void startBlock()
    {
        if (m_startedBlock)
            m_result.append(u"\n", TextStyle {m_body});
        m_startedBlock = true;
    }

    // Returns the index of the last line the block consumed. A block without
    // a closing fence runs to the end of the text.
    qsizetype appendCodeBlock(const QStringList &lines, qsizetype open, QStringView word)
    {
        qsizetype close = open + 1;
        while (close < lines.size() && !trimmedLine(lines[close]).startsWith(fence))
            ++close;
        const QString body = lines.mid(open + 1, close - open - 1).join(u'\n');
        // A fence without a word stays uncoloured by detection; only "auto" detects.
        const QStringView language = word.isEmpty() ? QStringLiteral("plain") : word;
        m_result.append(CodeHighlighter::highlight(body, CodeLanguage::forCode(body, language), m_codeSize));
        return close;
    }

    void appendLine(QStringView line, QStringView trimmed)
    {
        if (const int level = headingLevel(line)) {
            m_result.append(MarkdownInline::render(trimmedLine(line.sliced(level + 1)), headingFont(m_body, level)));
        } else if (trimmed.startsWith(u'>')) {
            QStringView quote = trimmed.sliced(1);
            if (quote.startsWith(u' '))
                quote = quote.sliced(1);
            StyledText rendered = MarkdownInline::render(quote, m_body.italicized());
            rendered.setForeground(SystemColor::SecondaryLabel);
            m_result.append(rendered);
        } else if (trimmed.startsWith(u"- ") || trimmed.startsWith(u"* ") || trimmed.startsWith(u"+ ")) {
            TextStyle bullet;
            bullet.font = m_body;
            m_result.append(u"\u2022 ", bullet);
            m_result.append(MarkdownInline::render(trimmed.sliced(2), m_body));
        } else {
            m_result.append(MarkdownInline::render(line, m_body));
        }
    }

    TextFont m_body;
    double m_codeSize;
    StyledText m_result;
    bool m_startedBlock = false;
};

} // namespace

namespace MarkdownRenderer {

StyledText render(QStringView markdown, double baseSize)
{
    return BlockWriter(baseSize).render(splitLines(markdown));
}

} // namespace MarkdownRenderer
