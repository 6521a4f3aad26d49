#pragma once

#include "model/Snippet.h"
#include "model/SnippetVersion.h"

#include <QScrollArea>

// The version history's detail pane for one version: when it was saved and
// what it changed, its label, abbreviation and content, and, when its content
// differs, the current content above it.
class VersionDetail final : public QScrollArea
{
    Q_OBJECT

public:
    VersionDetail(const SnippetVersion &version, const Snippet &current, QWidget *parent = nullptr);
};
