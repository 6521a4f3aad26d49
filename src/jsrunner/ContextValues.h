#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <nlohmann/json.hpp>

// Makes the request's context entries globals of the script's context.
namespace ContextValues {

// Strings, numbers, booleans, null and arrays become their JavaScript kind,
// map wrappers plain objects and date wrappers Date objects, at any depth.
// The values must have passed the request check.
JSValueRef toJSValue(JSContextRef context, const nlohmann::json &value);

// One global per entry, named by its key.
void install(JSContextRef context, const nlohmann::json &entries);

} // namespace ContextValues
