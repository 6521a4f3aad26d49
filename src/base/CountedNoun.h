#pragma once

#include <QString>

// "1 snippet", "2 snippets": a count with its noun in English number. Qt's
// "%n" plurals need a translator installed, which an English-only program
// does not have, so they would read "1 snippets".
QString countedNoun(qsizetype count, QStringView singular, QStringView plural);
