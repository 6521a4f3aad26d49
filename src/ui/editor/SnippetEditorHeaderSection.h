#pragma once

#include <QWidget>

class AbbreviationWarningView;
class LabeledField;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class RegexValidationView;
class SnippetEditorBinding;
class SnippetEditorDerivedState;
class WarningLabel;

// The fields that name and trigger a snippet: label, group, abbreviation (or
// pattern) and match type, then whether the snippet is saved and the
// feedback of the chosen match type. Every
// control writes into the binding on a user action only, so that redrawing
// from the snippet never writes anything back: a group id that names no
// group stays as it is until the user picks one.
class SnippetEditorHeaderSection final : public QWidget
{
    Q_OBJECT

public:
    SnippetEditorHeaderSection(
        SnippetEditorBinding &binding, SnippetEditorDerivedState &derived, QWidget *parent = nullptr);

    // Linux desktops have no system writing assistant to switch off; the
    // setting is accepted so that every text field takes the same inputs.
    void setAllowSystemWritingTools(bool) { }

    QLineEdit &abbreviationField() const { return *m_abbreviation; }

private:
    void fillGroups();
    void refresh();
    void showFeedback();
    void showTrimmedNote();

    SnippetEditorBinding &m_binding;
    SnippetEditorDerivedState &m_derived;
    QLineEdit *m_label;
    QComboBox *m_group;
    QLineEdit *m_abbreviation;
    LabeledField *m_abbreviationField;
    QButtonGroup *m_matchType;
    RegexValidationView *m_validation;
    AbbreviationWarningView *m_warning;
    // Says at once that the library file does not hold the snippet.
    WarningLabel *m_unsaved;
    WarningLabel *m_prefix;
    // Says what is stored while the field still shows the spaces typed
    // around the abbreviation.
    WarningLabel *m_trimmed;
};
