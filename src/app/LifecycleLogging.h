#pragma once

#include <QLoggingCategory>

// "AppDelegateLifecycle": start-up, termination and relaunch. An observable
// name, kept for the log filters and rules written for it.
Q_DECLARE_LOGGING_CATEGORY(lcLifecycle)
