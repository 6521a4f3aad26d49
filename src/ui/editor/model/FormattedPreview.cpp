#include "ui/editor/model/FormattedPreview.h"

#include "rendering/CodeLanguage.h"
#include "rendering/ContentRenderer.h"
#include "ui/editor/model/BackgroundWork.h"

#include <QCoreApplication>

namespace FormattedPreview {

std::optional<Heading> heading(const Snippet &snippet)
{
    if (snippet.content.isEmpty())
        return std::nullopt;
    if (snippet.contentType == ContentType::Code) {
        const std::optional<QStringView> word
            = snippet.codeLanguage ? std::optional<QStringView>(*snippet.codeLanguage) : std::nullopt;
        return Heading {QCoreApplication::translate("FormattedPreview", "Syntax Highlighted Preview (%1)")
                            .arg(CodeLanguage::fromAlias(word).displayName()),
            QStringLiteral("text-x-script")};
    }
    return std::nullopt;
}

StyledText render(ContentType contentType, const QString &content, const std::optional<QString> &codeLanguage)
{
    if (contentType == ContentType::Markdown)
        return ContentRenderer::renderMarkdown(content, ContentRenderer::markdownFontSize);
    const std::optional<QStringView> word = codeLanguage ? std::optional<QStringView>(*codeLanguage) : std::nullopt;
    return ContentRenderer::highlightCode(content, word, ContentRenderer::codeFontSize);
}

} // namespace FormattedPreview

FormattedPreviewRenderer::FormattedPreviewRenderer(std::chrono::milliseconds budget, QObject *parent)
    : QObject(parent)
    , m_budget(budget)
{ }

void FormattedPreviewRenderer::request(const Snippet &snippet)
{
    const quint64 generation = ++m_generation;
    auto work = [type = snippet.contentType, content = snippet.content, language = snippet.codeLanguage] {
        const auto started = std::chrono::steady_clock::now();
        StyledText text = FormattedPreview::render(type, content, language);
        return std::pair {std::move(text), std::chrono::steady_clock::now() - started};
    };
    if (!m_inBackground) {
        auto [text, took] = work();
        finish(std::move(text), took, generation);
        return;
    }
    runInBackground(this, std::move(work), [this, generation](std::pair<StyledText, std::chrono::nanoseconds> result) {
        finish(std::move(result.first), result.second, generation);
    });
}

void FormattedPreviewRenderer::finish(StyledText text, std::chrono::nanoseconds took, quint64 generation)
{
    if (generation != m_generation)
        return;
    m_inBackground = took > m_budget;
    emit rendered(text);
}
