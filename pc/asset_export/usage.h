// Where a mission uses each exported texture, and what the mission holds,
// as the HD-pack template's catalog describes them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/result.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::catalog {
struct Region;
}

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

using Details = std::map<std::string, Detail>;  // texture identity → detail

// The map part a model identity names: `prefix` ("stages/{stage}/map/")
// and an unsigned decimal (one leading "+" allowed) below `parts`.
std::optional<size_t> map_part(std::string_view identity, std::string_view prefix, size_t parts);

// Every identity of `regions` (the mission's face and sprite regions, each
// with its identity) with its pixels' alpha counts, the models and sprites
// that use it and, for map parts, where it lies and which terrain
// attributes its floors stand on. An area-map node outside the map's bytes
// or one without a span ends it with a message.
morvek_assets::Result<Details> collect(const morvek_core::game::Game& game,
                                       const std::map<catalog::Region, std::string>& regions);

// The mission's actors (character rows whose kind has a body here) and
// every spawned prop, objects' keys in ascending order.
nlohmann::ordered_json mission(const morvek_core::game::Game& game);

}  // namespace morvek_pc::visuals::exports::usage
