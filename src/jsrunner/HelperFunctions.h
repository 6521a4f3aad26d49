#pragma once

#include "jsrunner/ScriptEnvironment.h"

#include <JavaScriptCore/JavaScript.h>

#include <QString>

// The twelve functions every script finds as globals: getDate, getTime,
// formatDate, getClipboard, randomInt, uuid, uppercase, lowercase,
// capitalize, trim, join and getEnv. None of them fails: text parameters take
// the ToString text of whatever is passed (a missing argument is the text
// "undefined"), and odd input gives an empty text or undefined.
namespace HelperFunctions {

// What the functions of one context share; it must outlive the context's
// script and is found through the global object's private data.
struct State
{
    QString clipboardContents;
    const ScriptEnvironment *environment = nullptr;
};

// The global object must belong to a class, so that it can carry the state.
void install(JSContextRef context, State *state);

// A uniformly distributed integer from the smaller to the larger bound, both
// included, from the system random source.
qint64 randomInt(qint64 a, qint64 b);
// Every word with its first letter in title case ("ǆ" gives "ǅ") and its
// other letters in lower case. A word starts at a letter that follows
// anything but a letter or a case-ignorable character (an apostrophe, a
// combining mark): "hello-world 1st a_b don't" gives "Hello-World 1St A_B
// Don't".
QString capitalize(QStringView text);

} // namespace HelperFunctions
