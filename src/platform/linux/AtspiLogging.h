#pragma once

#include <QLoggingCategory>

// "Accessibility": the AT-SPI back end's failures to reach the bus or its
// registry, and at debug level the searches of activated windows.
Q_DECLARE_LOGGING_CATEGORY(lcAccessibility)
