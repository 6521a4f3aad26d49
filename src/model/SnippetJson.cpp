#include "model/Snippet.h"

#include "model/ModelLogging.h"
#include "model/ModifierFlags.h"
#include "model/StrictJson.h"

#include "base/Logging.h"
#include "base/UnicodeText.h"

VERBATIX_LOGGING_CATEGORY(lcSnippetDecode, "SnippetDecode")

namespace {

// The text between double quotes, with both kinds of quotes, backslashes and
// control characters escaped, so that an invisible abbreviation shows in the
// error.
QString quotedLiteral(const QString &text)
{
    QString quoted = QStringLiteral("\"");
    for (const char32_t scalar : text.toUcs4()) {
        switch (scalar) {
        case U'"':
            quoted += QStringLiteral("\\\"");
            break;
        case U'\'':
            quoted += QStringLiteral("\\'");
            break;
        case U'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case U'\0':
            quoted += QStringLiteral("\\0");
            break;
        case U'\t':
            quoted += QStringLiteral("\\t");
            break;
        case U'\n':
            quoted += QStringLiteral("\\n");
            break;
        case U'\r':
            quoted += QStringLiteral("\\r");
            break;
        default:
            if (UnicodeText::isControl(scalar))
                quoted += QStringLiteral("\\u{%1}").arg(uint(scalar), 0, 16);
            else
                quoted += QString::fromUcs4(&scalar, 1);
        }
    }
    return quoted + u'"';
}

QString validAbbreviation(const Json &json)
{
    QString abbreviation = StrictJson::required<QString>(json, "abbreviation");
    if (!Snippet::isValidAbbreviation(abbreviation)) {
        throw JsonDecodeError(
            "\"abbreviation\": Snippet abbreviation cannot be empty, whitespace-only, or contain control characters (got "
            + quotedLiteral(abbreviation).toStdString() + ").");
    }
    return abbreviation;
}

// Exact raw text first, then its lower-cased form; anything else (or a value
// that is no text) is the fallback.
template<RawEnum E>
E caseFoldedEnum(const Json &json, const char *key, E fallback)
{
    const std::optional<QString> text = StrictJson::lenient<QString>(json, key);
    if (!text)
        return fallback;
    if (const std::optional<E> exact = fromRawValue<E>(*text))
        return *exact;
    return fromRawValue<E>(UnicodeText::toLower(*text)).value_or(fallback);
}

} // namespace

void to_json(Json &json, const Snippet &snippet)
{
    json = Json{
        {"id", snippet.id},
        {"abbreviation", snippet.abbreviation},
        {"label", snippet.label},
        {"content", snippet.content},
        {"contentType", snippet.contentType},
        {"tags", snippet.tags},
        {"isEnabled", snippet.isEnabled},
        {"caseSensitivity", snippet.caseSensitivity},
        {"createdAt", snippet.createdAt},
        {"modifiedAt", snippet.modifiedAt},
        {"useCount", snippet.useCount},
        {"matchType", snippet.matchType},
        {"appFilterMode", snippet.appFilterMode},
        {"filteredApps", snippet.filteredApps},
    };
    JsonFields::putOptional(json, "richTextData", snippet.richTextData);
    JsonFields::putOptional(json, "groupId", snippet.groupId);
    JsonFields::putOptional(json, "triggerMode", snippet.triggerMode);
    JsonFields::putOptional(json, "hotkey", snippet.hotkey);
    JsonFields::putOptional(json, "lastUsedAt", snippet.lastUsedAt);
    JsonFields::putOptional(json, "importSource", snippet.importSource);
    JsonFields::putOptional(json, "originalId", snippet.originalId);
    JsonFields::putOptional(json, "imageData", snippet.imageData);
    JsonFields::putOptional(json, "imageFileName", snippet.imageFileName);
    JsonFields::putOptional(json, "codeLanguage", snippet.codeLanguage);
    JsonFields::putOptional(json, "deletedAt", snippet.deletedAt);
}

Snippet snippetFromJson(const Json &json, const QDateTime &now)
{
    using namespace StrictJson;
    JsonFields::requireObject(json, "snippet");
    Snippet snippet;
    snippet.id = required<QUuid>(json, "id");
    snippet.abbreviation = validAbbreviation(json);
    snippet.label = lenient<QString>(json, "label").value_or(QString());
    snippet.content = lenient<QString>(json, "content").value_or(QString());
    snippet.contentType = lenient<ContentType>(json, "contentType").value_or(ContentType::PlainText);
    snippet.richTextData = optional<QByteArray>(json, "richTextData");
    snippet.groupId = optional<QUuid>(json, "groupId");
    snippet.tags = lenient<QStringList>(json, "tags").value_or(QStringList());
    snippet.isEnabled = lenient<bool>(json, "isEnabled").value_or(true);
    snippet.caseSensitivity = lenient<CaseSensitivity>(json, "caseSensitivity").value_or(CaseSensitivity::Auto);
    snippet.triggerMode = optional<TriggerMode>(json, "triggerMode");
    snippet.hotkey = optional<SnippetHotkey>(json, "hotkey");
    if (snippet.hotkey && !(snippet.hotkey->modifiers & ModifierFlags::CommandControlOption)) {
        // Without one of these the shortcut would swallow ordinary typing.
        snippet.hotkey.reset();
        qCInfo(lcSnippetDecode).noquote()
            << "Snippet hotkey stripped during decode (missing Cmd/Ctrl/Opt modifier). snippetId="
                   + JsonText::uuidText(snippet.id);
    }
    snippet.createdAt = lenient<QDateTime>(json, "createdAt").value_or(now);
    snippet.modifiedAt = lenient<QDateTime>(json, "modifiedAt").value_or(now);
    snippet.useCount = lenient<qint64>(json, "useCount").value_or(0);
    snippet.lastUsedAt = optional<QDateTime>(json, "lastUsedAt");
    snippet.importSource = optional<ImportSource>(json, "importSource");
    snippet.originalId = optional<QString>(json, "originalId");
    snippet.matchType = caseFoldedEnum(json, "matchType", AbbreviationMatchType::Exact);
    snippet.appFilterMode = caseFoldedEnum(json, "appFilterMode", AppFilterMode::All);
    snippet.filteredApps = optional<QList<AppIdentifier>>(json, "filteredApps").value_or(QList<AppIdentifier>());
    snippet.imageData = optional<QByteArray>(json, "imageData");
    snippet.imageFileName = optional<QString>(json, "imageFileName");
    snippet.codeLanguage = optional<QString>(json, "codeLanguage");
    snippet.deletedAt = optional<QDateTime>(json, "deletedAt");
    return snippet;
}

void from_json(const Json &json, Snippet &snippet)
{
    snippet = snippetFromJson(json, QDateTime::currentDateTimeUtc());
}
