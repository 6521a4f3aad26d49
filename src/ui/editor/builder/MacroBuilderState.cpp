#include "ui/editor/builder/MacroBuilderState.h"

#include "base/UnicodeText.h"
#include "ui/editor/model/MacroBuilderFieldNames.h"

MacroBuilderState::MacroBuilderState(Inputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_draft(MacroBuilderKind::TextInput, m_inputs.selectedText)
    , m_detectedFieldNames(::detectedFieldNames(m_inputs.existingSnippetContent))
{ }

void MacroBuilderState::edit(const std::function<void(MacroBuilderDraft &)> &change)
{
    MacroBuilderDraft edited = m_draft;
    change(edited);
    if (edited == m_draft)
        return;
    m_draft = std::move(edited);
    emit changed();
}

void MacroBuilderState::setNewOptionText(const QString &text)
{
    if (text == m_newOptionText)
        return;
    m_newOptionText = text;
    emit changed();
}

void MacroBuilderState::commitNewOption()
{
    if (UnicodeText::trimmedWhitespace(m_newOptionText).isEmpty())
        return;
    m_draft.addOption(m_newOptionText);
    m_newOptionText.clear();
    emit changed();
}

MacroBuilderDraft MacroBuilderState::previewDraft() const
{
    MacroBuilderDraft preview = m_draft;
    if (preview.kind == MacroBuilderKind::SelectDropdown)
        preview.addOption(m_newOptionText);
    return preview;
}
