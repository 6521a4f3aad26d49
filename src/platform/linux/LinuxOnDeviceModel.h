#pragma once

#include "platform/OnDeviceModel.h"

// Linux desktops offer no system language model, so this one is always
// unavailable and callers fall back to the local model server.
class LinuxOnDeviceModel final : public OnDeviceModel
{
public:
    std::optional<QString> unavailabilityReason() const override;
    QCoro::Task<Reply> respond(QString instructions, QString prompt) override;
};
