#include "storage/LibraryRecords.h"

#include <string>

namespace LibraryRecords {

namespace {

[[noreturn]] void fail(const char *what, qsizetype at)
{
    throw JsonDecodeError(std::string("not valid JSON: ") + what + " at byte " + std::to_string(at));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isSpace(text.at(at)))
        ++at;
    return at;
}

// Where the value starting at `at` ends: past its closing bracket or quote,
// or at the end of a bare word (number, true, false, null). Only its extent
// is found here; the element's own parse checks the rest.
qsizetype valueEnd(QByteArrayView text, qsizetype at)
{
    qsizetype depth = 0;
    for (; at < text.size(); ++at) {
        const char c = text.at(at);
        if (c == '"') {
            for (++at; at < text.size() && text.at(at) != '"'; ++at) {
                if (text.at(at) == '\\')
                    ++at;
            }
            if (at >= text.size())
                fail("unterminated string", at);
            if (depth == 0)
                return at + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return at;
            if (--depth == 0)
                return at + 1;
        } else if (depth == 0 && (c == ',' || isSpace(c))) {
            return at;
        }
    }
    if (depth != 0)
        fail("unterminated value", at);
    return at;
}

} // namespace

QList<QByteArrayView> elementTexts(QByteArrayView file)
{
    qsizetype at = 0;
    if (file.startsWith("\xEF\xBB\xBF"))
        at = 3;
    at = skipSpace(file, at);
    if (at >= file.size() || file.at(at) != '[') {
        // The same complaint as a whole-document read gives.
        const Json whole = JsonText::parse(file.toByteArray());
        throw JsonDecodeError("expected an array, found " + JsonText::typeName(whole));
    }
    QList<QByteArrayView> elements;
    at = skipSpace(file, at + 1);
    if (at < file.size() && file.at(at) == ']') {
        at = skipSpace(file, at + 1);
    } else {
        while (true) {
            const qsizetype end = valueEnd(file, at);
            if (end == at)
                fail("expected a value", at);
            elements.append(file.sliced(at, end - at));
            at = skipSpace(file, end);
            if (at >= file.size())
                fail("unterminated array", at);
            if (file.at(at) == ']') {
                at = skipSpace(file, at + 1);
                break;
            }
            if (file.at(at) != ',')
                fail("expected ',' or ']'", at);
            at = skipSpace(file, at + 1);
        }
    }
    if (at != file.size())
        fail("text after the array", at);
    return elements;
}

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
