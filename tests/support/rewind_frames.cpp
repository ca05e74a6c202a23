#include "tests/support/rewind_frames.h"

#include <random>

namespace morvek_test {

using morvek_pc::rewind::Resource;
using morvek_pc::rewind::Segment;
using morvek_pc::rewind::Snapshot;

std::vector<uint8_t> random_bytes(size_t len, uint32_t seed) {
    std::mt19937 draw(seed);
    std::vector<uint8_t> out(len);
    for (uint8_t& b : out) b = uint8_t(draw());
    return out;
}

Snapshot synthetic_frame(size_t len, uint32_t seed, std::vector<std::pair<size_t, std::shared_ptr<const Resource>>> shared,
                         std::vector<std::pair<size_t, size_t>> words) {
    Snapshot out;
    out.data.resize(len);
    for (size_t i = 0; i < len; ++i) out.data[i] = uint8_t(i * 7 + i / 251);
    // A few bytes that follow the seed.
    for (size_t k = 0; k < 4 && len > 0; ++k) out.data[(size_t(seed) * 31 + k * 997) % len] ^= uint8_t(seed + k + 1);
    size_t s = 0, w = 0;
    while (s < shared.size() || w < words.size()) {
        if (w == words.size() || (s < shared.size() && shared[s].first <= words[w].first)) {
            out.segments.push_back(Segment{Segment::Shared{shared[s].first, shared[s].second}});
            ++s;
        } else {
            out.segments.push_back(Segment{Segment::Words{words[w], true}});
            ++w;
        }
    }
    return out;
}

void push_frames(morvek_pc::rewind::History& history, const std::vector<uint64_t>& ticks, size_t len) {
    for (uint64_t tick : ticks) {
        morvek_pc::rewind::recording::Input input;
        input.pad = uint16_t(tick);
        const morvek_assets::Status pushed =
            history.push(tick, 30, synthetic_frame(len, uint32_t(tick)), std::move(input));
        if (!pushed.ok()) std::abort();
    }
}

morvek_assets::Status Toy::capture(morvek_assets::checkpoint::Capture& c) const {
    MORVEK_TRY(c.value(tick));
    MORVEK_TRY(c.shared(scenery));
    MORVEK_TRY(c.shared_arc(asset));
    MORVEK_TRY(c.words(vram));
    return c.value(tail);
}

}  // namespace morvek_test
