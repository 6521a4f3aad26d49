#pragma once

#include "platform/LoginItem.h"

#include <QList>

// A login item in memory that records every change asked of it.
class FakeLoginItem final : public LoginItem
{
public:
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override
    {
        requested << value;
        enabled = value;
    }

    bool enabled = false;
    QList<bool> requested;
};
