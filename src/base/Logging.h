#pragma once

#include <QLoggingCategory>

// Every component logs to its own category "com.verbatix.Verbatix.<Category>";
// docs/logging.md lists them. Declare in a header with
// Q_DECLARE_LOGGING_CATEGORY(lcName) and define once with:
//   VERBATIX_LOGGING_CATEGORY(lcName, "Category")
// Debug lines stay quiet unless QT_LOGGING_RULES turns them on: some come
// with every expansion and would fill the session's log.
#define VERBATIX_LOGGING_CATEGORY(name, category) Q_LOGGING_CATEGORY(name, "com.verbatix.Verbatix." category, QtInfoMsg)
