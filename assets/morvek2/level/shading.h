// A second-game map's shade table (mapfog.tim): 256 colours indexed by the
// grey level a model corner carries, tinting the stage.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::volume {
class Volume;
}

namespace morvek_assets::morvek2::level::shading {

inline constexpr uint64_t kTableOffset = 20;
inline constexpr size_t kEntries = 256;

using Entry = std::array<uint8_t, 3>;  // red, green, blue
using Table = std::array<Entry, kEntries>;

constexpr Table identity_table() {
    Table table{};
    for (size_t i = 0; i < kEntries; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    return table;
}

struct Shading {
    Table entries = identity_table();

    MORVEK_FIELDS(entries)
    bool operator==(const Shading&) const = default;

    // The table that changes nothing, for maps without one.
    static Shading identity() { return {}; }
    // The folder's mapfog.tim, or the identity when it has none.
    static Result<Shading> load(const volume::Volume& volume, std::string_view folder);

    // Every corner's red byte picks the entry that replaces its colour.
    void apply(std::span<morvek_assets::model::Part> parts) const;
    void apply(std::span<morvek_assets::model::Part> first, std::span<morvek_assets::model::Part> second) const;
};

}  // namespace morvek_assets::morvek2::level::shading
