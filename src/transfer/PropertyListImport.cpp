#include "transfer/PropertyListImport.h"

#include "transfer/ImportError.h"
#include "transfer/PropertyListReader.h"

namespace PropertyListImport {

PropertyList read(const QByteArray &bytes, const QString &fileName, const QString &source)
{
    auto parsed = PropertyListReader::read(bytes);
    if (const auto *refused = std::get_if<PropertyListReadError>(&parsed)) {
        if (refused->tooManyValues)
            throw ImportError::tooManyValues();
        if (refused->tooManyCharacters)
            throw ImportError::tooManyCharacters();
        if (refused->notUtf8)
            throw ImportError::notUtf8(fileName);
        if (refused->unsafe)
            throw ImportError::parseError(
                u'\'' + fileName + QStringLiteral("' was not read: ") + refused->detail + u'.');
        throw ImportError::invalidFormat(source);
    }
    return std::get<PropertyList>(std::move(parsed));
}

const PropertyList::Array *dictionaryArray(const PropertyList::Dictionary &dictionary, QStringView key)
{
    const PropertyList *value = dictionary.value(key);
    if (!value || !value->array())
        return nullptr;
    for (const auto &element : *value->array()) {
        if (!element.dictionary())
            return nullptr;
    }
    return value->array();
}

} // namespace PropertyListImport
