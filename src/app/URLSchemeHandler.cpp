#include "app/URLSchemeHandler.h"

#include "app/ExternalExpansion.h"
#include "app/ExternalInputLimits.h"
#include "base/Logging.h"
#include "base/NotificationBus.h"
#include "base/UnicodeText.h"
#include "macros/InlineParameterParser.h"
#include "macros/SnippetStoreLookup.h"
#include "platform/Pasteboard.h"
#include "storage/SettingsStore.h"
#include "storage/SnippetStore.h"

#include <QUrlQuery>
#include <QVariantMap>

#include <initializer_list>

namespace {
VERBATIX_LOGGING_CATEGORY(lcURLScheme, "URLSchemeHandler")

using Parameters = URLSchemeHandler::Parameters;
using RouteOutcome = URLSchemeHandler::RouteOutcome;

// The value of the first name present, even when it is empty.
std::optional<QString> firstPresent(const Parameters &parameters, std::initializer_list<QLatin1StringView> names)
{
    for (const QLatin1StringView name : names) {
        const auto found = parameters.constFind(name);
        if (found != parameters.cend())
            return *found;
    }
    return std::nullopt;
}

QString trimmed(const std::optional<QString> &value)
{
    return value ? UnicodeText::trimmedWhitespace(*value) : QString();
}

// The route is the host, or without one the path between its slashes.
QString routeOf(const QUrl &url)
{
    QString route = url.host(QUrl::FullyDecoded);
    if (route.isEmpty()) {
        route = url.path(QUrl::FullyDecoded);
        while (route.startsWith(u'/'))
            route.remove(0, 1);
        while (route.endsWith(u'/'))
            route.chop(1);
    }
    return route.toLower();
}

std::optional<QUuid> parsedId(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*value);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

std::optional<Snippet> withId(const QList<Snippet> &snippets, const QUuid &id)
{
    for (const Snippet &snippet : snippets) {
        if (snippet.id == id)
            return snippet;
    }
    return std::nullopt;
}

std::optional<Snippet> withAbbreviationIgnoringCase(const QList<Snippet> &snippets, const QString &abbreviation)
{
    for (const Snippet &snippet : snippets) {
        if (UnicodeText::equalCaseInsensitive(snippet.abbreviation, abbreviation))
            return snippet;
    }
    return std::nullopt;
}

ContentType contentTypeNamed(const std::optional<QString> &name)
{
    if (name) {
        const QString lowered = name->toLower();
        for (const ContentType type : allCases<ContentType>()) {
            if (rawValue(type).toLower() == lowered)
                return type;
        }
    }
    return ContentType::PlainText;
}

} // namespace

URLSchemeHandler::URLSchemeHandler(Collaborators collaborators)
    : m_collaborators(std::move(collaborators))
{ }

void URLSchemeHandler::handle(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        handle(url);
}

std::variant<URLSchemeHandler::ParsedLink, RouteOutcome> URLSchemeHandler::parse(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("verbatix")) {
        qCCritical(
            lcURLScheme, "Rejected URL with unsupported scheme: %s", scheme.isEmpty() ? "nil" : qUtf8Printable(scheme));
        return RouteOutcome::rejected(QStringLiteral("Unsupported URL scheme"));
    }
    ParsedLink link {routeOf(url), {}};
    // The route and the names are outside text too: one over the bound is
    // refused without being quoted in the log or the reason.
    if (ExternalInputLimits::exceedsMaxLength(link.route)) {
        qCCritical(lcURLScheme, "Rejected verbatix:// route exceeding max length");
        return RouteOutcome::rejected(QStringLiteral("Route exceeds maximum length"));
    }
    for (const auto &[name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (ExternalInputLimits::exceedsMaxLength(name)) {
            qCCritical(lcURLScheme, "Rejected URL parameter name exceeding max length");
            return RouteOutcome::rejected(QStringLiteral("Parameter name exceeds maximum length"));
        }
        if (ExternalInputLimits::exceedsMaxLength(value)) {
            qCCritical(lcURLScheme, "Rejected URL parameter '%s' exceeding max length", qUtf8Printable(name));
            return RouteOutcome::rejected(
                QStringLiteral("Parameter '") + name + QStringLiteral("' exceeds maximum length"));
        }
        link.parameters.insert(name.toLower(), value);
    }
    return link;
}

QCoro::Task<RouteOutcome> URLSchemeHandler::handle(QUrl url, SnippetStore *snippetStore, bool performsUIActions)
{
    std::variant<ParsedLink, RouteOutcome> parsed = parse(url);
    if (auto *refused = std::get_if<RouteOutcome>(&parsed))
        co_return *refused;
    ParsedLink &link = std::get<ParsedLink>(parsed);
    const QString route = link.route;
    Parameters &parameters = link.parameters;

    if (route == QLatin1String("expand"))
        co_return co_await handleExpand(std::move(parameters), snippetStore, performsUIActions);
    if (route == QLatin1String("new-snippet") || route == QLatin1String("create-snippet")
        || route == QLatin1String("add-snippet"))
        co_return co_await handleNewSnippet(std::move(parameters), snippetStore, performsUIActions);
    if (route == QLatin1String("search") || route == QLatin1String("quick-search")) {
        const QString query
            = firstPresent(parameters, {QLatin1StringView("query"), QLatin1StringView("q")}).value_or(QString());
        if (performsUIActions)
            m_collaborators.windows.presentQuickSearch(query);
        co_return RouteOutcome::openedQuickSearch(query);
    }
    if (route == QLatin1String("clipboard") || route == QLatin1String("clipboard-history")) {
        if (performsUIActions)
            m_collaborators.windows.presentClipboardHistory();
        co_return RouteOutcome::openedClipboardHistory();
    }
    if (route == QLatin1String("snippet") || route == QLatin1String("edit-snippet"))
        co_return co_await handleSelectSnippet(std::move(parameters), snippetStore, performsUIActions);
    qCCritical(lcURLScheme, "Rejected unknown verbatix:// route: %s", qUtf8Printable(route));
    co_return RouteOutcome::rejected(QStringLiteral("Unknown route '") + route + u'\'');
}

QCoro::Task<RouteOutcome> URLSchemeHandler::handleExpand(
    Parameters parameters, SnippetStore *snippetStore, bool performsUIActions)
{
    SettingsStore &settings = m_collaborators.settingsStore;
    co_await settings.waitUntilHydrated();
    if (!settings.settings().allowURLSchemeExpansion) {
        qCCritical(lcURLScheme, "Rejected verbatix://expand: URL scheme expansion is disabled");
        co_return RouteOutcome::rejected(QStringLiteral("URL scheme expansion is disabled in Preferences"));
    }
    ExternalExpansion &expansion = m_collaborators.expansion;
    SnippetStore *store = co_await expansion.loadedStore(snippetStore);
    const bool copyRequested = isCopyRequested(firstPresent(parameters, {QLatin1StringView("copy")}));

    // Deleted snippets are never candidates; disabled ones are, to be refused below.
    const QList<Snippet> candidates = store->activeSnippets();
    std::optional<Snippet> snippet;
    QStringList arguments;
    const std::optional<QString> abbreviation = firstPresent(
        parameters, {QLatin1StringView("abbreviation"), QLatin1StringView("abbr"), QLatin1StringView("keyword")});
    if (const std::optional<QUuid> id = parsedId(firstPresent(parameters, {QLatin1StringView("id")}))) {
        snippet = withId(candidates, *id);
    } else if (abbreviation) {
        const QString typed = trimmed(abbreviation);
        if (std::optional<InlineParameterParser::MatchedInlineSnippet> match
            = InlineParameterParser::findMatch(typed, candidates)) {
            snippet = std::move(match->snippet);
            arguments = std::move(match->invocation.arguments);
        } else {
            snippet = withAbbreviationIgnoringCase(candidates, typed);
        }
    }
    const QString argumentList
        = firstPresent(parameters, {QLatin1StringView("args"), QLatin1StringView("inline")}).value_or(QString());
    if (!argumentList.isEmpty() && arguments.isEmpty())
        arguments = argumentList.split(u'<');

    if (!snippet)
        co_return RouteOutcome::rejected(QStringLiteral("Matching active snippet not found"));
    if (!store->isActive(*snippet))
        co_return RouteOutcome::rejected(QStringLiteral("Snippet is disabled or in a disabled group"));
    if (const std::optional<QString> reason = expansionRejectionReason(*snippet, SnippetStoreLookup(*store))) {
        qCCritical(lcURLScheme, "Rejected verbatix://expand for sensitive snippet: %s", qUtf8Printable(*reason));
        co_return RouteOutcome::rejected(*reason);
    }

    const QUuid id = snippet->id;
    const QString text = co_await expansion.evaluate(std::move(*snippet), std::move(arguments), false);
    if (copyRequested || !performsUIActions) {
        m_collaborators.pasteboard.write(Pasteboard::Selection::clipboard, plainTextContent(text));
        co_return RouteOutcome::expanded(id, true);
    }
    co_await expansion.deliver(text);
    co_return RouteOutcome::expanded(id, false);
}

QCoro::Task<RouteOutcome> URLSchemeHandler::handleNewSnippet(
    Parameters parameters, SnippetStore *snippetStore, bool performsUIActions)
{
    QuickCreatePrefill prefill;
    prefill.abbreviation
        = trimmed(firstPresent(parameters, {QLatin1StringView("abbreviation"), QLatin1StringView("abbr")}));
    // The content is proposed exactly as given.
    prefill.content
        = firstPresent(parameters, {QLatin1StringView("content"), QLatin1StringView("text")}).value_or(QString());
    prefill.label = trimmed(
        firstPresent(parameters, {QLatin1StringView("label"), QLatin1StringView("title"), QLatin1StringView("name")}));
    const QString groupName
        = trimmed(firstPresent(parameters, {QLatin1StringView("group"), QLatin1StringView("collection")}));
    if (!groupName.isEmpty()) {
        SnippetStore *store = co_await m_collaborators.expansion.loadedStore(snippetStore);
        for (const SnippetGroup &group : store->groups()) {
            if (UnicodeText::equalCaseInsensitive(group.name, groupName)) {
                prefill.groupId = group.id;
                break;
            }
        }
    }
    const ContentType type = contentTypeNamed(firstPresent(parameters, {QLatin1StringView("type")}));
    if (const std::optional<QString> reason = linkContentRejectionReason(prefill.content))
        co_return RouteOutcome::rejected(*reason);
    prefill.contentType = QuickCreatePrefill::supports(type) ? type : ContentType::PlainText;
    prefill.isExternal = true;
    if (performsUIActions)
        m_collaborators.windows.presentQuickCreate(prefill);
    co_return RouteOutcome::openedQuickCreate();
}

QCoro::Task<RouteOutcome> URLSchemeHandler::handleSelectSnippet(
    Parameters parameters, SnippetStore *snippetStore, bool performsUIActions)
{
    SnippetStore *store = co_await m_collaborators.expansion.loadedStore(snippetStore);
    const QList<Snippet> candidates = store->activeSnippets();
    std::optional<Snippet> snippet;
    if (const std::optional<QUuid> id = parsedId(firstPresent(parameters, {QLatin1StringView("id")}))) {
        snippet = withId(candidates, *id);
    } else {
        const QString abbreviation
            = trimmed(firstPresent(parameters, {QLatin1StringView("abbreviation"), QLatin1StringView("abbr")}));
        snippet = withAbbreviationIgnoringCase(candidates, abbreviation);
    }
    if (!snippet)
        co_return RouteOutcome::rejected(QStringLiteral("Snippet not found"));

    // A main window that opens later picks the selection up.
    m_collaborators.windows.setPendingSnippetSelection(snippet->id);
    if (performsUIActions)
        m_collaborators.windows.presentMainWindow();
    NotificationBus::shared().post(Notifications::selectSnippetFromURL,
        QVariantMap {{QStringLiteral("snippet"), QVariant::fromValue(*snippet)},
            {QStringLiteral("snippetId"), QVariant::fromValue(snippet->id)}});
    co_return RouteOutcome::selectedSnippet(snippet->id);
}

bool URLSchemeHandler::isCopyRequested(const std::optional<QString> &value)
{
    if (!value)
        return false;
    const QString lowered = value->toLower();
    return lowered.isEmpty() || lowered == QLatin1String("1") || lowered == QLatin1String("true")
        || lowered == QLatin1String("yes");
}
