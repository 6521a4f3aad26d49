#include "platform/fake/FakeScriptService.h"

#include <QPointer>

#include <algorithm>

class FakeScriptServiceConnection;

struct FakeScriptService::State
{
    Handler handler;
    QList<ScriptServiceRequest> requests;
    // Parallel to requests; null once a connection is gone.
    QList<QPointer<FakeScriptServiceConnection>> connections;
    int open = 0;
    int mostOpen = 0;
    int created = 0;
};

class FakeScriptServiceConnection final : public ScriptServiceConnection
{
public:
    explicit FakeScriptServiceConnection(std::shared_ptr<FakeScriptService::State> state)
        : m_state(std::move(state))
    { }

    void settle(const FakeScriptService::Outcome &outcome)
    {
        if (const auto *reply = std::get_if<ScriptServiceReply>(&outcome))
            deliverReply(*reply);
        else if (const auto *failure = std::get_if<ScriptServiceFailure>(&outcome))
            deliverFailure(*failure);
    }

protected:
    void start(const ScriptServiceRequest &request) override
    {
        m_state->requests.append(request);
        m_state->connections.append(this);
        ++m_state->open;
        m_state->mostOpen = std::max(m_state->mostOpen, m_state->open);
        settle(m_state->handler(request));
    }

    void stop() override { --m_state->open; }

private:
    std::shared_ptr<FakeScriptService::State> m_state;
};

FakeScriptService::FakeScriptService(Handler handler)
    : m_state(std::make_shared<State>())
{
    setHandler(std::move(handler));
}

FakeScriptService::~FakeScriptService() = default;

void FakeScriptService::setHandler(Handler handler)
{
    if (!handler)
        handler = [](const ScriptServiceRequest &request) -> Outcome { return ScriptServiceReply {request.script}; };
    m_state->handler = std::move(handler);
}

ScriptServiceConnector FakeScriptService::connector() const
{
    return [state = m_state]() -> std::unique_ptr<ScriptServiceConnection> {
        ++state->created;
        return std::make_unique<FakeScriptServiceConnection>(state);
    };
}

QList<ScriptServiceRequest> FakeScriptService::requests() const
{
    return m_state->requests;
}

int FakeScriptService::openConnections() const
{
    return m_state->open;
}

int FakeScriptService::mostOpenConnections() const
{
    return m_state->mostOpen;
}

int FakeScriptService::createdConnections() const
{
    return m_state->created;
}

void FakeScriptService::answer(int requestIndex, const Outcome &outcome)
{
    if (auto connection = m_state->connections.value(requestIndex))
        connection->settle(outcome);
}
