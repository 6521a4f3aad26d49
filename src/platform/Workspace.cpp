#include "platform/Workspace.h"

#include "base/OwnProcess.h"

#include <QScopedValueRollback>

Workspace::Workspace(QObject *parent)
    : QObject(parent)
{ }

Workspace::~Workspace() = default;

namespace {

bool isSameApplication(const std::optional<RunningApplication> &left, const std::optional<RunningApplication> &right)
{
    if (!left || !right)
        return !left && !right;
    return left->bundleId == right->bundleId && left->name == right->name && left->processId == right->processId;
}

} // namespace

void Workspace::setFrontmostApplication(std::optional<RunningApplication> application)
{
    const bool applicationChanged = !isSameApplication(application, m_frontmost);
    m_frontmost = std::move(application);
    m_isOwnApplicationFrontmost = m_frontmost && m_frontmost->processId == ownProcessId();
    if (applicationChanged)
        emit frontmostApplicationChanged();
}

void Workspace::setKeyboardGrabbed(bool isGrabbed)
{
    if (isGrabbed && !m_isKeyboardGrabbed && m_catchUpOnKeys && !m_isCatchingUpOnKeys) {
        const QScopedValueRollback catchingUp(m_isCatchingUpOnKeys, true);
        m_catchUpOnKeys();
    }
    m_isKeyboardGrabbed = isGrabbed;
}
