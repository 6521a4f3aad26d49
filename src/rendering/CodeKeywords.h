#pragma once

#include "rendering/CodeLanguage.h"

#include <QStringList>

// The words the highlighter paints as keywords of a language, exactly as
// they are written in code. Auto shares Swift's list; Plain has none.
QStringList codeKeywords(CodeLanguage language);
