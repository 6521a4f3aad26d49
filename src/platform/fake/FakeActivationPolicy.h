#pragma once

#include "platform/ActivationPolicy.h"

#include <QStringList>

// Records every change of the policy and every activation, one line each
// ("regular", "accessory", "activate").
class FakeActivationPolicy final : public ActivationPolicy
{
public:
    Policy policy() const override { return current; }
    void setPolicy(Policy policy) override
    {
        current = policy;
        calls << (policy == Policy::Regular ? QStringLiteral("regular") : QStringLiteral("accessory"));
    }
    void activateIgnoringOtherApps() override { calls << QStringLiteral("activate"); }

    Policy current = Policy::Accessory;
    QStringList calls;
};
