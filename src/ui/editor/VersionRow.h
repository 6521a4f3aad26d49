#pragma once

#include "model/Snippet.h"
#include "model/SnippetVersion.h"

#include <QDateTime>
#include <QWidget>

// One version in the history's list: how long ago it was saved, a mark when
// its content differs from the current one, what it changed, and the start
// of its content.
class VersionRow final : public QWidget
{
    Q_OBJECT

public:
    // `now`: the moment the age is told from.
    VersionRow(
        const SnippetVersion &version, const Snippet &currentSnippet, const QDateTime &now, QWidget *parent = nullptr);
};
