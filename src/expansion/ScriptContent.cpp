#include "expansion/ScriptContent.h"

#include "base/IcuRegex.h"
#include "base/IcuString.h"
#include "providers/JavaScriptRunner.h"

QString ScriptContent::runnableProgram(QString script)
{
    // Line breaks around the program keep a trailing line comment from
    // swallowing the closing brace.
    static const std::unique_ptr<const icu::RegexPattern> returnStatement
        = IcuRegex::compile(QStringLiteral("\\breturn\\b"));
    if (IcuRegex::containsMatch(*returnStatement, icuAlias(script)))
        return QStringLiteral("(function() {\n") + script + QStringLiteral("\n})()");
    return script;
}

QString ScriptContent::outputText(const JavaScriptResult &result)
{
    if (result.error)
        return QStringLiteral("[JS Error: ") + result.error->description() + QLatin1Char(']');
    return result.output;
}

QCoro::Task<QString> ScriptContent::run(JavaScriptRunner &runner, QString script)
{
    QString program = runnableProgram(std::move(script));
    const JavaScriptResult result = co_await runner.execute(std::move(program));
    co_return outputText(result);
}
