#include "ui/editor/SnippetRichTextContentEditor.h"

#include "base/Logging.h"
#include "rendering/RtfReader.h"
#include "ui/editor/RichTextEditor.h"

#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
VERBATIX_LOGGING_CATEGORY(lcRichText, "RichTextContentEditor")
}

SnippetRichTextContentEditor::SnippetRichTextContentEditor(QWidget *parent, std::chrono::milliseconds writeBackDelay)
    : QWidget(parent)
    , m_editor(new RichTextEditor(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);

    m_writeBack.setSingleShot(true);
    m_writeBack.setInterval(writeBackDelay);
    connect(&m_writeBack, &QTimer::timeout, this, &SnippetRichTextContentEditor::writeBack);
    connect(&m_load, &QFutureWatcher<Loaded>::finished, this, &SnippetRichTextContentEditor::loadFinished);
    connect(m_editor, &RichTextEditor::attributedTextEdited, this, &SnippetRichTextContentEditor::assign);
    connect(m_editor, &RichTextEditor::dataEdited, this, [this](const QByteArray &rtf) {
        m_snippet.richTextData = rtf;
        emit richTextDataEdited(rtf);
        startLoad();
    });
}

SnippetRichTextContentEditor::~SnippetRichTextContentEditor()
{
    flushContent();
}

void SnippetRichTextContentEditor::setSnippet(const Snippet &snippet)
{
    // The text waiting to be written back belongs to the snippet shown so
    // far: written to it now, never later to the one coming in.
    if (snippet.id != m_snippet.id)
        flushContent();
    m_snippet = snippet;
    startLoad();
}

void SnippetRichTextContentEditor::setAttributedText(const RichText &text)
{
    assign(text);
}

void SnippetRichTextContentEditor::setAllowSystemWritingTools(bool allow)
{
    m_editor->setAllowsWritingTools(allow);
}

void SnippetRichTextContentEditor::flushContent()
{
    if (!m_writeBack.isActive())
        return;
    m_writeBack.stop();
    writeBack();
}

RichTextLoadRevision SnippetRichTextContentEditor::revision() const
{
    return {m_snippet.id, m_snippet.content, m_snippet.richTextData};
}

SnippetRichTextContentEditor::Loaded SnippetRichTextContentEditor::load(const RichTextLoadRevision &revision)
{
    if (revision.richTextData) {
        auto read = RtfReader::read(*revision.richTextData);
        if (auto *document = std::get_if<RichText>(&read))
            return {revision, document->normalized()};
        qCWarning(lcRichText) << "Showing the plain content of a snippet whose rich text is unreadable:"
                              << std::get<RtfReadError>(read).message;
    }
    return {revision, RichText(revision.content, RichTextAttributes()).normalized()};
}

void SnippetRichTextContentEditor::startLoad()
{
    RichTextLoadRevision key = revision();
    if (m_loading == key)
        return;
    m_loading = key;
    m_load.setFuture(QtConcurrent::run(&SnippetRichTextContentEditor::load, std::move(key)));
}

void SnippetRichTextContentEditor::loadFinished()
{
    const Loaded loaded = m_load.result();
    // The snippet changed while the load ran: a newer load is under way.
    if (loaded.revision != revision())
        return;
    assign(loaded.text);
}

void SnippetRichTextContentEditor::assign(const RichText &text)
{
    m_editor->setAttributedText(text);
    if (text == m_attributedText)
        return;
    m_attributedText = text;
    emit attributedTextChanged(m_attributedText);
    m_writeBack.start();
}

void SnippetRichTextContentEditor::writeBack()
{
    const QString plain = m_attributedText.text();
    if (plain == m_snippet.content)
        return;
    m_snippet.content = plain;
    emit contentEdited(plain);
    startLoad();
}
