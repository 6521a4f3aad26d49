#pragma once

#include "model/Snippet.h"
#include "rendering/StyledText.h"

#include <QObject>

#include <chrono>
#include <optional>

// The formatted previews: the code box's heading, and the rendering of
// Markdown and code, kept off the main thread once it turns slow. Markdown
// has no box of its own: the editor's Preview shows it rendered, macros
// expanded.
namespace FormattedPreview {

struct Heading
{
    QString title;
    QString symbol; // a freedesktop icon name

    friend bool operator==(const Heading &, const Heading &) = default;
};

// None when the snippet shows no preview box: not code, or no content at
// all (a blank counts as content).
std::optional<Heading> heading(const Snippet &snippet);

// Any thread.
StyledText render(ContentType contentType, const QString &content, const std::optional<QString> &codeLanguage);

} // namespace FormattedPreview

// Renders the preview of each content it is given. A render that took longer
// than the budget sends the following ones to the background, where a result
// overtaken by a newer content is dropped; a fast render brings them back.
class FormattedPreviewRenderer final : public QObject
{
    Q_OBJECT

public:
    explicit FormattedPreviewRenderer(
        std::chrono::milliseconds budget = std::chrono::milliseconds(8), QObject *parent = nullptr);

    // Emits rendered() before returning while renders are fast, else later.
    void request(const Snippet &snippet);
    bool rendersInBackground() const { return m_inBackground; }

signals:
    void rendered(const StyledText &text);

private:
    void finish(StyledText text, std::chrono::nanoseconds took, quint64 generation);

    std::chrono::milliseconds m_budget;
    bool m_inBackground = false;
    quint64 m_generation = 0;
};
