// The middle of a list of timings (the upper middle for an even count; 0
// for none), and the alternating pairs that the peer-tool benchmarks run:
// the peer tool, then us, on the same input, so that a change in the
// machine's load falls on both alike.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

namespace morvek_bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The medians of each side's figure and of their quotients (ours over the
// peer's, for each pair).
struct PairMedians {
    double peer = 0;
    double ours = 0;
    double ours_over_peer = 0;
    double peer_over_ours = 0;
};

// `count` alternating pairs; none when a figure is not positive (a run
// failed or the tool is missing).
template <class Peer, class Ours>
std::optional<PairMedians> alternate(int count, Peer&& peer, Ours&& ours) {
    std::vector<double> theirs, mine, forward, backward;
    for (int pair = 0; pair < count; ++pair) {
        const double p = peer();
        const double m = ours();
        if (p <= 0 || m <= 0) return std::nullopt;
        theirs.push_back(p);
        mine.push_back(m);
        forward.push_back(m / p);
        backward.push_back(p / m);
    }
    return PairMedians{median(theirs), median(mine), median(forward), median(backward)};
}

}  // namespace morvek_bench
