#include "app/ExternalAccess.h"

#include "app/ActionsBusService.h"
#include "app/ApplicationServices.h"
#include "app/ExternalExpansion.h"
#include "app/VerbatixActions.h"
#include "clipboard/ClipboardHistoryService.h"
#include "platform/Pasteboard.h"

namespace {

QStringList historyTexts(const ClipboardHistoryService &history)
{
    QStringList texts;
    for (const ClipboardHistoryItem &item : history.history())
        texts.append(item.content);
    return texts;
}

} // namespace

struct ExternalAccess::Private
{
    Private(ApplicationServices &services, URLSchemeHandler::Windows windows, QDBusConnection bus)
        : expansion({
            .snippetStore = services.snippetStore(),
            .settingsStore = services.settingsStore(),
            .accessibility = services.accessibility(),
            .workspace = services.workspace(),
            .pasteboard = services.pasteboard(),
            .inserter = services.inserter(),
            .evaluator = services.evaluator(),
            .scriptRunner = services.scriptRunner(),
            .clipboardHistory = &services.clipboardHistory(),
            .clipboardText
            = [&services] { return plainTextInBackground(services.pasteboard(), Pasteboard::Selection::clipboard); },
        })
        , links({services.settingsStore(), expansion, services.pasteboard(), std::move(windows)})
        , actions({.snippetStore = services.snippetStore(),
              .expansion = expansion,
              .clipboardHistory = [history = &services.clipboardHistory()] { return historyTexts(*history); },
              .clipboardText
              = [&services] { return plainTextOf(services.pasteboard(), Pasteboard::Selection::clipboard); }})
        , busActions(actions, std::move(bus))
    { }

    ExternalExpansion expansion;
    URLSchemeHandler links;
    VerbatixActions actions;
    ActionsBusService busActions;
};

ExternalAccess::ExternalAccess(ApplicationServices &services, URLSchemeHandler::Windows windows, QDBusConnection bus)
    : d(std::make_unique<Private>(services, std::move(windows), std::move(bus)))
{ }

ExternalAccess::~ExternalAccess() = default;

bool ExternalAccess::startBusActions()
{
    return d->busActions.start();
}

void ExternalAccess::openLinks(const QList<QUrl> &urls)
{
    d->links.handle(urls);
}
