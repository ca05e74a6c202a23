// Named campaign save slots: the catalog "index.json" kept in a folder beside
// a game's progress file, and where each slot's progress file lives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_pc::campaign_saves {

using morvek_assets::Result;
using morvek_assets::Status;

struct Slot {
    uint64_t id = 0;
    std::string name;

    bool operator==(const Slot&) const = default;
    MORVEK_FIELDS(id, name)
};

struct Index {
    uint32_t version = 1;
    uint64_t active = 0;
    uint64_t next = 1;
    std::vector<Slot> slots = {Slot{0, "Campaign 1"}};

    bool operator==(const Index&) const = default;
    MORVEK_FIELDS(version, active, next, slots)
};

struct Catalog {
    std::filesystem::path base;  // the game's progress file, also slot 0's
    std::filesystem::path dir;   // base with ".campaigns" appended
    Index index;

    bool operator==(const Catalog&) const = default;

    // A missing index.json gives the default catalog (nothing is written).
    static Result<Catalog> load(std::filesystem::path base);

    // The progress file of a slot: base for slot 0, dir / "{id}.sav" otherwise.
    Result<std::filesystem::path> path(uint64_t id) const;

    // Writes `updated` (its slots, the selected slot and the counters) to
    // index.json atomically, then keeps it; "Invalid campaign catalog" for
    // one the loader would refuse. On failure file and catalog are
    // unchanged.
    Status store(const Index& updated);

    // Trims the candidate and checks it: 1 to 64 visible characters, and no
    // other slot of that name ignoring ASCII case (`except` is left out).
    static Result<std::string> name(const std::vector<Slot>& slots, std::string_view candidate,
                                    std::optional<uint64_t> except);
};

// The folder of the active campaign's save-state slots: the per-user states
// entry, the same for both games while only the default campaign exists.
Result<std::filesystem::path> state_directory(bool second_game);

}  // namespace morvek_pc::campaign_saves
