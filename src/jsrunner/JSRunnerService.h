#pragma once

#include "jsrunner/ScriptEnvironment.h"
#include "jsrunner/ScriptMessages.h"

#include <JavaScriptCore/JavaScript.h>

// Evaluates one request in a fresh JavaScript context and answers it exactly
// once. Nothing survives from one call to the next: the context, the helper
// functions' state and everything the script defined go with the reply.
namespace JSRunnerService {

// The context is prepared in this order, so a later name wins: helper
// functions, then the request's context entries, then the date globals.
//
// The reply's execution time covers context creation, preparation and
// evaluation. An uncaught exception (a syntax error included) gives an empty
// result and the exception's text as error — "Uncaught exception" when the
// thrown value has no text. A result whose text conversion throws is reported
// the same way.
//
// The context joins `group`, the engine's virtual machine, or a machine of
// its own when there is none.
ScriptReply evaluate(
    const ScriptRequest &request, const ScriptEnvironment &environment, JSContextGroupRef group = nullptr);

} // namespace JSRunnerService
