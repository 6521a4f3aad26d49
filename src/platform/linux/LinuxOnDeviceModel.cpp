#include "platform/linux/LinuxOnDeviceModel.h"

namespace {

QString noSystemModel()
{
    return QStringLiteral("no on-device model on this system");
}

} // namespace

std::optional<QString> LinuxOnDeviceModel::unavailabilityReason() const
{
    return noSystemModel();
}

QCoro::Task<OnDeviceModel::Reply> LinuxOnDeviceModel::respond(QString, QString)
{
    co_return Failure {noSystemModel()};
}
