#pragma once

#include "ui/editor/builder/MacroBuilderForm.h"

class QToolButton;

// The forms of the kinds that ask the user something during expansion.

class TextInputForm final : public MacroBuilderForm
{
    Q_OBJECT

public:
    explicit TextInputForm(MacroBuilderState &state, QWidget *parent = nullptr);
};

// A label, the list of options with their default star and remove button,
// and the field in which a new option is typed.
class DropdownForm final : public MacroBuilderForm
{
    Q_OBJECT

public:
    explicit DropdownForm(MacroBuilderState &state, QWidget *parent = nullptr);

private:
    struct OptionRow
    {
        QWidget *row;
        QLineEdit *text;
        QToolButton *star;
        QToolButton *remove;
    };
    void showOptions();
    OptionRow makeRow(qsizetype index);

    QLineEdit *m_label;
    QVBoxLayout *m_rows;
    std::vector<OptionRow> m_optionRows;
    QLineEdit *m_newOption;
    QPushButton *m_add;
};

class OptionalSectionForm final : public MacroBuilderForm
{
    Q_OBJECT

public:
    explicit OptionalSectionForm(MacroBuilderState &state, QWidget *parent = nullptr);
};
