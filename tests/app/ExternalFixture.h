#pragma once

#include "app/ExternalExpansion.h"
#include "app/URLSchemeHandler.h"
#include "app/VerbatixActions.h"
#include "expansion/EngineFixture.h"
#include "testsupport/RunTask.h"
#include "testsupport/SnippetFixtures.h"

#include <memory>

// Links and actions over the engine fixture's real store, settings,
// evaluator, script runner and inserter on fakes. The windows links open
// note what they were asked to show, as readable lines.
class ExternalFixture : public EngineFixture
{
protected:
    void createExternal(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        createEngine(snippets, groups);
        expansion = std::make_unique<ExternalExpansion>(ExternalExpansion::Collaborators {
            .snippetStore = *store,
            .settingsStore = *settings,
            .accessibility = *accessibility,
            .workspace = workspace,
            .pasteboard = pasteboard,
            .inserter = *inserter,
            .evaluator = *evaluator,
            .scriptRunner = *scriptRunner,
            .clipboardHistory = &history,
            .clipboardText =
                [this] {
                    if (pendingClipboardRead)
                        return pendingClipboardRead->then(
                            [](const std::optional<QString> &text) { return text.value_or(QString()); });
                    return QtFuture::makeReadyFuture(clipboardText);
                },
        });
        URLSchemeHandler::Windows windows {
            .presentQuickCreate =
                [this](const QuickCreatePrefill &prefill) {
                    shown << QStringLiteral("quick create ") + prefill.abbreviation + u'|' + prefill.label + u'|'
                            + prefill.content + u'|' + rawValue(prefill.contentType);
                },
            .presentMainWindow = [this] { shown << QStringLiteral("main window"); },
            .presentQuickSearch = [this](const QString &query) { shown << QStringLiteral("quick search ") + query; },
            .presentClipboardHistory = [this] { shown << QStringLiteral("clipboard history"); },
            .setPendingSnippetSelection = [this](const QUuid &id) { pendingSelection = id; },
        };
        links = std::make_unique<URLSchemeHandler>(
            URLSchemeHandler::Collaborators {*settings, *expansion, pasteboard, std::move(windows)});
        actions = std::make_unique<VerbatixActions>(VerbatixActions::Collaborators {
            .snippetStore = *store,
            .expansion = *expansion,
            .clipboardHistory = [this] { return clipboardHistory; },
            .clipboardText =
                [this] {
                    return pendingClipboardRead ? *pendingClipboardRead : QtFuture::makeReadyFuture(clipboardPlainText);
                },
        });
    }

    void TearDown() override
    {
        actions.reset();
        links.reset();
        expansion.reset();
        EngineFixture::TearDown();
    }

    void allowLinkExpansion()
    {
        changeSettings([](AppSettings &s) { s.allowURLSchemeExpansion = true; });
    }

    URLSchemeHandler::RouteOutcome open(const QString &link, bool performsUIActions = false)
    {
        return runTask(links->handle(QUrl(link), nullptr, performsUIActions));
    }

    // The clipboard's plain text as the last writer left it.
    QString clipboardNow() const
    {
        const PasteboardContent content = pasteboard.content(Pasteboard::Selection::clipboard);
        return content.isEmpty() ? QString() : QString::fromUtf8(content.first().data);
    }

    std::unique_ptr<ExternalExpansion> expansion;
    std::unique_ptr<URLSchemeHandler> links;
    std::unique_ptr<VerbatixActions> actions;
    QStringList shown;
    std::optional<QUuid> pendingSelection;
    QStringList clipboardHistory;
    std::optional<QString> clipboardPlainText;
    // An owner still sending: the expansions' and actions' reads of the
    // clipboard wait for it.
    std::optional<QFuture<std::optional<QString>>> pendingClipboardRead;
};

inline void PrintTo(const URLSchemeHandler::RouteOutcome &outcome, std::ostream *out)
{
    *out << "{kind " << int(outcome.kind) << ", id " << outcome.snippetId.toString().toStdString() << ", copied "
         << outcome.copiedOnly << ", \"" << outcome.text.toStdString() << "\"}";
}
