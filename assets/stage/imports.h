// Characters brought into a main-game mission from elsewhere (the second
// game, the appearance library): what the mission keeps about each imported
// body, its borrowed voice and the two reinforcement slots that may call one.
//
// Number spaces of one mission: character model numbers are the kinds of
// the disc's own characters and 256 to 32766 for imported ones; imported
// clips are numbered upward from −32768, skipping numbers the mission uses;
// voice number 128 + i is entry i of the mission's voice list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "assets/fields.h"
#include "assets/texture/vram.h"

namespace morvek_assets::stage::imports {

inline constexpr int16_t kFirstImportedModel = 256;
inline constexpr int16_t kLastImportedModel = 32766;
inline constexpr int16_t kFirstImportedClip = -32768;
// −1 is the "no clip" answer of a motion lookup and the clip of the attack
// table's terminating row, and numbers from 0 up may be named by
// registrations of clips the mission lacks; imported clips stop below them.
inline constexpr int16_t kLastImportedClip = -2;
inline constexpr uint16_t kFirstImportedVoice = 128;

// An imported character: its definition in the mission's character list
// and its model number.
struct Actor {
    uint64_t character = 0;
    int16_t model = 0;

    MORVEK_FIELDS(character, model)
    bool operator==(const Actor&) const = default;
};

struct Model {
    int16_t kind = 0;                 // the imported definition's kind as given
    std::optional<std::string> name;  // identity key, set by the caller that has one
    // The image the model's faces refer to, apart from the mission's own.
    std::shared_ptr<const texture::Vram> vram = std::make_shared<const texture::Vram>();
    std::map<int16_t, int16_t> motions;  // mission clip number → the clip's number in its source

    MORVEK_FIELDS(kind, name, vram, motions)
    // The image compares by content.
    bool operator==(const Model& other) const;
};

// Where an imported actor's voice is borrowed from.
struct Voice {
    uint64_t stage = 0;  // main-game stage whose bank holds it; 0 for a hero
    int16_t hero = 0;    // the hero donor, else 0
    uint64_t slot = 0;   // 5 for a hero; otherwise 6 + the donor's place in the stage's cast

    MORVEK_FIELDS(stage, hero, slot)
    bool operator==(const Voice&) const = default;
};

struct Reinforcement {
    std::optional<Actor> actor;  // absent: the mission's own reinforcement kind
    std::optional<int16_t> spare_kind;
    uint16_t health_percent = 0;  // of the definition's maximum health

    MORVEK_FIELDS(actor, spare_kind, health_percent)
    bool operator==(const Reinforcement&) const = default;
};

}  // namespace morvek_assets::stage::imports
