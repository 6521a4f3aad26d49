#pragma once

#include "macros/ResolvedText.h"

#include <QHash>
#include <QString>
#include <QStringView>

// Resolves the optional sections that evaluation writes as U+E000, key,
// U+E001, content, U+E002. A section is kept, without its markers and key,
// when values[key] is true and every enclosing section is kept; otherwise it
// goes with its content. A missing key counts as off. Stray key ends and
// section ends are dropped; a section that is never closed runs to the end.
// Markers and keys never reach the output.
ResolvedText resolveOptionalSections(QStringView text, const QHash<QString, bool> &values);
