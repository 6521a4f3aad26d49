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

// The snippet's content type, its code language, and the editor that suits
// the type: the rich-text editor, the image editor, or for the text types a
// text editor with the formatted preview, macro hints and the macro
// reference. Macros from the reference and the builder go in at the user's
// cursor, counted in characters, as recorded before the builder opened.
class SnippetEditorContentSection final : public QWidget
{
    Q_OBJECT

public:
    SnippetEditorContentSection(SnippetEditorBinding &binding, SnippetEditorDerivedState &derived,
        Pasteboard &pasteboard, QWidget *parent = nullptr);

    void setAllowSystemWritingTools(bool) { }

    // The reference's callback: inserts at the cursor, or where the cursor
    // was when the builder opened.
    void insertMacroAtCursor(const QString &macroText);
    const ContentSelectionTracker &selectionTracker() const { return m_tracker; }
    QPlainTextEdit &textEditor() const { return *m_text; }

private:
    QWidget *makeTextEditing();
    QWidget *makeRichTextEditing();
    std::optional<ContentSelectionTracker::Selection> viewSelection() const;
    void showSelection(const ContentSelectionTracker::Selection &selection);
    void writeContent(const QString &content);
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
    SnippetImageContentEditor *m_imageEditing;
    QPlainTextEdit *m_text = nullptr;
    SnippetFormattedPreviewBox *m_preview = nullptr;
    FormattedPreviewRenderer *m_renderer = nullptr;
    MacroHintView *m_hints = nullptr;
    CaptureGroupHintView *m_captureGroups = nullptr;
    MacroReferenceView *m_reference = nullptr;
};
