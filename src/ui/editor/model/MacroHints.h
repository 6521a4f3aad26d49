#pragma once

#include "macros/DateEnvironment.h"

#include <QList>
#include <QString>
#include <QStringView>

// One common macro found in a content, with what it will produce.
struct DetectedMacro
{
    QString name; // the key word, e.g. "date"
    QString preview;

    friend bool operator==(const DetectedMacro &, const DetectedMacro &) = default;
};

// The date, time, clipboard, selection and cursor macros that the content
// holds, each once and always in that order; plain, case-sensitive substring
// tests, so any macro opening with "{{date" counts as a date. The date and
// time previews show the environment's now in the default styles.
QList<DetectedMacro> detectMacros(QStringView content, const DateEnvironment &environment = DateEnvironment::system());

// One entry of the macro reference.
struct MacroInfo
{
    QString syntax; // what a click inserts
    QString description;
    QString example; // a sample output, not shown
};

struct MacroCategory
{
    QString title;
    QString symbol; // a freedesktop icon name
    QList<MacroInfo> macros;
};

// The 31 reference entries in their four categories.
const QList<MacroCategory> &macroCatalogue();
