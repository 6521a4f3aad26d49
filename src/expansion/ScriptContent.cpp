#include "expansion/ScriptContent.h"

#include "base/IcuRegex.h"
#include "base/IcuString.h"
#include "providers/JavaScriptRunner.h"

QCoro::Task<QString> ScriptContent::run(JavaScriptRunner &runner, QString program)
{
    // Line breaks around the program keep a trailing line comment from
    // swallowing the closing brace.
    static const std::unique_ptr<const icu::RegexPattern> returnStatement
        = IcuRegex::compile(QStringLiteral("\\breturn\\b"));
    if (IcuRegex::containsMatch(*returnStatement, icuAlias(program)))
        program = QStringLiteral("(function() {\n") + program + QStringLiteral("\n})()");
    const JavaScriptResult result = co_await runner.execute(std::move(program));
    if (result.error)
        co_return QStringLiteral("[JS Error: ") + result.error->description() + QLatin1Char(']');
    co_return result.output;
}
