#pragma once

#include <QLoggingCategory>

// "AppDelegateLifecycle": start-up, termination and relaunch.
Q_DECLARE_LOGGING_CATEGORY(lcLifecycle)
