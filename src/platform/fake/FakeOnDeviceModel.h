#pragma once

#include "platform/OnDeviceModel.h"

#include <QList>
#include <QObject>

// A scripted model for tests. It answers every generation with the scripted
// reply, at once or, while held, only when release() is called, so that a
// caller's time limit can expire first. It records what it was asked.
class FakeOnDeviceModel final : public QObject, public OnDeviceModel
{
    Q_OBJECT

public:
    struct Request
    {
        QString instructions;
        QString prompt;
    };

    explicit FakeOnDeviceModel(QObject *parent = nullptr);
    // Releases held generations so that no coroutine stays suspended.
    ~FakeOnDeviceModel() override;

    std::optional<QString> unavailabilityReason() const override { return m_unavailabilityReason; }
    QCoro::Task<Reply> respond(QString instructions, QString prompt) override;

    void setUnavailabilityReason(std::optional<QString> reason) { m_unavailabilityReason = std::move(reason); }
    void setReply(Reply reply) { m_reply = std::move(reply); }
    void setHeld(bool held) { m_held = held; }
    // Completes every generation waiting while held.
    void release() { emit released(); }

    const QList<Request> &requests() const { return m_requests; }
    int completedCount() const { return m_completedCount; }

signals:
    void released();

private:
    std::optional<QString> m_unavailabilityReason;
    Reply m_reply = QString();
    bool m_held = false;
    QList<Request> m_requests;
    int m_completedCount = 0;
};
