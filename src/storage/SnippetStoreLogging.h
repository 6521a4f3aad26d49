#pragma once

#include <QLoggingCategory>

// "SnippetVersionStore": loading and saving of the version history.
Q_DECLARE_LOGGING_CATEGORY(lcSnippetVersionStore)
