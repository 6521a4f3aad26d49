#include "providers/JavaScriptRunner.h"

#include "providers/JavaScriptRun.h"

#include <QCoro/QCoroFuture>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

QPointer<JavaScriptRunner> sharedRunner;

} // namespace

JavaScriptRunner::JavaScriptRunner(ScriptServiceConnector connector, ClipboardText clipboardText,
    std::chrono::milliseconds maxExecutionTime, JavaScriptRunSlots &runSlots, QObject *parent)
    : QObject(parent)
    , m_connector(std::move(connector))
    , m_clipboardText(std::move(clipboardText))
    , m_maxExecutionTime(maxExecutionTime)
    , m_runSlots(runSlots)
{ }

JavaScriptRunner::~JavaScriptRunner() = default;

JavaScriptRunner &JavaScriptRunner::shared()
{
    Q_ASSERT_X(sharedRunner, "JavaScriptRunner::shared", "the application has not wired the runner");
    return *sharedRunner;
}

void JavaScriptRunner::setShared(JavaScriptRunner *runner)
{
    sharedRunner = runner;
}

QCoro::Task<JavaScriptResult> JavaScriptRunner::execute(QString script, QVariantMap context)
{
    QString clipboard = co_await m_clipboardText();
    ScriptServiceRequest request {std::move(script), std::move(context), std::move(clipboard)};
    auto run = std::make_unique<JavaScriptRun>(std::move(request), m_connector, m_runSlots, m_maxExecutionTime);
    run->start();
    co_await qCoro(run.get(), &JavaScriptRun::finished);
    co_return run->result();
}
