#include "jsrunner/ScriptEngine.h"

#include "jsrunner/JSRunnerService.h"

#include <jsc/jsc.h>

#include <stdlib.h>

namespace ScriptEngine {

JSContextGroupRef start(const ScriptEnvironment &environment)
{
    // Read by the engine's allocator when the first machine is made.
    setenv("GIGACAGE_ENABLED", "0", 1);
    jsc_options_set_boolean("useWasm", FALSE);
    const JSContextGroupRef group = JSContextGroupCreate();
    JSRunnerService::evaluate({QStringLiteral("0"), nlohmann::json::object(), QString()}, environment, group);
    return group;
}

} // namespace ScriptEngine
