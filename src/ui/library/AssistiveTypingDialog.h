#pragma once

#include "platform/AccessibilityProvider.h"

#include <QDialog>

#include <optional>

class AccessibilityService;
class QVBoxLayout;

// Lists what expansion still lacks on this desktop, each with what it costs
// and how to mend it, and offers "Turn On" for the session's accessibility.
// The list follows every probe of the grant while the window is open.
class AssistiveTypingDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit AssistiveTypingDialog(AccessibilityService &service, QWidget *parent = nullptr);

private:
    void showRequirements();

    AccessibilityService &m_service;
    QVBoxLayout *m_rows = nullptr;
    std::optional<QList<AccessibilityProvider::Requirement>> m_shown;
};
