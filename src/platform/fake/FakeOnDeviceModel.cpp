#include "platform/fake/FakeOnDeviceModel.h"

#include <qcoro/qcorosignal.h>

FakeOnDeviceModel::FakeOnDeviceModel(QObject *parent)
    : QObject(parent)
{ }

FakeOnDeviceModel::~FakeOnDeviceModel()
{
    release();
}

QCoro::Task<OnDeviceModel::Reply> FakeOnDeviceModel::respond(QString instructions, QString prompt)
{
    m_requests.append({std::move(instructions), std::move(prompt)});
    const Reply reply = m_reply;
    if (m_held)
        co_await qCoro(this, &FakeOnDeviceModel::released);
    ++m_completedCount;
    co_return reply;
}
