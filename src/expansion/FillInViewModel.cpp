#include "expansion/FillInViewModel.h"

#include "macros/MarkerCharacters.h"

#include <utility>

FillInViewModel::FillInViewModel(QObject *parent)
    : QObject(parent)
{ }

FillInViewModel::~FillInViewModel() = default;

void FillInViewModel::presentFields(QList<FillInField> fields, QString text, QList<ParsedMacro> macros,
    std::optional<EvaluationContext> context, CancelHandler onCancel, CompletionHandler onComplete)
{
    if (m_isPresented)
        cancel();
    ++m_requestNumber;
    m_keysTypedInPanel.clear();
    // The evaluator read the text without marker characters, and the macro
    // ranges count its characters that way.
    m_originalContent = MarkerCharacters::strip(std::move(text));
    m_parsedMacros = std::move(macros);
    m_evaluationContext = std::move(context);
    m_onComplete = std::move(onComplete);
    m_onCancel = std::move(onCancel);

    QList<FillInFieldViewModel *> models;
    QHash<QString, FillInFieldViewModel *> byKey;
    for (const FillInField &field : fields) {
        if (FillInFieldViewModel *shared = byKey.value(field.valueKey)) {
            shared->addLinkedFieldId(field.id);
            continue;
        }
        auto *model = new FillInFieldViewModel(field, this);
        models.append(model);
        byKey.insert(field.valueKey, model);
    }
    setFields(std::move(models));
    setPresented(true);
}

FillInAnswers FillInViewModel::answers() const
{
    FillInAnswers answers;
    if (m_evaluationContext) {
        if (m_evaluationContext->capturedClipboard)
            answers.values.insert(QStringLiteral("clipboard"), *m_evaluationContext->capturedClipboard);
        if (const std::optional<QString> &selected = m_evaluationContext->capturedSelectedText) {
            answers.values.insert(QStringLiteral("selected"), *selected);
            answers.values.insert(QStringLiteral("selection"), *selected);
        }
    }
    for (const FillInFieldViewModel *field : m_fields) {
        answers.values.insert(field->valueKey(), field->value());
        answers.values.insert(field->name(), field->value());
        if (std::holds_alternative<FillInField::Checkbox>(field->type()))
            answers.checkboxes.insert(field->valueKey(), field->isOn());
    }
    return answers;
}

QString FillInViewModel::previewText() const
{
    return FillInRendering::preview(m_originalContent, m_parsedMacros, m_evaluationContext, answers());
}

void FillInViewModel::submit()
{
    const QString finalText = FillInRendering::finalText(m_originalContent, m_parsedMacros, answers());
    QHash<QString, QString> values;
    for (const FillInFieldViewModel *field : std::as_const(m_fields))
        values.insert(field->valueKey(), field->value());
    setPresented(false);
    // Taken out first, so that a callback which submits again cannot run twice.
    const CompletionHandler onComplete = std::exchange(m_onComplete, nullptr);
    m_onCancel = nullptr;
    const quint64 request = m_requestNumber;
    if (onComplete)
        onComplete(finalText, values);
    if (request == m_requestNumber)
        resetToIdle();
}

void FillInViewModel::cancel()
{
    setPresented(false);
    const CancelHandler onCancel = std::exchange(m_onCancel, nullptr);
    resetToIdle();
    if (onCancel)
        onCancel();
}

void FillInViewModel::setPresented(bool presented)
{
    if (presented == m_isPresented)
        return;
    m_isPresented = presented;
    emit isPresentedChanged();
}

void FillInViewModel::setFields(QList<FillInFieldViewModel *> fields)
{
    const QList<FillInFieldViewModel *> previous = std::exchange(m_fields, std::move(fields));
    for (FillInFieldViewModel *field : m_fields)
        connect(field, &FillInFieldViewModel::valueChanged, this, &FillInViewModel::previewChanged);
    emit fieldsChanged();
    emit previewChanged();
    // Views may still hold the old ones until they have caught up.
    for (FillInFieldViewModel *field : previous) {
        field->disconnect(this);
        field->deleteLater();
    }
}

void FillInViewModel::resetToIdle()
{
    m_onComplete = nullptr;
    m_onCancel = nullptr;
    m_originalContent.clear();
    m_parsedMacros.clear();
    m_evaluationContext.reset();
    setFields({});
}

void FillInViewModel::noteKeyTypedInPanel(const QString &text)
{
    // Space types text; Tab, Return, Backspace and chords type none, as the
    // keyboard monitor reports them.
    m_keysTypedInPanel.append(!text.isEmpty() && text.front().isPrint() ? text : QString());
}
