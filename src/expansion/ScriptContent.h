#pragma once

#include "providers/JavaScriptResult.h"

#include <QString>

#include <QCoro/QCoroTask>

class JavaScriptRunner;

namespace ScriptContent {

// The program the runner gets for a script snippet: a program with a return
// statement runs as the body of a function, so that the statement returns
// the output. Expansion and the editor's preview both run this text.
QString runnableProgram(QString script);

// A script snippet's program run as the text to insert: its output, or
// "[JS Error: …]".
QCoro::Task<QString> run(JavaScriptRunner &runner, QString script);

// The text shown for a finished run: the output, or "[JS Error: …]".
QString outputText(const JavaScriptResult &result);

} // namespace ScriptContent
