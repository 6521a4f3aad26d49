#include "providers/JavaScriptError.h"

JavaScriptError::JavaScriptError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
{ }

JavaScriptError JavaScriptError::executionFailed(QString message)
{
    return JavaScriptError(Kind::ExecutionFailed, std::move(message));
}

JavaScriptError JavaScriptError::timeout()
{
    return JavaScriptError(Kind::Timeout);
}

JavaScriptError JavaScriptError::invalidScript()
{
    return JavaScriptError(Kind::InvalidScript);
}

JavaScriptError JavaScriptError::securityViolation()
{
    return JavaScriptError(Kind::SecurityViolation);
}

QString JavaScriptError::description() const
{
    switch (m_kind) {
    case Kind::ExecutionFailed:
        return QStringLiteral("JavaScript error: ") + m_message;
    case Kind::Timeout:
        return QStringLiteral("JavaScript execution timed out");
    case Kind::InvalidScript:
        return QStringLiteral("Invalid JavaScript code");
    case Kind::SecurityViolation:
        return QStringLiteral("Script attempted to access restricted functionality");
    }
    Q_UNREACHABLE();
}
