#pragma once

#include "model/SnippetEnums.h"
#include "ui/editor/model/ContentSelectionTracker.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <tuple>

class CaptureGroupHintView;
class FormattedPreviewRenderer;
class LabeledField;
class MacroBuilderPopover;
class MacroHintView;
class MacroReferenceView;
class Pasteboard;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class SnippetEditorBinding;
class SnippetEditorDerivedState;
class SnippetFormattedPreviewBox;
class SnippetImageContentEditor;
class SnippetRichTextContentEditor;

// The snippet's content type, its code language, and the editor that suits
// the type: the rich-text editor, the image editor, or for the text types a
// text editor with the formatted preview, macro hints and the macro
// reference. Macros from the reference and the builder go in at the user's
// cursor, counted in characters, as recorded before the builder opened.
//
// The rich-text editor lives as long as the section and keeps the rich-text
// buffer across changes of the type; it follows the snippet only while the
// type is rich text. Its plain text, written back after a pause in typing, is
// written at once when the type changes away and when the section goes.
class SnippetEditorContentSection final : public QWidget
{
    Q_OBJECT

public:
    SnippetEditorContentSection(SnippetEditorBinding &binding, SnippetEditorDerivedState &derived,
        Pasteboard &pasteboard, QWidget *parent = nullptr);
    ~SnippetEditorContentSection() override;

    void setAllowSystemWritingTools(bool allow);

    // The reference's callback: inserts at the cursor, or where the cursor
    // was when the builder opened.
    void insertMacroAtCursor(const QString &macroText);
    const ContentSelectionTracker &selectionTracker() const { return m_tracker; }
    QPlainTextEdit &textEditor() const { return *m_text; }
    // Its buffer is what the preview shows of a rich-text snippet.
    SnippetRichTextContentEditor &richTextEditor() const { return *m_richText; }

private:
    QWidget *makeTextEditing();
    QWidget *makeRichTextEditing();
    std::optional<ContentSelectionTracker::Selection> viewSelection() const;
    void showSelection(const ContentSelectionTracker::Selection &selection);
    void writeContent(const QString &content);
    void writeRichTextData(const QByteArray &rtf);
    void refresh();
    void showPreview();
    void openMacroBuilder();

    SnippetEditorBinding &m_binding;
    SnippetEditorDerivedState &m_derived;
    ContentSelectionTracker m_tracker;
    std::optional<ContentType> m_shownType;
    std::optional<std::tuple<ContentType, QString, std::optional<QString>>> m_renderedKey;
    QComboBox *m_contentType;
    QComboBox *m_language;
    LabeledField *m_languageField;
    QPushButton *m_macroBuilderButton;
    QPointer<MacroBuilderPopover> m_builder;
    QWidget *m_textEditing = nullptr;
    QWidget *m_richTextEditing = nullptr;
    SnippetRichTextContentEditor *m_richText = nullptr;
    SnippetImageContentEditor *m_imageEditing;
    QPlainTextEdit *m_text = nullptr;
    SnippetFormattedPreviewBox *m_preview = nullptr;
    FormattedPreviewRenderer *m_renderer = nullptr;
    MacroHintView *m_hints = nullptr;
    CaptureGroupHintView *m_captureGroups = nullptr;
    MacroReferenceView *m_reference = nullptr;
};
