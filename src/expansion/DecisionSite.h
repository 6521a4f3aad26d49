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
};
