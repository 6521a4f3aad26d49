#pragma once

#include <QString>
#include <QStringView>

#include <unicode/unistr.h>

// QString and icu::UnicodeString are both UTF-16: these convert without
// re-encoding. `icuAlias` does not copy; the view must outlive the result.
inline icu::UnicodeString icuAlias(QStringView text)
{
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

inline QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}
