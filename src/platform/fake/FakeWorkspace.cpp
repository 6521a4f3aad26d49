#include "platform/fake/FakeWorkspace.h"

FakeWorkspace::FakeWorkspace(QObject *parent)
    : Workspace(parent)
{ }

void FakeWorkspace::activate(const RunningApplication &application)
{
    m_activations.append(application);
    setFrontmostApplication(application);
}
