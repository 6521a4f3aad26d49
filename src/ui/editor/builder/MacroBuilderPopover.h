#pragma once

#include "ui/editor/builder/MacroBuilderState.h"

#include <QDialog>

#include <functional>
#include <vector>

class MacroBuilderForm;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTextEdit;

// The guided macro builder: a small window under the editor's "Insert
// Macro..." button, on the accessibility bus as a dialog, in which the user
// picks a kind of macro, fills in its form and watches the macro text being
// built. It hands the text to onInsert and never edits the snippet; closing
// it is the caller's business. Escape and "Cancel" call onCancel; a click
// into another window closes it without either callback.
class MacroBuilderPopover final : public QDialog
{
    Q_OBJECT

public:
    MacroBuilderPopover(const QString &existingSnippetContent, const QString &selectedText,
        const QList<Snippet> &availableSnippets, bool allowSystemWritingTools,
        std::function<void(const QString &)> onInsert, std::function<void()> onCancel, QWidget *parent = nullptr);

    static constexpr int popoverWidth = 420;

    // Shows the popover below the control, kept on its screen.
    void popUnder(QWidget *anchor);

    MacroBuilderState &state() { return m_state; }

    // "Insert Macro": the pending option joins the options, then the text of
    // the draft goes to onInsert. Refused while a value holds a brace.
    void insertMacro();
    void cancel();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *header();
    QWidget *preview();
    QWidget *buttons();
    void refresh();

    MacroBuilderState m_state;
    std::function<void(const QString &)> m_onInsert;
    std::function<void()> m_onCancel;

    QLabel *m_symbol = nullptr;
    QLabel *m_subtitle = nullptr;
    QComboBox *m_kindPicker = nullptr;
    QScrollArea *m_formArea = nullptr;
    std::vector<MacroBuilderForm *> m_forms;
    QTextEdit *m_generated = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_braceWarning = nullptr;
    QWidget *m_wrapsSelection = nullptr;
    QPushButton *m_insert = nullptr;
};
