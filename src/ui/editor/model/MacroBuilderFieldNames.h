#pragma once

#include <QStringList>
#include <QStringView>

// The names of the fill-in fields (inputs, text areas, dropdowns, optional
// sections) that a content already uses, trimmed, each once, in the order of
// first use; names differing in letter case are different names. The builder
// offers them as condition variables and prompt variables.
QStringList detectedFieldNames(QStringView content);
