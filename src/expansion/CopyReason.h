#pragma once

// Why a snippet went to the clipboard instead of being typed; the notice
// that says it was copied gives the reason in one short line.
enum class CopyReason {
    // The user asked for a copy.
    chosen,
    // The keyboard left the window the snippet was meant for.
    windowChanged,
    // Another program holds the keyboard (a password prompt, a menu).
    keyboardTaken,
    // Keys typed meanwhile did more than add text: where they went is unknown.
    keysUnaccounted,
    // The application never asked for what was pasted: it stays on the
    // clipboard.
    pasteNotTaken,
    // The application was still taking a paste at the late limit: what
    // follows it was not typed.
    pasteUnfinished,
    // A fill-in panel waits for the user: nothing else is typed meanwhile.
    fillInWaits,
    // The program was too busy to start typing in time: what the user typed
    // meanwhile cannot be accounted for.
    mainThreadBusy,
};
