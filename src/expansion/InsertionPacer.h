#pragma once

#include <chrono>
#include <optional>

// The pauses of an insertion, and its clock. Tests give a pacer that only
// records the pauses.
class InsertionPacer
{
public:
    virtual ~InsertionPacer();

    // A run begins: the clock starts at zero.
    virtual void start() = 0;
    virtual void pause(std::chrono::milliseconds duration) = 0;
    // Time since start().
    virtual std::chrono::milliseconds elapsed() const = 0;
    // The moment the clock reads `elapsed`, for a wait on another thread
    // that ends then; none where the clock's time passes by its pauses alone.
    virtual std::optional<std::chrono::steady_clock::time_point> momentOf(std::chrono::milliseconds elapsed) const = 0;
};

// Sleeps to absolute deadlines: each pause ends its duration after the end of
// the previous one, so the time that the work between pauses takes is not
// added on top. After work that overran the next deadline the pause ends at
// once, and the deadlines go on from then.
class SteadyInsertionPacer final : public InsertionPacer
{
public:
    void start() override;
    void pause(std::chrono::milliseconds duration) override;
    std::chrono::milliseconds elapsed() const override;
    std::optional<std::chrono::steady_clock::time_point> momentOf(std::chrono::milliseconds elapsed) const override;

private:
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_deadline;
};
