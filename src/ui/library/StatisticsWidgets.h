#pragma once

#include "ui/library/Theme.h"

#include <QDateTime>
#include <QFrame>

struct Snippet;
class QLabel;

// The parts the statistics dialog is made of. The sections, cards, ring and
// usage rows stay while the dialog is open and take new figures in place;
// the short lists of snippets are made afresh whenever the figures change.

// A rounded box that holds one section, filled from the current palette.
class StatisticsSection final : public QFrame
{
public:
    enum class Fill {
        Quaternary,
        // The warning colour, faintly.
        Warning,
    };

    StatisticsSection(const QString &name, Fill fill, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Fill m_fill;
};

// One headline figure over its title, under a coloured bar.
class StatCard final : public QFrame
{
public:
    StatCard(const QString &title, const QString &icon, const Theme::DynamicColor &color, qreal colorOpacity = 1.0,
        QWidget *parent = nullptr);

    void setValue(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor barColor() const;

    QString m_title;
    QLabel *m_value;
    const Theme::DynamicColor &m_color;
    qreal m_colorOpacity;
};

// The share of snippets ever used as a ring, filled clockwise from the top.
class UsageRing final : public QWidget
{
public:
    explicit UsageRing(QWidget *parent = nullptr);

    void setUsage(qint64 used, qint64 total);
    QSize sizeHint() const override { return {80, 80}; }
    int percent() const { return m_percent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_percentLabel;
    qint64 m_used = 0;
    qint64 m_total = 0;
    int m_percent = 0;
};

// A coloured dot, a label and its count.
class UsageRow final : public QWidget
{
public:
    UsageRow(const QString &label, const QColor &color, QWidget *parent = nullptr);

    void setCount(qint64 count);

private:
    QString m_label;
    QLabel *m_count;
};

namespace StatisticsRows {

// The width of a most-used bar: the snippet's share of the top count, of 60 px.
qreal barWidth(qint64 useCount, qint64 maxUseCount);

// Rank, title over abbreviation, a bar and the use count.
QWidget *snippetStatRow(int rank, const Snippet &snippet, qint64 maxUseCount);
// What that row shows, in one line: its accessible name. The rows of a list
// look alike when these do.
QString snippetStatRowName(int rank, const Snippet &snippet);

// How long ago the snippet was last used, or "Never".
QString lastUsedText(const Snippet &snippet, const QDateTime &now);
// Title over abbreviation and `lastUsed`.
QWidget *recentSnippetRow(const Snippet &snippet, const QString &lastUsed);
// What that row shows, in one line: its accessible name.
QString recentSnippetRowName(const Snippet &snippet, const QString &lastUsed);

// A column of rows separated by lines, none after the last.
QWidget *rowList(const QList<QWidget *> &rows);

// A centred symbol over a message, for a list with nothing to show.
QWidget *emptyState(const QString &icon, const QString &message);

} // namespace StatisticsRows
