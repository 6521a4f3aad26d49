#pragma once

#include "app/ApplicationServices.h"
#include "expansion/AccessibilityService.h"
#include "expansion/ExpansionEngine.h"
#include "platform/AccessibilityProvider.h"
#include "storage/SnippetStore.h"
#include "testsupport/TestTimeScale.h"

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

// Starts expansion once the test desktop has granted accessibility and the
// library is loaded, so that the keyboard is watched from the first key a
// test types. The desktop enables its accessibility bus on request.
inline void startExpansion(ApplicationServices &services, AccessibilityProvider &provider)
{
    AccessibilityService &accessibility = services.accessibility();
    QObject::connect(
        &provider, &AccessibilityProvider::trustMayHaveChanged, &accessibility, &AccessibilityService::refreshTrust);
    provider.requestTrust();
    if (!accessibility.isAccessibilityEnabled()) {
        QEventLoop granted;
        QObject::connect(
            &accessibility, &AccessibilityService::isAccessibilityEnabledChanged, &granted, &QEventLoop::quit);
        QTimer::singleShot(scaledCeiling(std::chrono::seconds(20)), &granted, &QEventLoop::quit);
        granted.exec();
    }
    QCoro::waitFor(services.snippetStore().hydrationTask());
    services.engine().start();
}
