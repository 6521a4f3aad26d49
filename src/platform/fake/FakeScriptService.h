#pragma once

#include "platform/ScriptServiceConnection.h"

#include <QList>

#include <functional>
#include <memory>
#include <variant>

// An in-process stand-in for the script service, for tests of the layers
// above. A handler decides each request's outcome: a reply, a failure, or no
// answer — the run then hangs until its connection is invalidated or the test
// answers it later. The service records every request and tracks how many
// connections are open at once.
class FakeScriptService final
{
public:
    struct NoAnswer
    { };
    using Outcome = std::variant<ScriptServiceReply, ScriptServiceFailure, NoAnswer>;
    using Handler = std::function<Outcome(const ScriptServiceRequest &)>;

    // Without a handler every script is answered with itself as the result.
    explicit FakeScriptService(Handler handler = {});
    ~FakeScriptService();

    void setHandler(Handler handler);
    // Opens connections that answer through this service; they may outlive it.
    ScriptServiceConnector connector() const;

    // Every request started so far, in order.
    QList<ScriptServiceRequest> requests() const;
    // Connections started and not yet invalidated.
    int openConnections() const;
    int mostOpenConnections() const;
    // Connections created, whether or not they ever started.
    int createdConnections() const;
    // Answers a request that got NoAnswer; nothing happens when its
    // connection has already ended.
    void answer(int requestIndex, const Outcome &outcome);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
