// Named campaign save slots: the catalog "index.json" kept in a folder beside
// a game's progress file, and where each slot's progress file lives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_pc::campaign_saves {

using morvek_assets::Result;
using morvek_assets::Status;

// Which game a catalog belongs to.
class Game {
public:
    enum Value : uint8_t { Main, Second };

    constexpr Game(Value value) : value_(value) {}
    constexpr Value value() const { return value_; }
    constexpr bool operator==(const Game&) const = default;

    // The game's progress file (its per-user entry, environment override
    // included).
    Result<std::filesystem::path> path() const;
    // The prefix of its campaigns' save-state folders: "m1" or "m2".
    std::string_view prefix() const;
    // A few lines about the progress held in a slot's file.
    Result<std::vector<std::string>> summary(morvek_assets::ByteSpan bytes) const;

private:
    Value value_;
};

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
    // The progress file of the active slot of `base`'s catalog.
    static Result<std::filesystem::path> active_path(std::filesystem::path base);

    // The progress file of a slot: base for slot 0, dir / "{id}.sav" otherwise.
    Result<std::filesystem::path> path(uint64_t id) const;

    // Writes `updated` to index.json atomically, then keeps it; "Invalid
    // campaign catalog" for one the loader would refuse. On failure file
    // and catalog are unchanged.
    Status store(const Index& updated);

    // A new slot, appended last and not active, under the first id from
    // "next" on whose file does not exist yet; duplicating `source` copies
    // its progress file (nothing when it has none). The new slot's id.
    Result<uint64_t> create(std::string_view name, std::optional<uint64_t> source);
    Status rename(uint64_t id, std::string_view name);
    // Makes the slot the active one.
    Status select(uint64_t id);

    // Trims the candidate and checks it: 1 to 64 visible characters, and no
    // other slot of that name ignoring ASCII case (`except` is left out).
    static Result<std::string> name(const std::vector<Slot>& slots, std::string_view candidate,
                                    std::optional<uint64_t> except);
};

// The folder of the active campaign's save-state slots of a game: the
// per-user states entry for the default campaign, else its subfolder
// "m1-campaign-{id}" or "m2-campaign-{id}".
Result<std::filesystem::path> state_directory(Game game);

}  // namespace morvek_pc::campaign_saves
