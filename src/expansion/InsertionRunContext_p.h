#pragma once

#include "expansion/DecisionSite.h"
#include "expansion/InsertionCollaborators.h"
#include "expansion/InsertionPacer.h"
#include "expansion/OwnKeyLedger.h"
#include "expansion/PastedTextLook.h"
#include "expansion/SelectionRestore.h"
#include "macros/KeystrokeAction.h"
#include "platform/Pasteboard.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class TrailingKeyWatcher;

// What one insertion pastes and how it paces itself.
struct InsertionPlan
{
    QString typedText;
    bool deletesDelimiter = false;
    // One entry per piece. Text pieces carry their text and an empty
    // content; other pieces their content and an empty text. The last piece
    // is a text piece: it takes the trailing text.
    QList<PasteboardContent> contents;
    QStringList texts;
    // Whether the text pieces hold nothing but what the field already holds
    // after the abbreviation.
    bool textIsOnlyWhatFollows = false;
    QList<KeystrokeAction> keystrokes;
    std::optional<qsizetype> cursorPosition;
    // The window a pick from a list is pasted into: keys go out only while
    // it has the focus. 0 for none; a typed abbreviation's is its
    // decision's.
    quint64 chosenFor = 0;
    // After the Backspaces (paste at the caret: none).
    std::chrono::milliseconds pauseAfterDeletion {5};
    // After each paste key's first 30 ms: the segmented insertion lets the
    // application settle before the next piece, longer after the last.
    std::chrono::milliseconds settleBetweenPieces {0};
    std::chrono::milliseconds settleAfterLastPiece {0};
};

// What the inserter lends one run for the run's length; the run reaches the
// inserter through this alone. Each part says which thread may touch it.
struct InsertionRunContext
{
    // The keys and the hold on the threads InsertionKeys and InsertionHold
    // name; the selections, the workspace and the accessibility service on
    // the main thread only, through the gate.
    const InsertionCollaborators &collaborators;
    // Paused on the run's thread only, under the inserter's lock; the paste
    // key's main-thread turn reads its clock.
    InsertionPacer &pacer;
    std::chrono::milliseconds gateLimit;
    std::chrono::milliseconds longestHold;
    std::chrono::milliseconds fetchLimit;
    // Any thread: decisions, the hold and the restore are timed on it.
    const QElapsedTimer &clock;
    // Main thread only, through the gate.
    TrailingKeyWatcher &trailingKeys;
    const QHash<int, DecisionSite> &decisions;
    // Main thread through the gate, but for the last paste's record:
    // written on the run's thread, under the inserter's lock; the checks
    // read it in a hop.
    SelectionRestore &restore;
    // Main thread only, through the gate: kept from run to run.
    PastedTextLook::AnsweringField &answeringField;
    // Guarded.
    RunningKeyLedger &runningLedger;
    // A CopyReason, or -1: written on the main thread, taken on any.
    std::atomic<int> &copiedInstead;
    // Tests only: called on the main thread.
    const std::function<void()> &afterKeyboardsHeld;
};
