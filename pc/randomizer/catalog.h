// What a randomizer run can choose from: the bodies usable in place of
// enemies or the player, and the places a run can visit.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/enum_json.h"
#include "assets/fields.h"

namespace morvek_pc::randomizer {

enum class Group : uint8_t { Players, Guards, Bosses, Civilians, Animals };
MORVEK_ENUM_NAMES(Group, "players", "guards", "bosses", "civilians", "animals")
MORVEK_ENUM_JSON_STRICT(Group)

struct Entry {
    std::string identifier;  // the library key
    std::string name;
    bool enemy = false;    // usable as an enemy
    bool motions = false;  // its own motions are available
    Group group = Group::Guards;

    MORVEK_FIELDS(identifier, name, enemy, motions, group)
    bool operator==(const Entry&) const = default;
};

struct Catalog {
    std::vector<Entry> entries;
    std::vector<std::pair<uint32_t, std::string>> destinations;  // (number, label)
    bool morvek2 = false;  // built from the second game's native resources

    MORVEK_FIELDS(entries, destinations, morvek2)
    bool operator==(const Catalog&) const = default;
};

}  // namespace morvek_pc::randomizer
