#pragma once

#include "ui/editor/builder/MacroBuilderForm.h"

class QHBoxLayout;

// The form of date and time macros: base, offset and format.
class DateForm final : public MacroBuilderForm
{
    Q_OBJECT

public:
    explicit DateForm(MacroBuilderState &state, QWidget *parent = nullptr);
};

// The form of an if/else block, with the content's field names offered as
// variables.
class ConditionalForm final : public MacroBuilderForm
{
    Q_OBJECT

public:
    explicit ConditionalForm(MacroBuilderState &state, QWidget *parent = nullptr);
};
