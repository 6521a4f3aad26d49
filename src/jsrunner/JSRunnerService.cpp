#include "jsrunner/JSRunnerService.h"

#include "jsrunner/ContextValues.h"
#include "jsrunner/DateGlobals.h"
#include "jsrunner/HelperFunctions.h"
#include "jsrunner/JSText.h"
#include "jsrunner/OutOfMemoryReply.h"

#include <chrono>
#include <memory>

namespace JSRunnerService {

namespace {

const QString noContextText = QStringLiteral("Failed to create JavaScript context");
const QString textlessExceptionText = QStringLiteral("Uncaught exception");

// A class of its own lets the global object carry the helper functions' state.
JSClassRef globalClass()
{
    static const JSClassRef definedClass = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "Global";
        return JSClassCreate(&definition);
    }();
    return definedClass;
}

struct ContextRelease
{
    void operator()(JSGlobalContextRef context) const { JSGlobalContextRelease(context); }
};

// What the engine raises when a string, array or buffer cannot grow; the
// script then gets the same sentence as one that exhausts the memory ceiling.
const QString engineOutOfMemoryText = QStringLiteral("RangeError: Out of memory");

QString exceptionText(JSContextRef context, JSValueRef exception)
{
    if (!exception)
        return textlessExceptionText;
    const QString text = JSText::valueText(context, exception).value_or(textlessExceptionText);
    return text == engineOutOfMemoryText ? OutOfMemoryReply::sentence() : text;
}

} // namespace

ScriptReply evaluate(const ScriptRequest &request, const ScriptEnvironment &environment, JSContextGroupRef group)
{
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedSeconds
        = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    // Declared first so that it outlives the context that points to it.
    HelperFunctions::State helperState {request.clipboardContents, &environment};
    const std::unique_ptr<OpaqueJSContext, ContextRelease> context(JSGlobalContextCreateInGroup(group, globalClass()));
    if (!context)
        return {QString(), elapsedSeconds(), noContextText};

    HelperFunctions::install(context.get(), &helperState);
    ContextValues::install(context.get(), request.context);
    DateGlobals::install(context.get(), environment);

    JSValueRef exception = nullptr;
    const JSValueRef value
        = JSEvaluateScript(context.get(), JSText::String(request.script).get(), nullptr, nullptr, 1, &exception);
    const double executionTime = elapsedSeconds();

    if (exception)
        return {QString(), executionTime, exceptionText(context.get(), exception)};
    if (!value)
        return {QString(), executionTime};
    JSValueRef conversionException = nullptr;
    const auto text = JSText::valueText(context.get(), value, &conversionException);
    if (!text)
        return {QString(), executionTime, exceptionText(context.get(), conversionException)};
    return {*text, executionTime};
}

} // namespace JSRunnerService
