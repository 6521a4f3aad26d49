#include "platform/fake/FakeWorkspace.h"

FakeWorkspace::FakeWorkspace(QObject *parent)
    : Workspace(parent)
{
}
