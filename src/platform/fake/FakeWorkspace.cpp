#include "platform/fake/FakeWorkspace.h"

#include <QTimer>

FakeWorkspace::FakeWorkspace(QObject *parent)
    : Workspace(parent)
{ }

void FakeWorkspace::activate(const RunningApplication &application)
{
    m_activations.append(application);
    if (refusesActivation)
        return;
    if (activationDelay.count() == 0) {
        setFrontmostApplication(application);
        return;
    }
    QTimer::singleShot(activationDelay, this, [this, application] { setFrontmostApplication(application); });
}
