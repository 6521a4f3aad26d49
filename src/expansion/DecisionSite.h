#pragma once

#include <QtGlobal>

#include <chrono>

// Where and when a decision's abbreviation was typed: its insertion
// types only into that window, and checks the keys typed since.
struct DecisionSite
{
    // 0 when no window was frontmost.
    quint64 window = 0;
    std::chrono::milliseconds at {};
    // While a fill-in panel waited, a key did more than add text in the
    // window, or a click brought the user back to it: where its caret
    // stands is unknown.
    bool caretMayHaveMoved = false;
};
