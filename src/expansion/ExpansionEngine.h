#pragma once

#include "expansion/ExpansionFeedback.h"
#include "expansion/FillInViewModel.h"
#include "expansion/InsertionPool.h"
#include "macros/MacroEvaluationResult.h"
#include "macros/SnippetStoreLookup.h"
#include "model/Snippet.h"
#include "platform/Pasteboard.h"
#include "platform/PointerClickMonitor.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AbbreviationDetector;
class AccessibilityService;
class ClipboardHistoryPause;
class ExpansionNotifier;
class ExpansionTurn;
class JavaScriptRunner;
class KeyboardMonitor;
class MacroEvaluator;
class Pasteboard;
class SettingsStore;
class SnippetStore;
class SnippetStoreFiles;
class SoundPlayer;
class TextInserter;
class Workspace;
struct RichTextContent;
struct TextInsertion;

struct ExpansionEngineTiming
{
    // A burst of uses of one kind shows one notice.
    std::chrono::milliseconds noticeDelay {50};
    // How long an answered fill-in waits for its panel to close and the
    // application typed into to be active again.
    std::chrono::milliseconds panelCloseLimit {1000};
};

// The coordinator of the expansion road. The keyboard monitor's keys go to
// the detector; a detected abbreviation becomes one expansion: the content is
// evaluated (macros, fill-in panel, script, rendering), the inserter replaces
// the typed abbreviation with it, and the use is recorded. The same engine
// inserts or copies a snippet the user chose in a menu, a panel or by its
// shortcut.
//
// One expansion at a time, across every road: activeExpansionSession() is set
// from the start of an expansion to its end, fill-in panel included.
// Abbreviations completed meanwhile expand after it, one after the other in
// the order they were completed, unless the fill-in panel has the keyboard.
//
// Lives on the main thread. Insertions run on a worker thread of the
// engine's, so that the main thread can serve the clipboard to the
// application that pastes; the engine waits for it when it ends, and an
// expansion still waiting for its insertion then ends as not inserted.
class ExpansionEngine final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    struct Collaborators
    {
        AccessibilityService &accessibility;
        KeyboardMonitor &keyboardMonitor;
        AbbreviationDetector &detector;
        TextInserter &inserter;
        SnippetStore &snippetStore;
        SettingsStore &settingsStore;
        Workspace &workspace;
        // Where a copied snippet goes.
        Pasteboard &pasteboard;
        MacroEvaluator &evaluator;
        JavaScriptRunner &scriptRunner;
        // Where image snippets keep their bytes.
        SnippetStoreFiles &imageFiles;
        SoundPlayer &sounds;
        PointerClickMonitorFactory pointerClicks;
        ExpansionNotifier *notifier = nullptr; // none: notices go nowhere
        ClipboardHistoryPause *clipboardHistory = nullptr; // none: nothing to pause
        // The clipboard's plain text, read off the main thread before an
        // evaluation that uses it.
        std::function<QFuture<QString>()> clipboardText
            = [] { return QtFuture::makeReadyFuture(QString()); }; // none: no clipboard
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    using Timing = ExpansionEngineTiming;

    using NotificationKind = ExpansionFeedback::NotificationKind;

    explicit ExpansionEngine(Collaborators collaborators, Timing timing = {}, QObject *parent = nullptr);
    ~ExpansionEngine() override;

    // The instance the application wires at start.
    static ExpansionEngine &shared();
    static void setShared(ExpansionEngine *engine);

    // Switches expansion on; the keyboard is watched only with the
    // accessibility grant, but the engine counts as running either way.
    void start();
    // Switches expansion off and drops a delayed match; an expansion under way
    // runs to its end.
    void stop();
    bool isRunning() const { return m_isRunning; }

    // A snippet the user chose outside typing: inserted at the caret with the
    // accessibility grant, else copied. Also while the engine is paused.
    QCoro::Task<> activateSnippet(Snippet snippet);
    // A chosen snippet whose window did not come back in time, or one that
    // cannot be inserted: copied to the clipboard, with the "Copied!"
    // notice, so that the choice is never dropped without a word.
    QCoro::Task<> copyChosenSnippet(Snippet snippet);
    // A pick from the clipboard history, on the clipboard already, pasted
    // into the window it was made for as a chosen snippet is: false where
    // it was left on the clipboard instead (the caller tells the user).
    QCoro::Task<bool> pasteClipboardPick(QString text, quint64 window);

    // One expansion of a typed abbreviation: the typed text as the detector
    // matched it, regular-expression captures, what was typed after the
    // abbreviation while it was delayed, and the delimiter that ended it.
    QCoro::Task<> performExpansion(Snippet snippet, QString typedAbbreviation, QStringList arguments,
        QString trailingText = {}, QString delimiter = {});

    const std::optional<QUuid> &activeExpansionSession() const { return m_activeExpansionSession; }
    FillInViewModel &fillInViewModel() { return m_fillInViewModel; }
    // The uses recorded since launch.
    const ExpansionFeedback &usage() const { return m_feedback; }

    // A script snippet's program run as the text to insert: its output, or
    // "[JS Error: …]". A top-level return statement returns the output.
    QCoro::Task<QString> runJavaScriptContent(QString program);

signals:
    void isRunningChanged(bool isRunning);
    void activeExpansionSessionChanged();

private:
    // What an insertion replaces: the text typed for the abbreviation (empty
    // for a chosen snippet), whether the delimiter after it goes too, and the
    // text typed after it while it was delayed. The user's keys are kept: the
    // delimiter and that text are typed again after the expansion.
    struct TypedRoad
    {
        QString typedAbbreviation;
        bool deletesDelimiter = false;
        QString trailingText;
        // As typed; empty when not known.
        QString delimiter;

        QString typedText() const { return typedAbbreviation + trailingText; }
        QString textAfter() const { return (deletesDelimiter ? delimiter : QString()) + trailingText; }
    };

    void setupCallbacks();
    void followFrontmostApplication();
    void setPendingInteractionMonitor(bool delayed);
    void setRunning(bool running);

    // Expansion bookkeeping.
    bool isTypingGuarded() const;
    // The field of a window that just came forward is not known yet, but may
    // be in a moment (AccessibilityService::TypingFocus::isBeingSearched).
    bool isFieldBeingSearched() const;
    // As isTypingGuarded(), once the field of a window that just came forward
    // is found or given up; a field still unseen then is refused and told,
    // once per window.
    QCoro::Task<bool> isTypingGuardedOnceFieldFound();
    // Whether Return sends what was typed instead of breaking the line: in
    // terminals, one-line fields, and wherever the field cannot be seen
    // (applications off the accessibility bus are served as terminals).
    bool returnSubmits() const;
    // Until the expansion under way, and those completed before this one,
    // have ended (the clipboard is put back a moment after the last paste);
    // false when a fill-in panel waits for the user, and nothing else may
    // start.
    QCoro::Task<bool> waitForRunningExpansion();
    QUuid openExpansionSession();
    void endExpansionSession(const QUuid &session);
    QCoro::Task<bool> startInsertionTask(std::optional<QString> textToIgnore, std::function<bool()> work);
    QCoro::Task<bool> insertTextSegments(TextInsertion insertion);
    // At the end of an expansion of the snippet: the paste its insertion
    // left awaiting the application's fetch is watched for, to tell the user
    // should it never be taken.
    void watchTheLastPaste(const Snippet &snippet);
    void noticeThePasteNeverTaken(quint64 paste);
    QCoro::Task<bool> insertRichText(
        QString typedText, bool deletesDelimiter, RichTextContent content, QString textAfter);
    // The text cut at its keys' positions, each key after its piece.
    static TextInsertion segmentedInsertion(
        const MacroEvaluationResult &result, const QString &text, const TypedRoad &road);

    // Text content. No result when the fill-in panel was cancelled, or its
    // fields cannot be asked for (another panel waits for the user).
    struct EvaluatedText
    {
        std::optional<MacroEvaluationResult> result;
        // The panel was answered but did not give the keyboard back in time:
        // keys sent now would reach it.
        bool panelKeptTheKeyboard = false;
    };
    QCoro::Task<EvaluatedText> evaluateTextContent(QString content, std::optional<QStringList> typedArguments);
    QCoro::Task<EvaluatedText> resolveEvaluatedTextContent(
        QString rawContent, MacroEvaluationResult initialResult, EvaluationContext context);
    // The texts from outside the snippet that evaluation reads only when a
    // macro, a condition or a prompt of the content (or of a snippet it
    // nests) uses them.
    enum class OutsideText { selection, clipboard };
    bool contentNeeds(
        OutsideText outside, const QString &content, const QSet<QString> &visited = {}, int depth = 0) const;
    // Whether a condition or a prompt may name the text.
    static bool mentions(OutsideText outside, const QString &text);

    // Content roads.
    QCoro::Task<> performScriptExpansion(Snippet snippet, QString content, TypedRoad road);
    QCoro::Task<> performRichTextExpansion(Snippet snippet, TypedRoad road);
    QCoro::Task<> performImageExpansion(Snippet snippet, TypedRoad road);
    QCoro::Task<> performTextExpansion(
        Snippet snippet, QString content, TypedRoad road, std::optional<QStringList> typedArguments);
    std::optional<QByteArray> imageBytes(const Snippet &snippet) const;

    // Chosen snippets.
    QCoro::Task<> insertChosenSnippet(Snippet snippet);
    QCoro::Task<bool> insertChosenContent(const Snippet &snippet);
    QCoro::Task<bool> copyChosenContent(const Snippet &snippet);
    // Copied instead of typed, with the notice saying why.
    QCoro::Task<> copyChosenInstead(Snippet snippet, CopyReason reason);
    // The evaluated text on the selections the frontmost application pastes
    // from, rendered where the snippet is rich.
    bool copyEvaluatedText(const Snippet &snippet, const QString &text);
    bool copyToPasteSelections(const PasteboardContent &content);
    // The fill-in panel kept the keyboard: the expansion is copied instead.
    void copyWhatThePanelKept(const Snippet &snippet, const QString &text);

    Collaborators m_collaborators;
    Timing m_timing;
    SnippetStoreLookup m_snippetLookup;
    FillInViewModel m_fillInViewModel;
    ExpansionFeedback m_feedback;
    bool m_isRunning = false;
    std::optional<QUuid> m_activeExpansionSession;
    // Typed expansions waiting for the one under way, first in line first.
    QList<ExpansionTurn *> m_turns;
    // The first in line was given its turn and has not yet taken it.
    bool m_turnGiven = false;
    // The inserter's watch of what is typed after the abbreviation being
    // expanded; none for a chosen snippet.
    std::optional<int> m_typedDecision;
    // The paste the last insertion left awaiting its fetch, by the
    // inserter's name for it, until the expansion takes it up.
    std::optional<quint64> m_insertedPaste;
    // The last paste the application had not finished taking as its
    // insertion ended, and its snippet.
    struct WatchedPaste
    {
        quint64 paste;
        Snippet snippet;
    };
    std::optional<WatchedPaste> m_watchedPaste;
    std::unique_ptr<PointerClickMonitor> m_pendingInteractionMonitor;
    InsertionPool m_insertions;
    // Wakes the expansions that wait for a field searched for: at the end of
    // the search, or a look's time after it was started.
    QTimer m_fieldSearchWake;
};
