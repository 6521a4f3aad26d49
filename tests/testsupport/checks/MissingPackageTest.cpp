#include "testsupport/MissingPackage.h"

#include <QByteArray>
#include <QScopeGuard>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr const char *variable = "VERBATIX_TESTS_NEED_EVERY_PACKAGE";

struct MissingPackageCase
{
    const char *name;
    // None: unset.
    std::optional<QByteArray> value;
    ::testing::TestPartResult::Type outcome;
};

class MissingPackageTest : public ::testing::TestWithParam<MissingPackageCase>
{ };

void needsUnrtf()
{
    SKIP_FOR_MISSING_PACKAGE() << "unrtf is not installed";
}

// The variable scripts/test sets turns the skip into a failure; elsewhere a
// missing package only skips.
TEST_P(MissingPackageTest, SkipsOrFailsByTheVariableScriptsTestSets)
{
    const std::optional<QByteArray> before
        = qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt;
    const auto restore = qScopeGuard([&] { before ? qputenv(variable, *before) : qunsetenv(variable); });
    GetParam().value ? qputenv(variable, *GetParam().value) : qunsetenv(variable);

    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        needsUnrtf();
    }
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.GetTestPartResult(0).type(), GetParam().outcome);
    EXPECT_THAT(results.GetTestPartResult(0).message(), ::testing::HasSubstr("unrtf is not installed"));
}

INSTANTIATE_TEST_SUITE_P(Variables, MissingPackageTest,
    ::testing::Values(MissingPackageCase {"unset", std::nullopt, ::testing::TestPartResult::kSkip},
        MissingPackageCase {"one", QByteArray("1"), ::testing::TestPartResult::kFatalFailure},
        MissingPackageCase {"zero", QByteArray("0"), ::testing::TestPartResult::kSkip}),
    [](const ::testing::TestParamInfo<MissingPackageCase> &info) { return std::string(info.param.name); });

} // namespace
