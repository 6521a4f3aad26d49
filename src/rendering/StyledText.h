#pragma once

#include "rendering/TextStyle.h"

#include <QString>
#include <QStringView>

#include <vector>

struct StyledRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    TextStyle style;

    friend bool operator==(const StyledRun &, const StyledRun &) = default;
};

// Text with style runs: a plain value that compares by content and may be
// handed between threads. The runs cover the text without gaps, in order, and
// two neighbouring runs never carry the same style, so equal-looking texts
// compare equal however they were assembled.
class StyledText
{
public:
    StyledText() = default;
    StyledText(QStringView text, const TextStyle &style);

    const QString &text() const { return m_text; }
    const std::vector<StyledRun> &runs() const { return m_runs; }
    bool isEmpty() const { return m_text.isEmpty(); }

    void append(QStringView text, const TextStyle &style);
    void append(const StyledText &other);
    // Gives every run the foreground colour, keeping its other attributes.
    void setForeground(SystemColor color);

    friend bool operator==(const StyledText &, const StyledText &) = default;

private:
    QString m_text;
    std::vector<StyledRun> m_runs;
};
