#include "platform/Workspace.h"

Workspace::Workspace(QObject *parent)
    : QObject(parent)
{
}

Workspace::~Workspace() = default;

void Workspace::setFrontmostApplication(std::optional<RunningApplication> application)
{
    if (application == m_frontmost)
        return;
    m_frontmost = std::move(application);
    emit frontmostApplicationChanged();
}
