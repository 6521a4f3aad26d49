#pragma once

#include <QString>

// Why a script gave no output. Each error carries the sentence the user sees
// (description()); two errors are equal when kind and message are.
class JavaScriptError final
{
public:
    enum class Kind {
        ExecutionFailed,
        Timeout,
        InvalidScript,
        SecurityViolation,
    };

    // The script threw, or the service could not run it; message says which.
    static JavaScriptError executionFailed(QString message);
    static JavaScriptError timeout();
    static JavaScriptError invalidScript();
    static JavaScriptError securityViolation();

    Kind kind() const { return m_kind; }
    // Only ExecutionFailed has one.
    const QString &message() const { return m_message; }
    QString description() const;

    bool operator==(const JavaScriptError &other) const = default;

private:
    explicit JavaScriptError(Kind kind, QString message = {});

    Kind m_kind;
    QString m_message;
};
