#include "macros/FillInField.h"

#include "base/UnicodeText.h"

FillInField FillInField::make(FillInType type, QString name, QString valueKey, QString defaultValue)
{
    QString value = defaultValue;
    return FillInField {QUuid::createUuid(), std::move(type), std::move(name), std::move(valueKey),
        std::move(defaultValue), std::move(value)};
}

std::optional<FillInField> FillInField::forMacro(const MacroType &macro, const QString &valueKey)
{
    if (const auto *input = std::get_if<Macro::Input>(&macro)) {
        return make(SingleLine {input->width}, input->name.value_or(QStringLiteral("Input")), valueKey,
            input->defaultValue.value_or(QString()));
    }
    if (const auto *textarea = std::get_if<Macro::Textarea>(&macro)) {
        return make(MultiLine {textarea->rows, textarea->cols}, textarea->name.value_or(QStringLiteral("Text")),
            valueKey, textarea->defaultValue.value_or(QString()));
    }
    if (const auto *select = std::get_if<Macro::Select>(&macro)) {
        const QString defaultValue = select->defaultValue.value_or(select->options.value(0));
        return make(
            Dropdown {select->options}, select->name.value_or(QStringLiteral("Select")), valueKey, defaultValue);
    }
    if (const auto *optional = std::get_if<Macro::Optional>(&macro)) {
        return make(Checkbox {}, optional->name.value_or(QStringLiteral("Optional section")), valueKey,
            optional->defaultEnabled ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return std::nullopt;
}

bool FillInField::checkboxDefaultIsOn(QStringView defaultValue)
{
    return defaultValue == u"true" || defaultValue == u"1" || UnicodeText::toLower(defaultValue) == u"yes";
}
