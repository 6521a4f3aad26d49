#pragma once

#include <gtest/gtest.h>

// A test that needs a package skips where it is missing, except where every
// package must be there: scripts/test installs them all first and sets
// VERBATIX_TESTS_NEED_EVERY_PACKAGE=1, so that a package the install step
// lost fails the run instead of passing it quietly as a skip.
namespace MissingPackage {

bool mustFail();
::testing::TestPartResult::Type outcome();
const char *heading();

} // namespace MissingPackage

// Ends the test as a skip, or as a failure where every package must be
// there; the reason, which names the package, is streamed after it:
//   SKIP_FOR_MISSING_PACKAGE() << "unrtf is not installed (…)";
// GTEST_SKIP() is built the same way, with its outcome fixed.
#define SKIP_FOR_MISSING_PACKAGE() return GTEST_MESSAGE_(MissingPackage::heading(), MissingPackage::outcome())
