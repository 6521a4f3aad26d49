#pragma once

#include "platform/Workspace.h"

// A workspace whose frontmost application the test sets.
class FakeWorkspace final : public Workspace
{
    Q_OBJECT

public:
    explicit FakeWorkspace(QObject *parent = nullptr);

    void activate(std::optional<RunningApplication> application) { setFrontmostApplication(std::move(application)); }
};
