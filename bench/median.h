// The middle of a list of timings (the upper middle for an even count; 0
// for none): the figure the peer-tool benchmarks compare.
#pragma once

#include <algorithm>
#include <vector>

namespace morvek_bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace morvek_bench
