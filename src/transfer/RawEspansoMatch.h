#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// One entry of a match's "vars" list (or of the file's "global_vars"), or
// one field of a form's "form_fields", as far as the macro conversion uses it.
struct EspansoVariable
{
    QString name;
    QString type;
    std::optional<QString> format;
    std::optional<QString> echo;
    QStringList values; // a choice's labels where its values are label/id pairs
    std::optional<QString> defaultValue = std::nullopt;
    bool multiline = false;

    bool operator==(const EspansoVariable &) const = default;
};

// One item of an Espanso match list, before the importer judges it.
struct RawEspansoMatch
{
    QStringList triggers; // empty texts never added
    std::optional<QString> replace; // the "form" text for a form
    std::optional<QString> label;
    QHash<QString, EspansoVariable> variables; // the file's global ones included
    std::optional<QString> regex = std::nullopt;
    bool isForm = false;
    QHash<QString, EspansoVariable> formFields = {};

    bool operator==(const RawEspansoMatch &) const = default;
};
