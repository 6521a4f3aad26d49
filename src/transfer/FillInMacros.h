#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Writes fill-in macros for imported fields, and random picks among texts,
// so that the macro parser reads back exactly the name, default and options
// given. Plain values use the
// short positional forms ("{{input:Name:Default}}", "{{select:a,b}}"); a
// value holding "=", ":", ",", "\" or "}" would be split, cut or taken for a
// key there, so such fields are written in the key/value form with escapes.
namespace FillInMacros {

QString input(const QString &name, const std::optional<QString> &defaultValue = std::nullopt);
QString textarea(const QString &name, const std::optional<QString> &defaultValue = std::nullopt);
QString select(const std::optional<QString> &name, const QStringList &options);
// One of the texts at random: "{{random:options=a,b}}".
QString randomChoice(const QStringList &options);

} // namespace FillInMacros
