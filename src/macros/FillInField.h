#pragma once

#include "macros/MacroType.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <variant>

// One value the fill-in panel asks the user for.
struct FillInField
{
    struct SingleLine
    {
        std::optional<qint64> width;
        bool operator==(const SingleLine &) const = default;
    };
    struct MultiLine
    {
        std::optional<qint64> rows;
        std::optional<qint64> cols;
        bool operator==(const MultiLine &) const = default;
    };
    struct Dropdown
    {
        QStringList options;
        bool operator==(const Dropdown &) const = default;
    };
    struct Checkbox
    {
        bool operator==(const Checkbox &) const = default;
    };
    using FillInType = std::variant<SingleLine, MultiLine, Dropdown, Checkbox>;

    QUuid id;
    FillInType type;
    QString name; // the label shown in the panel
    QString valueKey; // the answer's key: equal names share one answer
    QString defaultValue;
    QString value;

    bool operator==(const FillInField &) const = default;

    // A field with a new id whose value starts as its default.
    static FillInField make(FillInType type, QString name, QString valueKey, QString defaultValue);

    // The field a fill-in macro asks for: the macro's name or the kind's label
    // ("Input", "Text", "Select", "Optional section"), its width, rows, cols or
    // options, and its default (a select falls back to its first option, an
    // optional section gives "true" or "false"). No field for other macros.
    static std::optional<FillInField> forMacro(const MacroType &macro, const QString &valueKey);

    // Whether a checkbox default shows its section in a preview: "true", "yes"
    // in any letter case, or "1".
    static bool checkboxDefaultIsOn(QStringView defaultValue);
};
