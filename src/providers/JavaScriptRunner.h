#pragma once

#include "platform/ScriptServiceConnection.h"
#include "providers/JavaScriptResult.h"
#include "providers/JavaScriptRunSlots.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// Runs scripts in the separate script service, never inside the application:
// JavaScript snippets, script macros and the editor's preview all come here.
//
// The runner owns the limits: at most 4 scripts in flight in the whole
// application (further ones wait for a free slot), a time limit per script
// counted from the hand-over and covering that wait, and one fresh connection
// per script, ended as soon as the script is. Every call returns exactly one
// result whatever goes wrong; failures are results, never exceptions, and
// nothing is logged (scripts and their output are the user's text).
//
// Lives on the main thread; execute() is started there and suspends without
// ever blocking it. The runner must outlive the calls it has started.
class JavaScriptRunner final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultMaxExecutionTime {5000};

    // The plain text on the clipboard now, read off the main thread, or
    // empty when there is none.
    using ClipboardText = std::function<QFuture<QString>()>;

    JavaScriptRunner(ScriptServiceConnector connector, ClipboardText clipboardText,
        std::chrono::milliseconds maxExecutionTime = defaultMaxExecutionTime,
        JavaScriptRunSlots &runSlots = JavaScriptRunSlots::processWide(), QObject *parent = nullptr);
    ~JavaScriptRunner() override;

    // The instance the application wires at start.
    static JavaScriptRunner &shared();
    static void setShared(JavaScriptRunner *runner);

    // Runs the script with the context values as globals. The script reads
    // the clipboard text of this moment through getClipboard(), not any text
    // the caller captured earlier. Only texts, numbers, booleans, lists, maps,
    // dates and null can cross as context values; anything else fails the
    // run.
    QCoro::Task<JavaScriptResult> execute(QString script, QVariantMap context = {});

    std::chrono::milliseconds maxExecutionTime() const { return m_maxExecutionTime; }

private:
    ScriptServiceConnector m_connector;
    ClipboardText m_clipboardText;
    std::chrono::milliseconds m_maxExecutionTime;
    JavaScriptRunSlots &m_runSlots;
};
