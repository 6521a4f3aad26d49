#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

// The language model that runs on this machine without a server.
//
// Every call works on the main thread. A generation starts a fresh session
// with the given instructions (no conversation is kept between calls) and
// asks it once to respond to the prompt with default options.
class OnDeviceModel
{
public:
    // A generation that the model refused or could not finish; the
    // description is a sentence the user can read.
    struct Failure
    {
        QString description;
    };
    using Reply = std::variant<QString, Failure>;

    virtual ~OnDeviceModel() = default;

    // No value when the model can answer now; otherwise a short reason why
    // not ("device not eligible", "model not ready").
    virtual std::optional<QString> unavailabilityReason() const = 0;

    // Completes with the generated text, untrimmed, or with a failure. A
    // generation may run for a long time and may not be interruptible: a
    // caller with a time limit stops waiting and drops the late reply, which
    // is why the model must stay alive until every generation has completed.
    virtual QCoro::Task<Reply> respond(QString instructions, QString prompt) = 0;
};
