#pragma once

#include "model/SnippetEnums.h"

#include <QString>
#include <QStringView>

// Smart case carries the capitals the user typed in an abbreviation over to
// the literal text of the content: "SIG" for ";sig" gives "BEST REGARDS",
// "Sig" gives "Best regards". What macros produce is never changed.
namespace SmartCase {

enum class Style { None, AllUppercase, Capitalized };

// Decides the style from what was typed, compared letter by letter with the
// snippet's own abbreviation; only an effective case sensitivity of auto and
// an all-lower-case abbreviation take part.
Style style(QStringView typed, QStringView abbreviation, CaseSensitivity effectiveSensitivity);

// The content with the style applied to its literal text around the macros.
QString apply(const QString &content, Style style);

} // namespace SmartCase
