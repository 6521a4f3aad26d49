#pragma once

#include "platform/LoginItem.h"

#include <QList>

// A login item in memory that records every change asked of it; while
// `failure` is set every change fails with it and changes nothing.
class FakeLoginItem final : public LoginItem
{
public:
    bool isEnabled() const override { return enabled; }
    std::optional<QString> setEnabled(bool value) override
    {
        requested << value;
        if (failure)
            return failure;
        enabled = value;
        return std::nullopt;
    }

    bool enabled = false;
    std::optional<QString> failure;
    QList<bool> requested;
};
