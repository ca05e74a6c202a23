// The seed document of a randomizer run: the seed, the rules chosen for
// the run, and the seeded draws every choice of the run comes from.
//
// Not built yet: the document's text form; its draw seeds are a stand-in
// mix of the seed, the round, the label and the index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/script/language.h"
#include "pc/randomizer/catalog.h"

namespace morvek_pc::randomizer::config {

struct Range {
    int32_t minimum = 0;
    int32_t maximum = 0;

    MORVEK_FIELDS(minimum, maximum)
    bool operator==(const Range&) const = default;
};

// Which entries a choice may take: by group, and by identifier when it
// names bodies. Empty lists admit everything.
struct Pool {
    std::vector<Group> groups;
    std::vector<std::string> bodies;

    MORVEK_FIELDS(groups, bodies)
    bool operator==(const Pool&) const = default;

    bool admits(const Entry& entry) const;
};

// The dialogue language of imported main-game stages.
using Language = morvek_assets::script::Language;

struct Rules {
    Language language = Language::English;
    uint8_t enemies = 0;  // 0 keep, 1 a body per enemy, 2 one body for all
    Pool enemy_pool;
    bool replace_civilians = false;
    bool protect_story = true;
    Range enemy_health{100, 100};  // percent
    bool random_facing = false;
    bool pickups = false;
    std::vector<uint8_t> blocked_items;
    bool keep_active = false;
    Range sight{0, 0};

    MORVEK_FIELDS(language, enemies, enemy_pool, replace_civilians, protect_story, enemy_health, random_facing, pickups,
                  blocked_items, keep_active, sight)
    bool operator==(const Rules&) const = default;
};

struct Document {
    uint64_t seed = 0;
    Rules rules;

    MORVEK_FIELDS(seed, rules)
    bool operator==(const Document&) const = default;

    // The seed of one draw of the round.
    uint64_t random(uint32_t round, std::string_view label, uint64_t index) const;
};

}  // namespace morvek_pc::randomizer::config
