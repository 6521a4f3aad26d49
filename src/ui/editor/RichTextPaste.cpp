#include "ui/editor/RichTextPaste.h"

#include "rendering/RtfReader.h"
#include "ui/editor/RichTextDocument.h"

#include <QMimeData>
#include <QTextDocument>

#include <array>

namespace {

constexpr std::array rtfTypes = {"text/rtf", "application/rtf", "text/richtext"};

std::optional<QByteArray> rtfData(const QMimeData &source)
{
    for (const char *type : rtfTypes) {
        const QString name = QLatin1String(type);
        if (source.hasFormat(name))
            return source.data(name);
    }
    return std::nullopt;
}

RichText withoutFinalParagraphMark(RichText text)
{
    if (!text.isEmpty() && text.text().back() == u'\n')
        text.chop(1);
    return text;
}

} // namespace

namespace RichTextPaste {

bool canPaste(const QMimeData &source)
{
    return rtfData(source) || source.hasHtml() || source.hasText();
}

std::optional<RichText> fromMimeData(const QMimeData &source, const RichTextAttributes &typing)
{
    if (const auto rtf = rtfData(source)) {
        // The reader already drops the document's final paragraph mark.
        const auto read = RtfReader::read(*rtf);
        if (const auto *document = std::get_if<RichText>(&read))
            return document->normalized();
    }
    if (source.hasHtml()) {
        QTextDocument html;
        html.setHtml(source.html());
        return withoutFinalParagraphMark(RichTextDocument::read(html));
    }
    if (source.hasText())
        return RichText(source.text(), typing).normalized();
    return std::nullopt;
}

} // namespace RichTextPaste
