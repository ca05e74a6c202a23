// What a randomizer run can choose from: the bodies usable in place of
// enemies or the player, and the stages a run can visit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/enum_json.h"
#include "assets/fields.h"
#include "pc/randomizer/source.h"

namespace morvek_assets::game {
struct Stage;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::randomizer {

enum class Group : uint8_t { Players, Guards, Bosses, Civilians, Animals };
MORVEK_ENUM_NAMES(Group, "players", "guards", "bosses", "civilians", "animals")
MORVEK_ENUM_JSON_STRICT(Group)

// The group of a main-game character kind; a body without one is an animal.
Group group_of_kind(int16_t kind);

// One selectable body.
struct Entry {
    std::string key;  // the library key: what pools block and plans keep
    std::string name;
    bool player = false;  // may be chosen for the player
    bool enemy = false;   // may be chosen for enemies
    Group group = Group::Guards;

    MORVEK_FIELDS(key, name, player, enemy, group)
    bool operator==(const Entry&) const = default;
};

// A stage a run can visit: (mission number, name).
using Stage = std::pair<uint64_t, std::string>;

struct Catalog {
    std::vector<Entry> entries;  // by key, bytewise
    std::vector<Stage> stages;   // by mission number
    Source source;

    MORVEK_FIELDS(entries, stages, source)
    bool operator==(const Catalog&) const = default;

    // The main game's catalog of a library's bodies and the stage table.
    static Catalog create(const visuals::appearance::library::Library& library,
                          const std::vector<morvek_assets::game::Stage>& stages);
    // The name of the first entry of the key; "Unknown model" for none.
    std::string_view name(std::string_view key) const;
};

}  // namespace morvek_pc::randomizer
