#pragma once

// Marks a function that runs for every key the user types. The compiler
// puts such functions in a section of their own (.text.hot), which the
// linker gathers in one place: a key mostly comes after the process has
// slept long enough for its caches and address translations to go cold,
// and it then costs in proportion to the pages it touches, one for each
// file of the key's path when its functions stay among their neighbours.
#define VERBATIX_KEY_PATH [[gnu::hot]]
