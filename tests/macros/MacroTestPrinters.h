#pragma once

#include "macros/ParsedMacro.h"
#include "testsupport/QtPrinters.h"

#include <QDebug>
#include <QString>

#include <ostream>
#include <variant>

// Readable gtest failure output for the macro records.
inline void PrintTo(const ParsedMacro &macro, std::ostream *out)
{
    *out << "{kind " << macro.type.index() << " [" << macro.range.first << ".." << macro.range.last << "] "
         << macro.originalText.toStdString() << "}";
}

