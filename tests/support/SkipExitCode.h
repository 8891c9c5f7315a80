#pragma once

// How a test run that CTest starts as one test (under xvfb-run, say) tells it that a case could
// not run here: gtest reports a skipped case as passed, and CTest would count the whole run as
// passed with it. Such runs are registered with SKIP_RETURN_CODE testrun::kSkipped.

#include <gtest/gtest.h>

namespace testrun
{
inline constexpr int kSkipped = 77;

/** RUN_ALL_TESTS()'s result, or kSkipped when nothing failed but some case skipped itself. */
inline int exitCode (int result)
{
    const auto& unit = *testing::UnitTest::GetInstance();
    if (result == 0 && unit.skipped_test_count() > 0)
        return kSkipped;
    return result;
}
} // namespace testrun
