#pragma once

// Tests of the hot loops run once for every build of them the processor can run.

#include "engine/dsp/CpuLevels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zarnholt::cpu
{
/** The build's name where a test prints its parameter. */
inline void PrintTo (Level level, std::ostream* os) { *os << name (level); }
} // namespace zarnholt::cpu

/** A fixture whose tests run with the build named by their parameter forced for their length.
    A build the processor cannot run is skipped, with the reason in the output. */
class EachBuild : public ::testing::TestWithParam<zarnholt::cpu::Level>
{
protected:
    void SetUp() override
    {
        if (! buildUnderTest.forced())
            GTEST_SKIP() << "this processor cannot run the " << zarnholt::cpu::name (GetParam()) << " build";
    }

private:
    zarnholt::cpu::ScopedLevel buildUnderTest { GetParam() };
};

inline const zarnholt::cpu::Level kEveryBuild[] = { zarnholt::cpu::Level::baseline, zarnholt::cpu::Level::avx2,
                                                   zarnholt::cpu::Level::avx512 };

/** Runs a suite's TEST_P cases for every build, the build's name ending the test's name. */
#define ZARNHOLT_FOR_EACH_BUILD(suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P (Build, suite, ::testing::ValuesIn (kEveryBuild),                           \
                              [] (const ::testing::TestParamInfo<zarnholt::cpu::Level>& p)                 \
                              { return std::string (zarnholt::cpu::name (p.param)); })
