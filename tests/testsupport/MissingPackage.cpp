#include "testsupport/MissingPackage.h"

#include <QString>

namespace MissingPackage {

bool mustFail()
{
    return qEnvironmentVariable("VERBATIX_TESTS_NEED_EVERY_PACKAGE") == QLatin1String("1");
}

::testing::TestPartResult::Type outcome()
{
    return mustFail() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

const char *heading()
{
    return mustFail() ? "A package scripts/install-deps installs is missing" : "";
}

} // namespace MissingPackage
