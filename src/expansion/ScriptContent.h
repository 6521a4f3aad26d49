#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class JavaScriptRunner;

namespace ScriptContent {

// A script snippet's program run as the text to insert: its output, or
// "[JS Error: …]". A program with a return statement runs as the body of a
// function, so that the statement returns the output.
QCoro::Task<QString> run(JavaScriptRunner &runner, QString program);

} // namespace ScriptContent
