#pragma once

#include "rendering/CodeLanguage.h"
#include "rendering/StyledText.h"

#include <QStringView>

// Colours code by a fixed series of regular-expression passes per language.
// Each pass paints its matches over what earlier passes painted, so strings
// win over keywords inside them and comments win over everything.
namespace CodeHighlighter {

// `language` is already resolved and not Auto. Runs use the monospaced font
// at `pointSize`; no run has a background.
StyledText highlight(QStringView code, CodeLanguage language, double pointSize);

} // namespace CodeHighlighter
