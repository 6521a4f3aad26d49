#pragma once

#include "model/Snippet.h"
#include "ui/editor/model/MacroBuilderDraft.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// What the macro builder popover holds while it is open: the draft its
// forms edit, the dropdown option still being typed, and the inputs it was
// opened with. Every edit goes through here, so the popover redraws its
// preview once per change.
class MacroBuilderState final : public QObject
{
    Q_OBJECT

public:
    struct Inputs
    {
        QString existingSnippetContent;
        QString selectedText;
        // The snippets a nested-snippet macro may name, in the caller's order.
        QList<Snippet> availableSnippets;
        // Linux desktops have no system writing assistant to switch off; the
        // setting is accepted so that callers stay alike.
        bool allowSystemWritingTools = true;
    };

    explicit MacroBuilderState(Inputs inputs, QObject *parent = nullptr);

    const Inputs &inputs() const { return m_inputs; }
    const MacroBuilderDraft &draft() const { return m_draft; }
    void edit(const std::function<void(MacroBuilderDraft &)> &change);

    const QString &newOptionText() const { return m_newOptionText; }
    void setNewOptionText(const QString &text);
    // Adds the pending option when it is not blank, and empties the field.
    void commitNewOption();
    // The draft with the pending option already added, for the preview.
    MacroBuilderDraft previewDraft() const;

    // The content does not change while the popover is open: scanned once.
    const QStringList &detectedFieldNames() const { return m_detectedFieldNames; }

signals:
    void changed();

private:
    Inputs m_inputs;
    MacroBuilderDraft m_draft;
    QString m_newOptionText;
    QStringList m_detectedFieldNames;
};
