#include "base/CaseInsensitiveCollator.h"

#include "base/IcuString.h"

#include <QByteArrayView>

#include <unicode/coll.h>

CaseInsensitiveCollator::CaseInsensitiveCollator()
{
    // ICU reads the C and POSIX locales as en_US_POSIX, whose order is the
    // code points' (upper case before all lower case): the root order stands in.
    icu::Locale locale = icu::Locale::getDefault();
    if (qstrcmp(locale.getVariant(), "POSIX") == 0)
        locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    m_collator.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !m_collator) {
        status = U_ZERO_ERROR;
        m_collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Letters and accents count, case does not.
    m_collator->setStrength(icu::Collator::SECONDARY);
}

CaseInsensitiveCollator::~CaseInsensitiveCollator() = default;

QByteArray CaseInsensitiveCollator::sortKey(QStringView text) const
{
    const icu::UnicodeString source = icuAlias(text);
    QByteArray key(64, Qt::Uninitialized);
    int32_t length = m_collator->getSortKey(source, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = m_collator->getSortKey(source, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    }
    key.resize(length);
    return key;
}

int CaseInsensitiveCollator::compare(QStringView a, QStringView b) const
{
    UErrorCode status = U_ZERO_ERROR;
    return m_collator->compare(icuAlias(a), icuAlias(b), status);
}
