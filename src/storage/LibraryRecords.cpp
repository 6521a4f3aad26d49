#include "storage/LibraryRecords.h"

#include <string>

namespace LibraryRecords {

Json parseElement(QByteArrayView element)
{
    try {
        return Json::parse(element.begin(), element.end());
    } catch (const nlohmann::json::exception &error) {
        throw JsonDecodeError(std::string("not valid JSON: ") + error.what());
    }
}

QString nameOf(const Json &element, qsizetype position)
{
    if (element.is_object()) {
        for (const char *key : {"abbreviation", "label", "name", "id"}) {
            const auto found = element.find(key);
            if (found != element.end() && found->is_string() && !found->get_ref<const std::string &>().empty())
                return QString::fromStdString(found->get_ref<const std::string &>());
        }
    }
    return QStringLiteral("entry %1").arg(position + 1);
}

} // namespace LibraryRecords
