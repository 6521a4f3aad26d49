#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// One entry of a match's "vars" list, as far as the macro conversion uses it.
struct EspansoVariable
{
    QString name;
    QString type;
    std::optional<QString> format;
    std::optional<QString> echo;
    QStringList values;

    bool operator==(const EspansoVariable &) const = default;
};

// One item of an Espanso match list, before the importer judges it.
struct RawEspansoMatch
{
    QStringList triggers; // empty texts never added
    std::optional<QString> replace;
    std::optional<QString> label;
    QHash<QString, EspansoVariable> variables;

    bool operator==(const RawEspansoMatch &) const = default;
};
