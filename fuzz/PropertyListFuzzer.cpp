// XML and binary property lists: what the reader accepts must survive the
// XML writer and read back equal, and both plist importers must take it or
// refuse it with an import error.

#include "FuzzInput.h"

#include "transfer/PropertyListReader.h"
#include "transfer/PropertyListWriter.h"
#include "transfer/TextExpanderImporter.h"
#include "transfer/TypeIt4MeImporter.h"

#include <cmath>

namespace {

// NaN is never equal to itself, so documents holding one skip the equality.
bool holdsNaN(const PropertyList &value)
{
    if (const double *real = value.real())
        return std::isnan(*real);
    if (const auto *array = value.array())
        return std::any_of(array->cbegin(), array->cend(), holdsNaN);
    if (const auto *dictionary = value.dictionary()) {
        for (qsizetype index = 0; index < dictionary->size(); ++index) {
            if (holdsNaN(dictionary->valueAt(index)))
                return true;
        }
    }
    return false;
}

// XML dates carry whole seconds; a binary date's fraction is lost on the way.
PropertyList withWholeSecondDates(const PropertyList &value)
{
    if (const QDateTime *date = value.date()) {
        QDateTime whole = date->toUTC();
        const QTime time = whole.time();
        whole.setTime(QTime(time.hour(), time.minute(), time.second()));
        return PropertyList(whole);
    }
    if (const auto *array = value.array()) {
        PropertyList::Array copy;
        for (const PropertyList &element : *array)
            copy.push_back(withWholeSecondDates(element));
        return PropertyList(std::move(copy));
    }
    if (const auto *dictionary = value.dictionary()) {
        PropertyList::Dictionary copy;
        for (qsizetype index = 0; index < dictionary->size(); ++index)
            copy.insert(dictionary->keyAt(index), withWholeSecondDates(dictionary->valueAt(index)));
        return PropertyList(std::move(copy));
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto parsed = PropertyListReader::read(bytes);
    const auto *root = std::get_if<PropertyList>(&parsed);
    if (!root)
        return 0;
    const auto written = PropertyListWriter::writeXml(*root);
    const auto again = PropertyListReader::read(written.bytes);
    FUZZ_CHECK(std::holds_alternative<PropertyList>(again));
    if (written.droppedCharacters == 0 && !holdsNaN(*root))
        FUZZ_CHECK(std::get<PropertyList>(again) == withWholeSecondDates(*root));
    try {
        TextExpanderImporter::parsePropertyList(*root);
    } catch (const ImportError &) { }
    try {
        TypeIt4MeImporter::parsePropertyList(*root, QStringLiteral("library.plist"));
    } catch (const ImportError &) { }
    return 0;
}
