#include "ui/editor/builder/PromptAndUtilityForms.h"

#include "ui/editor/LabeledField.h"
#include "ui/editor/builder/SnippetChooser.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace MacroBuilderControls;

AiPromptForm::AiPromptForm(MacroBuilderState &state, QWidget *parent)
    : MacroBuilderForm(state, parent)
{
    auto *prompt = new GrowingTextEdit(QStringLiteral("e.g. Summarize $selected in 3 bullet points"));
    prompt->setObjectName(QStringLiteral("macro-builder-ai-prompt"));
    bind(prompt, &MacroBuilderDraft::aiPrompt);
    addRow(prompt, QStringLiteral("Prompt Instruction"));

    QHBoxLayout *buttons = nullptr;
    QWidget *strip = scrollingStrip(QStringLiteral("Insert variable:"), &buttons);
    QStringList tokens {QStringLiteral("$selected"), QStringLiteral("$clipboard")};
    for (const QString &name : state.detectedFieldNames())
        tokens.append(u'$' + name);
    for (const QString &token : tokens) {
        QPushButton *button = stripButton(QStringLiteral("+ ") + token, QStringLiteral("macro-builder-ai-variable"));
        connect(button, &QPushButton::clicked, this, [this, token] {
            this->state().edit([&](MacroBuilderDraft &draft) { draft.appendPromptVariable(token); });
        });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    addRow(strip);

    QComboBox *provider
        = picker<AIProviderOverrideOption>(QStringLiteral("AI Provider"), QStringLiteral("macro-builder-ai-provider"));
    bind(provider, &MacroBuilderDraft::aiProviderOverride);
    addRow(provider, QStringLiteral("AI Provider"));

    QLineEdit *model = textField(QStringLiteral("e.g. llama3.2"), QStringLiteral("macro-builder-ai-model"), true);
    bind(model, &MacroBuilderDraft::aiModelOverride);
    QWidget *modelRow = addRow(model, QStringLiteral("Ollama Model Override (Optional)"));

    onRefresh(
        [this, modelRow] { modelRow->setVisible(draft().aiProviderOverride == AIProviderOverrideOption::Ollama); });
}

UtilityForm::UtilityForm(MacroBuilderState &state, QWidget *parent)
    : MacroBuilderForm(state, parent)
{
    QComboBox *kind
        = picker<UtilityMacroKind>(QStringLiteral("Utility Macro"), QStringLiteral("macro-builder-utility-kind"));
    bind(kind, &MacroBuilderDraft::utilityKind);
    addRow(kind, QStringLiteral("Utility Macro"));

    QComboBox *key = picker<KeystrokeOption>(QStringLiteral("Key"), QStringLiteral("macro-builder-key"));
    bind(key, &MacroBuilderDraft::keystrokeOption);
    QWidget *keyRow = addRow(key, QStringLiteral("Key to Press"));

    QLineEdit *abbreviation
        = textField(QStringLiteral("e.g. ;sig"), QStringLiteral("macro-builder-snippet-abbreviation"), true);
    bind(abbreviation, &MacroBuilderDraft::nestedSnippetAbbreviation);
    QWidget *abbreviationRow = addRow(abbreviation, QStringLiteral("Target Snippet Abbreviation"));

    QWidget *chooserRow = nullptr;
    if (!state.inputs().availableSnippets.isEmpty()) {
        auto *chooser = new SnippetChooser(state.inputs().availableSnippets);
        connect(chooser, &SnippetChooser::chosen, this, [this](const QString &chosen) {
            this->state().edit([&](MacroBuilderDraft &draft) { draft.nestedSnippetAbbreviation = chosen; });
        });
        chooserRow = addRow(chooser, QStringLiteral("Or Pick Existing Snippet"));
    }

    auto *range = new QWidget;
    auto *rangeRow = new QHBoxLayout(range);
    rangeRow->setContentsMargins(0, 0, 0, 0);
    rangeRow->setSpacing(12);
    auto *minimum = new WholeNumberField(QStringLiteral("Min"));
    minimum->setObjectName(QStringLiteral("macro-builder-random-min"));
    bind(minimum, &MacroBuilderDraft::randomMin);
    auto *maximum = new WholeNumberField(QStringLiteral("Max"));
    maximum->setObjectName(QStringLiteral("macro-builder-random-max"));
    bind(maximum, &MacroBuilderDraft::randomMax);
    rangeRow->addWidget(new LabeledField(QStringLiteral("Minimum"), minimum));
    rangeRow->addWidget(new LabeledField(QStringLiteral("Maximum"), maximum));
    addRow(range);

    onRefresh([this, keyRow, abbreviationRow, chooserRow, range] {
        const UtilityMacroKind utility = draft().utilityKind;
        keyRow->setVisible(utility == UtilityMacroKind::Keystroke);
        abbreviationRow->setVisible(utility == UtilityMacroKind::NestedSnippet);
        if (chooserRow)
            chooserRow->setVisible(utility == UtilityMacroKind::NestedSnippet);
        range->setVisible(utility == UtilityMacroKind::RandomNumber);
    });
}
