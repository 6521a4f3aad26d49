#pragma once

#include <QLoggingCategory>

// "SnippetDecode": what the snippet reader changes while reading a record.
Q_DECLARE_LOGGING_CATEGORY(lcSnippetDecode)
