#pragma once

#include <QByteArray>
#include <QStringView>

#include <unicode/uversion.h>

#include <memory>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

// Orders texts the way the user's locale sorts words, ignoring case
// ("apple" before "Banana"), also under the C locale, where Qt's collator
// would compare code points. Sort keys let callers that order many texts
// again and again compute each text's key once.
class CaseInsensitiveCollator final
{
public:
    CaseInsensitiveCollator();
    ~CaseInsensitiveCollator();
    CaseInsensitiveCollator(const CaseInsensitiveCollator &) = delete;
    CaseInsensitiveCollator &operator=(const CaseInsensitiveCollator &) = delete;

    // Keys compare (as bytes) as their texts do.
    QByteArray sortKey(QStringView text) const;
    int compare(QStringView a, QStringView b) const;

private:
    std::unique_ptr<icu::Collator> m_collator;
};
