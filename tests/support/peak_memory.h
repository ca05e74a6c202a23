// Measuring what a piece of work costs in memory: it runs in a forked child
// whose resident memory is watched, so that a fault which would exhaust the
// machine's memory ends the child instead of the test program.
//
//     const ChildPeak peak = morvek_test::peak_in_child([&] { return read(volume).error(); }, 512 << 20);
//     EXPECT_LE(peak.growth, bound);
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace morvek_test {

struct ChildPeak {
    bool finished = false;  // false: the child died or went over the limit
    bool over_limit = false;
    uint64_t growth = 0;    // peak resident bytes above where the work began
    std::string answer;     // what the work returned
};

// Runs `work` in a child; the child is killed once its resident memory
// grows more than `limit` bytes past this process's at the fork (a test
// program that has run many tests before is already large).
ChildPeak peak_in_child(const std::function<std::string()>& work, uint64_t limit);

}  // namespace morvek_test
