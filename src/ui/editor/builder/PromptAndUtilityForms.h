#pragma once

#include "ui/editor/builder/MacroBuilderForm.h"

// The form of a prompt to a language model, with buttons that add "$"
// variables to it.
class AiPromptForm final : public MacroBuilderForm
{
    Q_OBJECT

public:
    explicit AiPromptForm(MacroBuilderState &state, QWidget *parent = nullptr);
};

// The form of the single-purpose macros: cursor, clipboard, selection, a
// key, a nested snippet, a random number and a UUID.
class UtilityForm final : public MacroBuilderForm
{
    Q_OBJECT

public:
    explicit UtilityForm(MacroBuilderState &state, QWidget *parent = nullptr);
};
