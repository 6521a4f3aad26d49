#pragma once

#include "DetectorFixture.h"
#include "RecordingPacer.h"

#include "expansion/ClipboardHistoryPause.h"
#include "expansion/ExpansionEngine.h"
#include "expansion/ExpansionNotifier.h"
#include "expansion/KeyboardMonitor.h"
#include "expansion/TextInserter.h"
#include "macros/MacroEvaluator.h"
#include "platform/fake/FakeEventLog.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "platform/fake/FakeKeySynthesizer.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePointerClickMonitor.h"
#include "platform/fake/FakeScriptService.h"
#include "platform/fake/FakeSoundPlayer.h"
#include "providers/JavaScriptRunner.h"
#include "testsupport/QtPrinters.h"

// Notes each notice as "<abbreviation> <style> [copied] [message]", or
// "unseen <application>".
class RecordingNotifier final : public ExpansionNotifier
{
public:
    void show(const Snippet &snippet, NotificationStyle style, std::optional<CopyReason> copied,
        const std::optional<QString> &errorMessage) override
    {
        QString line = snippet.abbreviation + u' ' + rawValue(style);
        if (copied) {
            line += QStringLiteral(" copied");
            copyReasons << *copied;
        }
        if (errorMessage)
            line += u' ' + *errorMessage;
        shown << line;
    }
    void showUnseenField(const QString &applicationName) override
    {
        shown << QStringLiteral("unseen ") + applicationName;
    }

    QStringList shown;
    // Why each copy was made, in order.
    QList<CopyReason> copyReasons;
};

// Notes the pauses of the clipboard history: "suspend", "resume <text>".
class RecordingClipboardHistory final : public ClipboardHistoryPause
{
public:
    void suspendRecording() override { calls << QStringLiteral("suspend"); }
    void resumeRecording(const std::optional<QString> &suppressing) override
    {
        calls << QStringLiteral("resume ") + suppressing.value_or(QStringLiteral("-"));
    }

    QStringList calls;
};

// The whole expansion road over fakes: the detector of DetectorFixture, the
// real keyboard monitor on a fake tap, the real inserter on a fake clipboard
// and key synthesizer (both writing one event line), the real evaluator and
// script runner over an in-process script service. Pauses are recorded, not
// slept.
class EngineFixture : public DetectorFixture
{
protected:
    static constexpr std::chrono::milliseconds panelCloseLimit {100};

    void createEngine(const QList<Snippet> &snippets, const QList<SnippetGroup> &groups = {})
    {
        createDetector(snippets, groups);
        monitor = std::make_unique<KeyboardMonitor>(*accessibility, taps.function());
        // As the application wires them.
        workspace.setCatchUpOnKeysBeforeGrab([this] { monitor->drain(); });
        auto pacer = std::make_unique<RecordingPacer>();
        inserter = std::make_unique<TextInserter>(
            TextInserter::Collaborators {pasteboard, &keys, &workspace, accessibility.get(), monitor.get()},
            std::move(pacer));
        scriptRunner = std::make_unique<JavaScriptRunner>(
            scripts.connector(), [] { return QtFuture::makeReadyFuture(QString()); });
        evaluator = std::make_unique<MacroEvaluator>(MacroEvaluator::Services {
            .values = {.clipboardText = [this] { return QtFuture::makeReadyFuture(clipboardText); },
                .selectedText = [this] { return accessibility->selectedText(workspace.frontmostApplication()); },
                .scriptRunner = scriptRunner.get()},
            .settings = [this] { return settings->settings(); },
        });
        engine = std::make_unique<ExpansionEngine>(
            ExpansionEngine::Collaborators {
                .accessibility = *accessibility,
                .keyboardMonitor = *monitor,
                .detector = *detector,
                .inserter = *inserter,
                .snippetStore = *store,
                .settingsStore = *settings,
                .workspace = workspace,
                .pasteboard = pasteboard,
                .evaluator = *evaluator,
                .scriptRunner = *scriptRunner,
                .imageFiles = stack->files,
                .sounds = sounds,
                .pointerClicks = clicks.function(),
                .notifier = &notifier,
                .clipboardHistory = &history,
                .clipboardText = [this] { return QtFuture::makeReadyFuture(clipboardText); },
            },
            ExpansionEngine::Timing {.noticeDelay = std::chrono::milliseconds(1), .panelCloseLimit = panelCloseLimit});
        pasteboard.copyByAnotherProgram(Pasteboard::Selection::clipboard, plainTextContent(QStringLiteral("mine")));
        log.clear();
    }

    void TearDown() override
    {
        waitUntilIdle();
        engine.reset();
        evaluator.reset();
        scriptRunner.reset();
        inserter.reset();
        workspace.setCatchUpOnKeysBeforeGrab(nullptr);
        monitor.reset();
        DetectorFixture::TearDown();
    }

    // Waits until no expansion is in progress any more.
    void waitUntilIdle()
    {
        EXPECT_TRUE(waitUntil([this] { return !engine || !engine->activeExpansionSession(); }));
    }

    int useCount(const Snippet &snippet) const { return store->snippet(snippet.id)->useCount; }

    FakeEventLog log;
    FakePasteboard pasteboard {log};
    FakeKeySynthesizer keys {log};
    FakeKeyEventTapFactory taps;
    FakeSoundPlayer sounds;
    FakePointerClickMonitorFactory clicks;
    FakeScriptService scripts;
    RecordingNotifier notifier;
    RecordingClipboardHistory history;
    QString clipboardText = QStringLiteral("mine");
    std::unique_ptr<KeyboardMonitor> monitor;
    std::unique_ptr<TextInserter> inserter;
    std::unique_ptr<JavaScriptRunner> scriptRunner;
    std::unique_ptr<MacroEvaluator> evaluator;
    std::unique_ptr<ExpansionEngine> engine;
};
