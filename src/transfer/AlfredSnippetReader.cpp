#include "transfer/AlfredImporter.h"

#include "base/UnicodeText.h"
#include "model/Snippet.h"
#include "transfer/ImportJson.h"
#include "transfer/ImportMacroConverter.h"

namespace AlfredImporter {
namespace {

// Alfred writes its wrapper keys in lower case; some tools capitalise them.
Json::const_iterator wrapper(const Json &object, const char *key, const char *capitalised)
{
    const auto found = object.find(key);
    return found != object.end() ? found : object.find(capitalised);
}

const Json *snippetWrapper(const Json &object)
{
    const auto inner = wrapper(object, "alfredsnippet", "AlfredSnippet");
    return inner != object.end() && inner->is_object() ? &*inner : nullptr;
}

const Json &unwrapped(const Json &object)
{
    const Json *inner = snippetWrapper(object);
    return inner ? *inner : object;
}

std::vector<const Json *> snippetObjects(const Json &document)
{
    std::vector<const Json *> objects;
    const auto eachUnwrapped = [&](const Json &array) {
        for (const auto &element : array)
            objects.push_back(&unwrapped(element));
    };
    if (document.is_object()) {
        const auto list = wrapper(document, "alfredsnippets", "AlfredSnippets");
        if (const Json *single = snippetWrapper(document))
            objects.push_back(single);
        else if (list != document.end() && ImportJson::isObjectArray(*list))
            eachUnwrapped(*list);
        else if (document.contains("snippet") && document.contains("keyword"))
            objects.push_back(&document);
    } else if (ImportJson::isObjectArray(document)) {
        eachUnwrapped(document);
    }
    return objects;
}

} // namespace

SnippetFile parseSnippetJSON(
    const QByteArray &bytes, const QString &keywordPrefix, const QString &keywordSuffix, const QString &collectionName)
{
    const Json document = ImportJson::document(bytes, collectionName, true, QStringLiteral("Alfred"));
    const auto objects = snippetObjects(document);
    if (objects.empty())
        throw ImportError::invalidFormat(QStringLiteral("Alfred"));
    SnippetFile file;
    for (size_t index = 0; index < objects.size(); ++index) {
        const Json &object = *objects[index];
        const QString title = QStringLiteral("Alfred item #%1").arg(index + 1);
        const auto text = ImportJson::firstString(object, {QStringLiteral("snippet")});
        if (!text) {
            file.warnings.append(title + QStringLiteral(": Missing snippet text"));
            continue;
        }
        const QString keyword = UnicodeText::trimmedWhitespace(
            ImportJson::firstString(object, {QStringLiteral("keyword")}).value_or(QString()));
        std::optional<QString> name = ImportJson::firstString(object, {QStringLiteral("name")});
        if (name)
            name = UnicodeText::trimmedWhitespace(*name);
        QString abbreviation;
        bool placeholder = false;
        if (!keyword.isEmpty()) {
            abbreviation = keywordPrefix + keyword + keywordSuffix;
        } else if (const auto made = ImportMacroConverter::placeholderAbbreviation(name)) {
            abbreviation = *made;
            placeholder = true;
        }
        if (!Snippet::isValidAbbreviation(abbreviation)) {
            file.warnings.append(
                title + QStringLiteral(": Skipped snippet with invalid keyword '") + abbreviation + u'\'');
            continue;
        }
        if (placeholder)
            file.warnings.append(ImportModel::placeholderWarning(title, *name, abbreviation));
        const auto dontExpand = object.find("dontautoexpand");
        const bool disabled = dontExpand != object.end() && dontExpand->is_boolean() && dontExpand->get<bool>();
        file.snippets.append(
            ImportedSnippet {QUuid::createUuid(), abbreviation, ImportMacroConverter::convertAlfred(*text),
                name && !name->isEmpty() ? *name : abbreviation, collectionName, !disabled && !placeholder});
    }
    return file;
}

} // namespace AlfredImporter
