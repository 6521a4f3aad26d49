#pragma once

#include "ui/library/Theme.h"

#include <QDateTime>
#include <QFrame>

struct Snippet;
class QLabel;

// The parts the statistics dialog is made of. Each is a plain widget built
// from its values; the dialog makes them afresh whenever the figures change.

// One headline figure over its title, under a coloured bar.
class StatCard final : public QFrame
{
public:
    StatCard(const QString &title, const QString &value, const QString &icon, const Theme::DynamicColor &color,
        qreal colorOpacity = 1.0, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor barColor() const;

    const Theme::DynamicColor &m_color;
    qreal m_colorOpacity;
};

// The share of snippets ever used as a ring, filled clockwise from the top.
class UsageRing final : public QWidget
{
public:
    UsageRing(qint64 used, qint64 total, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {80, 80}; }
    int percent() const { return m_percent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_used;
    qint64 m_total;
    int m_percent;
};

namespace StatisticsRows {

// A coloured dot, a label and its count.
QWidget *usageRow(const QString &label, qint64 count, const QColor &color);

// The width of a most-used bar: the snippet's share of the top count, of 60 px.
qreal barWidth(qint64 useCount, qint64 maxUseCount);

// Rank, title over abbreviation, a bar and the use count.
QWidget *snippetStatRow(int rank, const Snippet &snippet, qint64 maxUseCount);

// Title over abbreviation and how long ago the snippet was last used.
QWidget *recentSnippetRow(const Snippet &snippet, const QDateTime &now);

// A column of rows separated by lines, none after the last.
QWidget *rowList(const QList<QWidget *> &rows);

// A centred symbol over a message, for a list with nothing to show.
QWidget *emptyState(const QString &icon, const QString &message);

} // namespace StatisticsRows
