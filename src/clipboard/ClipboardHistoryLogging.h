#pragma once

#include <QLoggingCategory>

// "ClipboardHistoryService": failed saves, loads and refused copies of the
// clipboard history. Never the copied text.
Q_DECLARE_LOGGING_CATEGORY(lcClipboardHistory)
