#pragma once

#include <QLoggingCategory>

// "SnippetVersionStore": loading and saving of the version history.
Q_DECLARE_LOGGING_CATEGORY(lcSnippetVersionStore)

// "SnippetStore": what the library file cannot hold at the end of a run.
Q_DECLARE_LOGGING_CATEGORY(lcSnippetStore)
