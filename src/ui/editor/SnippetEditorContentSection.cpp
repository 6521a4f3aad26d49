#include "ui/editor/SnippetEditorContentSection.h"

#include "rendering/CodeLanguage.h"
#include "storage/SnippetStore.h"
#include "ui/editor/CaptureGroupHintView.h"
#include "ui/editor/LabeledField.h"
#include "ui/editor/MacroHintView.h"
#include "ui/editor/MacroReferenceView.h"
#include "ui/editor/RoundedPanel.h"
#include "ui/editor/SnippetFormattedPreviewBox.h"
#include "ui/editor/SnippetImageContentEditor.h"
#include "ui/editor/SnippetRichTextContentEditor.h"
#include "ui/editor/builder/MacroBuilderPopover.h"
#include "ui/editor/model/FormattedPreview.h"
#include "ui/editor/model/SnippetEditorBinding.h"
#include "ui/editor/model/SnippetEditorDerivedState.h"
#include "ui/library/Theme.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

bool isTextType(ContentType type)
{
    return type != ContentType::RichText && type != ContentType::Image;
}

// The text editor, drawn inside a rounded outline of the secondary colour at 30 %.
QWidget *outlined(QWidget *editor, QWidget *parent)
{
    auto *frame = new RoundedPanel(
        {.fill = RoundedPanel::role(QPalette::Base, 1), .outline = RoundedPanel::role(QPalette::PlaceholderText, 0.3)},
        parent);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    editor->setParent(frame);
    layout->addWidget(editor);
    return frame;
}

} // namespace

SnippetEditorContentSection::SnippetEditorContentSection(
    SnippetEditorBinding &binding, SnippetEditorDerivedState &derived, Pasteboard &pasteboard, QWidget *parent)
    : QWidget(parent)
    , m_binding(binding)
    , m_derived(derived)
    , m_contentType(new QComboBox(this))
    , m_language(new QComboBox(this))
    , m_languageField(new LabeledField(tr("Language"), m_language, this))
    , m_macroBuilderButton(
          new QPushButton(Theme::symbol(QStringLiteral("tools-wizard"), QStyle::SP_FileDialogContentsView),
              tr("Insert Macro..."), this))
    , m_imageEditing(new SnippetImageContentEditor(binding, derived, pasteboard, this))
{
    setObjectName(QStringLiteral("snippet-editor-content"));
    m_textEditing = makeTextEditing();
    m_richTextEditing = makeRichTextEditing();
    m_contentType->setObjectName(QStringLiteral("snippet-content-type"));
    m_contentType->setAccessibleName(tr("Content type"));
    for (const auto &[type, text] :
        {std::pair {ContentType::PlainText, tr("Plain Text")}, std::pair {ContentType::RichText, tr("Rich Text")},
            std::pair {ContentType::Markdown, tr("Markdown")}, std::pair {ContentType::Code, tr("Code")},
            std::pair {ContentType::JavaScript, tr("JavaScript")}, std::pair {ContentType::Image, tr("Image")}})
        m_contentType->addItem(text, int(type));
    m_language->setObjectName(QStringLiteral("snippet-code-language"));
    m_language->setAccessibleName(tr("Code language"));
    for (const CodeLanguage language : CodeLanguage::allCases())
        m_language->addItem(language.displayName(), language.rawValue());
    m_macroBuilderButton->setObjectName(QStringLiteral("macro-builder-button"));
    m_macroBuilderButton->setToolTip(tr("Open the Guided Macro Builder to insert a macro at the cursor"));

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new LabeledField(tr("Content Type"), m_contentType, this), 0, Qt::AlignVCenter);
    top->addWidget(m_languageField, 0, Qt::AlignVCenter);
    top->addStretch();
    top->addWidget(m_macroBuilderButton, 0, Qt::AlignBottom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addWidget(m_textEditing);
    layout->addWidget(m_richTextEditing);
    layout->addWidget(m_imageEditing);

    connect(m_contentType, &QComboBox::activated, this, [this](int index) {
        Snippet snippet = m_binding.snippet();
        snippet.contentType = ContentType(m_contentType->itemData(index).toInt());
        m_binding.write(snippet);
    });
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        Snippet snippet = m_binding.snippet();
        snippet.codeLanguage = m_language->itemData(index).toString();
        m_binding.write(snippet);
    });
    connect(m_macroBuilderButton, &QPushButton::clicked, this, &SnippetEditorContentSection::openMacroBuilder);
    connect(&m_binding, &SnippetEditorBinding::changed, this, &SnippetEditorContentSection::refresh);
    connect(&m_derived, &SnippetEditorDerivedState::hasMacrosChanged, this, &SnippetEditorContentSection::refresh);
    connect(
        &m_derived, &SnippetEditorDerivedState::captureGroupCountChanged, this, &SnippetEditorContentSection::refresh);
    refresh();
}

SnippetEditorContentSection::~SnippetEditorContentSection()
{
    // While this section's slots can still take the last typed text.
    m_richText->flushContent();
}

void SnippetEditorContentSection::setAllowSystemWritingTools(bool allow)
{
    m_richText->setAllowSystemWritingTools(allow);
}

QWidget *SnippetEditorContentSection::makeTextEditing()
{
    auto *editing = new QWidget(this);
    m_text = new QPlainTextEdit(editing);
    m_text->setObjectName(QStringLiteral("snippet-content-editor"));
    m_text->setAccessibleName(tr("Snippet content"));
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setMinimumHeight(150);
    m_text->setFrameShape(QFrame::NoFrame);
    m_preview = new SnippetFormattedPreviewBox(editing);
    m_renderer = new FormattedPreviewRenderer(std::chrono::milliseconds(8), this);
    m_hints = new MacroHintView(editing);
    m_captureGroups = new CaptureGroupHintView(editing);
    m_reference = new MacroReferenceView(
        [this](const QString &macro) { insertMacroAtCursor(macro); }, [this] { openMacroBuilder(); }, editing);
    auto *layout = new QVBoxLayout(editing);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(outlined(m_text, editing));
    layout->addWidget(m_preview);
    layout->addWidget(m_hints);
    layout->addWidget(m_captureGroups);
    layout->addWidget(m_reference);

    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        const QString content = m_text->toPlainText();
        if (content != m_binding.snippet().content)
            writeContent(content);
    });
    const auto track = [this] { m_tracker.viewSelectionChanged(viewSelection()); };
    connect(m_text, &QPlainTextEdit::cursorPositionChanged, this, track);
    connect(m_text, &QPlainTextEdit::selectionChanged, this, track);
    connect(m_renderer, &FormattedPreviewRenderer::rendered, m_preview, &SnippetFormattedPreviewBox::setText);
    return editing;
}

QWidget *SnippetEditorContentSection::makeRichTextEditing()
{
    m_richText = new SnippetRichTextContentEditor(this);
    m_richText->setMinimumHeight(150);
    connect(m_richText, &SnippetRichTextContentEditor::richTextDataEdited, this,
        &SnippetEditorContentSection::writeRichTextData);
    connect(m_richText, &SnippetRichTextContentEditor::contentEdited, this, &SnippetEditorContentSection::writeContent);
    return outlined(m_richText, this);
}

std::optional<ContentSelectionTracker::Selection> SnippetEditorContentSection::viewSelection() const
{
    const QTextCursor cursor = m_text->textCursor();
    return SnippetEditorState::editorSelection(cursor.selectionStart(), cursor.selectionEnd(), m_text->toPlainText());
}

void SnippetEditorContentSection::showSelection(const ContentSelectionTracker::Selection &selection)
{
    const QString content = m_text->toPlainText();
    const SnippetEditorState::TextPositionRange range
        = SnippetEditorState::clampedRange(selection.location, selection.length, content);
    QTextCursor cursor = m_text->textCursor();
    cursor.setPosition(int(range.lower));
    cursor.setPosition(int(range.upper), QTextCursor::KeepAnchor);
    m_text->setTextCursor(cursor);
}

void SnippetEditorContentSection::insertMacroAtCursor(const QString &macroText)
{
    const std::optional<ContentSelectionTracker::Selection> shown
        = m_tracker.isBuilderOpen() ? std::nullopt : viewSelection();
    const SnippetEditorState::MacroInsertion insertion
        = m_tracker.insert(macroText, m_binding.snippet().content, shown);
    writeContent(insertion.text);
    showSelection(insertion.selection);
}

void SnippetEditorContentSection::openMacroBuilder()
{
    if (m_builder)
        return;
    m_tracker.openBuilder(viewSelection());
    const QString content = m_binding.snippet().content;
    const auto insert = [this](const QString &macroText) {
        const SnippetEditorState::MacroInsertion insertion
            = m_tracker.insertFromBuilder(macroText, m_binding.snippet().content);
        writeContent(insertion.text);
        showSelection(insertion.selection);
        m_builder->close();
        // Typing goes on after the macro; left on the button, a space would
        // open the builder again.
        m_text->setFocus(Qt::OtherFocusReason);
    };
    // A snippet that named itself would expand into itself.
    QList<Snippet> others = m_binding.store().activeSnippets();
    others.removeIf([id = m_binding.snippet().id](const Snippet &snippet) { return snippet.id == id; });
    m_builder = new MacroBuilderPopover(
        content, SnippetEditorState::selectedText(content, m_tracker.tracked()), others, true, insert,
        [this] { m_builder->close(); }, this);
    m_builder->setAttribute(Qt::WA_DeleteOnClose);
    // A click outside closes it too, without inserting.
    connect(m_builder, &QObject::destroyed, this, [this] { m_tracker.closeBuilder(); });
    m_builder->popUnder(m_macroBuilderButton);
}

void SnippetEditorContentSection::writeContent(const QString &content)
{
    Snippet snippet = m_binding.snippet();
    snippet.content = content;
    m_binding.write(snippet);
}

void SnippetEditorContentSection::writeRichTextData(const QByteArray &rtf)
{
    Snippet snippet = m_binding.snippet();
    snippet.richTextData = rtf;
    m_binding.write(snippet);
}

void SnippetEditorContentSection::refresh()
{
    // Text typed just before the type changed away goes in first (its write
    // comes back here, which then finds nothing pending).
    if (m_binding.snippet().contentType != ContentType::RichText)
        m_richText->flushContent();
    const Snippet snippet = m_binding.snippet();
    if (m_shownType != snippet.contentType) {
        // Whoever changed the type, the editor or a sync: the builder's
        // macro would go into a content the type no longer shows.
        if (m_shownType && !isTextType(snippet.contentType)) {
            m_tracker.closeBuilder();
            if (m_builder)
                m_builder->close();
        }
        m_shownType = snippet.contentType;
        m_contentType->setCurrentIndex(m_contentType->findData(int(snippet.contentType)));
    }
    const std::optional<QStringView> word
        = snippet.codeLanguage ? std::optional<QStringView>(*snippet.codeLanguage) : std::nullopt;
    m_language->setCurrentIndex(m_language->findData(CodeLanguage::fromAlias(word).rawValue()));
    const bool isText = isTextType(snippet.contentType);
    m_languageField->setVisible(snippet.contentType == ContentType::Code);
    m_macroBuilderButton->setVisible(isText);
    m_textEditing->setVisible(isText);
    m_richTextEditing->setVisible(snippet.contentType == ContentType::RichText);
    m_imageEditing->setVisible(snippet.contentType == ContentType::Image);
    if (snippet.contentType == ContentType::RichText)
        m_richText->setSnippet(snippet);
    if (!isText)
        return;

    if (m_text->toPlainText() != snippet.content) {
        // Replaced as one undoable edit, so Ctrl+Z also takes back an insertion.
        const QSignalBlocker blocker(m_text);
        QTextCursor cursor(m_text->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(snippet.content);
    }
    m_tracker.contentChanged(snippet.content);
    showPreview();
    m_hints->setVisible(m_derived.hasMacros());
    if (m_derived.hasMacros())
        m_hints->setContent(snippet.content);
    const int groups = m_derived.captureGroupCount();
    m_captureGroups->setVisible(snippet.matchType == AbbreviationMatchType::Regex && groups >= 1);
    if (groups >= 1)
        m_captureGroups->setGroupCount(groups);
}

void SnippetEditorContentSection::showPreview()
{
    const Snippet snippet = m_binding.snippet();
    const std::optional<FormattedPreview::Heading> heading = FormattedPreview::heading(snippet);
    m_preview->setVisible(heading.has_value());
    if (!heading)
        return;
    m_preview->setTitle(heading->title, heading->symbol);
    // The binding announces every change of the library; only a change of
    // what the preview shows renders it again.
    const auto key = std::tuple {snippet.contentType, snippet.content, snippet.codeLanguage};
    if (key == m_renderedKey)
        return;
    m_renderedKey = key;
    m_renderer->request(snippet);
}
