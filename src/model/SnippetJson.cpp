#include "model/Snippet.h"
#include "model/SnippetDecoding.h"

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

// A key that falls back to its default: no value when it is missing, and,
// unless such values are refused, when its value does not read as T.
template<typename T>
std::optional<T> fallible(const Json &json, const char *key, UnreadableValue unreadable)
{
    return unreadable == UnreadableValue::Refuse ? StrictJson::optional<T>(json, key)
                                                 : StrictJson::lenient<T>(json, key);
}

// Exact raw text first, then its lower-cased form; anything else (or a value
// that is no text) is the fallback, or refused.
template<RawEnum E>
E caseFoldedEnum(const Json &json, const char *key, E fallback, UnreadableValue unreadable)
{
    const std::optional<QString> text = fallible<QString>(json, key, unreadable);
    if (!text)
        return fallback;
    if (const std::optional<E> exact = fromRawValue<E>(*text))
        return *exact;
    if (const std::optional<E> folded = fromRawValue<E>(UnicodeText::toLower(*text)))
        return *folded;
    if (unreadable == UnreadableValue::Refuse)
        throw JsonDecodeError(std::string("\"") + key + "\": unknown value \"" + text->toStdString() + "\"");
    return fallback;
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

Snippet snippetFromJson(const Json &json, const QDateTime &now, UnreadableValue unreadable)
{
    using namespace StrictJson;
    JsonFields::requireObject(json, "snippet");
    Snippet snippet;
    snippet.id = required<QUuid>(json, "id");
    snippet.abbreviation = validAbbreviation(json);
    snippet.label = fallible<QString>(json, "label", unreadable).value_or(QString());
    snippet.content = fallible<QString>(json, "content", unreadable).value_or(QString());
    snippet.contentType = fallible<ContentType>(json, "contentType", unreadable).value_or(ContentType::PlainText);
    snippet.richTextData = optional<QByteArray>(json, "richTextData");
    snippet.groupId = optional<QUuid>(json, "groupId");
    snippet.tags = fallible<QStringList>(json, "tags", unreadable).value_or(QStringList());
    snippet.isEnabled = fallible<bool>(json, "isEnabled", unreadable).value_or(true);
    snippet.caseSensitivity = fallible<CaseSensitivity>(json, "caseSensitivity", unreadable).value_or(CaseSensitivity::Auto);
    snippet.triggerMode = optional<TriggerMode>(json, "triggerMode");
    snippet.hotkey = optional<SnippetHotkey>(json, "hotkey");
    if (snippet.hotkey && !(snippet.hotkey->modifiers & ModifierFlags::CommandControlOption)) {
        // Without one of these the shortcut would swallow ordinary typing.
        snippet.hotkey.reset();
        qCInfo(lcSnippetDecode).noquote()
            << "Snippet hotkey stripped during decode (missing Cmd/Ctrl/Opt modifier). snippetId="
                   + JsonText::uuidText(snippet.id);
    }
    snippet.createdAt = fallible<QDateTime>(json, "createdAt", unreadable).value_or(now);
    snippet.modifiedAt = fallible<QDateTime>(json, "modifiedAt", unreadable).value_or(now);
    snippet.useCount = fallible<qint64>(json, "useCount", unreadable).value_or(0);
    snippet.lastUsedAt = optional<QDateTime>(json, "lastUsedAt");
    snippet.importSource = optional<ImportSource>(json, "importSource");
    snippet.originalId = optional<QString>(json, "originalId");
    snippet.matchType = caseFoldedEnum(json, "matchType", AbbreviationMatchType::Exact, unreadable);
    snippet.appFilterMode = caseFoldedEnum(json, "appFilterMode", AppFilterMode::All, unreadable);
    snippet.filteredApps = optional<QList<AppIdentifier>>(json, "filteredApps").value_or(QList<AppIdentifier>());
    snippet.imageData = optional<QByteArray>(json, "imageData");
    snippet.imageFileName = optional<QString>(json, "imageFileName");
    snippet.codeLanguage = optional<QString>(json, "codeLanguage");
    snippet.deletedAt = optional<QDateTime>(json, "deletedAt");
    return snippet;
}

Snippet snippetFromJson(const Json &json, const QDateTime &now)
{
    return snippetFromJson(json, now, UnreadableValue::Default);
}

void from_json(const Json &json, Snippet &snippet)
{
    snippet = snippetFromJson(json, QDateTime::currentDateTimeUtc());
}
