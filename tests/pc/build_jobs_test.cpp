// scripts/build-jobs, which scripts/test, scripts/run and scripts/bench ask
// how many compile and test jobs to run: one a core, bounded by the memory
// available so that a machine with many cores and little memory kills none.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace {

TEST(BuildJobs, OneACoreAndOnePerTwoGigabytesAvailableNeverUnderTwo) {
    struct Case {
        int cores;
        std::string meminfo;  // the MemAvailable line, or none
        std::string jobs;
    };
    const Case cases[] = {
        {15, "MemAvailable:   24117248 kB\n", "11\n"},  // 23 GB: memory bounds
        {15, "MemAvailable:   67108864 kB\n", "15\n"},  // 64 GB: cores bound
        {4, "MemAvailable:    3145728 kB\n", "2\n"},    // 3 GB: never under two
        {1, "MemAvailable:    1048576 kB\n", "1\n"},    // a single core stays one
        {8, "MemTotal:       16777216 kB\n", "8\n"},    // no reading: one a core
    };
    morvek_test::TempDir dir;
    for (const Case& c : cases) {
        const auto path = dir.path() / "meminfo";
        std::ofstream(path) << "MemTotal:       99999999 kB\n" << c.meminfo;
        const auto run = morvek_test::run(
            {(morvek_test::source_dir() / "scripts" / "build-jobs").string(), std::to_string(c.cores), path.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.jobs) << c.cores << " " << c.meminfo;
    }
}

}  // namespace
