#pragma once

#include "app/URLSchemeHandler.h"

#include <QDBusConnection>
#include <QList>
#include <QUrl>

#include <memory>

class ApplicationServices;

// How other programs reach the running application, over its services:
// verbatix: links and the actions on the session bus. Main thread.
class ExternalAccess final
{
public:
    ExternalAccess(ApplicationServices &services, URLSchemeHandler::Windows windows, QDBusConnection bus);
    ~ExternalAccess();

    // Offers the actions on the bus; false when the bus or the name is not to be had.
    bool startBusActions();
    // Handles each link in a task of its own, in the order given.
    void openLinks(const QList<QUrl> &urls);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
