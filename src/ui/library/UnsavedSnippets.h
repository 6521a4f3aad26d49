#pragma once

#include "model/Snippet.h"

#include <QList>
#include <QString>

#include <functional>

class SnippetStore;
class QWidget;

// Snippets the library file does not hold. The store writes a snippet only
// while its abbreviation is valid (the file never holds an invalid one):
// until then a new snippet lives in memory alone, and one whose abbreviation
// was cleared is on disk as it was before. Quitting would lose either.
namespace UnsavedSnippets {

bool isUnsaved(const Snippet &snippet);
// The live ones, in the library's order.
QList<Snippet> in(const SnippetStore &store);
// What the editor says beside the abbreviation field.
QString notice();

// Quits at once while every live snippet is saved; otherwise asks first and
// quits only on "Discard". "Keep Editing" gets the first unsaved snippet.
void quitOrAsk(const SnippetStore &store, QWidget *parent, std::function<void()> quit,
    std::function<void(const Snippet &)> keepEditing);

} // namespace UnsavedSnippets
