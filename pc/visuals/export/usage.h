// Where a mission uses each exported texture, and what the mission holds,
// as the HD-pack template's catalog describes them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

namespace morvek_pc::visuals::exports::usage {

// How one model uses one texture.
struct Usage {
    uint64_t triangles = 0;
    std::set<uint8_t> blends;  // 0 opaque; 1 to 4 semi-transparency mode + 1
    bool operator==(const Usage&) const = default;
    nlohmann::ordered_json json_write() const;
};

// Everything known about one texture identity.
struct Detail {
    std::array<uint16_t, 2> size{};
    std::map<uint8_t, uint64_t> alpha;  // alpha value → pixels
    bool scrolling = false;
    std::map<std::string, Usage> models;  // model identity → usage
    std::set<uint64_t> sprites;           // indices into the mission's sprite definitions
    std::set<uint16_t> terrain_attributes;
    std::vector<std::array<int32_t, 3>> map_samples;  // at most 12 world points
    bool operator==(const Detail&) const = default;
    // Alpha keys as decimal texts in numeric order.
    nlohmann::ordered_json json_write() const;
};

}  // namespace morvek_pc::visuals::exports::usage
