// The renderers over arbitrary text as snippets reach them: Markdown, syntax
// highlighting (detected and every language), and the RTF and HTML writers over their output
// and over arbitrary styled runs. The RTF must stay readable: pure ASCII with
// balanced braces.

#include "FuzzInput.h"

#include "rendering/CodeLanguage.h"
#include "rendering/ContentRenderer.h"
#include "rendering/HtmlWriter.h"
#include "rendering/RtfWriter.h"

#include <QStringDecoder>

namespace {

void checkRuns(const StyledText &styled)
{
    qsizetype covered = 0;
    for (const StyledRun &run : styled.runs()) {
        FUZZ_CHECK(run.start == covered && run.length > 0);
        covered += run.length;
    }
    FUZZ_CHECK(covered == styled.text().size());
}

void checkRtf(const QByteArray &rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        FUZZ_CHECK(static_cast<unsigned char>(rtf[i]) < 0x80);
        if (rtf[i] == '\\')
            ++i; // an escaped brace or backslash is text
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}')
            FUZZ_CHECK(--depth >= 0);
    }
    FUZZ_CHECK(depth == 0);
}

void checkHtml(const QByteArray &html)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8(html);
    FUZZ_CHECK(!utf8.hasError());
}

void write(const StyledText &styled)
{
    checkRuns(styled);
    checkRtf(RtfWriter::write(styled, ContentRenderer::markdownFontSize));
    checkRtf(RtfWriter::write(styled, ContentRenderer::codeFontSize, ColorPalette::dark()));
    checkHtml(HtmlWriter::write(styled, ContentRenderer::markdownFontSize));
}

// The text cut into runs whose lengths and styles the input's bytes choose.
StyledText styledRuns(const QString &text, const std::uint8_t *data, std::size_t size)
{
    StyledText styled;
    qsizetype position = 0;
    for (std::size_t i = 0; position < text.size(); ++i) {
        const std::uint8_t byte = size == 0 ? 0 : data[i % size];
        const qsizetype length = qMin<qsizetype>(byte % 7 + 1, text.size() - position);
        TextStyle style;
        style.font.family = byte & 1 ? FontFamily::Monospaced : FontFamily::System;
        style.font.pointSize = byte % 5 == 0 ? 0.0 : byte / 3.0;
        style.font.weight = byte & 2 ? FontWeight::Bold : FontWeight::Regular;
        style.font.italic = byte & 4;
        style.underline = byte & 8;
        style.strikeThrough = byte & 16;
        style.foreground = SystemColor(byte % systemColorCount);
        if (byte & 32)
            style.background = SystemColor((byte / 7) % systemColorCount);
        if (byte & 64)
            style.link = text.mid(position, length);
        styled.append(QStringView(text).mid(position, length), style);
        position += length;
    }
    return styled;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzText(data, size);

    write(ContentRenderer::renderMarkdown(text, ContentRenderer::markdownFontSize));
    if (const auto rtf = ContentRenderer::markdownRTFData(text, ContentRenderer::markdownFontSize))
        checkRtf(*rtf);

    FUZZ_CHECK(CodeLanguage::detect(text) != CodeLanguage::Auto);
    write(ContentRenderer::highlightCode(text, std::nullopt, ContentRenderer::codeFontSize));
    const auto languages = CodeLanguage::allCases();
    const QString chosen = languages[1 + size % (languages.size() - 1)].rawValue();
    write(ContentRenderer::highlightCode(text, chosen, ContentRenderer::codeFontSize));

    write(styledRuns(text, data, size));
    return 0;
}
