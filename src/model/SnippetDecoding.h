#pragma once

#include "base/Json.h"
#include "model/Snippet.h"

#include <QDateTime>

// What a lenient key's present value that does not read becomes: its
// default (records written elsewhere), or a decoding error (the library's own
// file, whose records are written back: a default there would replace the
// value on disk).
enum class UnreadableValue { Default, Refuse };

// snippetFromJson with the choice for lenient keys' unreadable values; the
// two-argument form takes the default.
Snippet snippetFromJson(const Json &json, const QDateTime &now, UnreadableValue unreadable);
