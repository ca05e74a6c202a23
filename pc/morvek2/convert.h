// Main-game records converted for the second game's engine: a body's clips,
// actions, attacks, weapons, equipment and geometry re-targeted to the
// native skeleton and action codes and installed into a mission's assets.
//
// Whatever a conversion installs carries a mark by which the next one
// removes it first: converted clips and their attack rows have negative clip
// ids, converted weapon parts negative weapon codes, and imported weapon
// models are listed in the assets' own map of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "assets/model/model.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/weapons.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "assets/weapon/equipment.h"
#include "assets/weapon/weapons.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_core::morvek2::world::assets {
struct Assets;
}
namespace morvek_pc::visuals::appearance::library {
struct Body;
}

namespace morvek_pc::morvek2::convert {

// The native joint of each main-game bone; bones above 14 keep their number.
inline constexpr std::array<uint16_t, 15> kBoneMap = {0, 1, 2, 3, 4, 9, 10, 6, 7, 8, 12, 13, 14, 5, 11};
// The native attachment slot of each main-game equipment slot.
inline constexpr std::array<uint16_t, 5> kSlotMap = {0, 1, 3, 4, 2};

struct ActionPair {
    int16_t main;
    int16_t native;
};
// Main-game action codes and their native counterparts, in the order a
// conversion walks them; each code of either side occurs once.
inline constexpr std::array<ActionPair, 56> kActionMap = {{
    {0x000, 0x000}, {0x001, 0x001}, {0x002, 0x002}, {0x200, 0x003}, {0x201, 0x004}, {0x501, 0x100},
    {0x504, 0x101}, {0x505, 0x102}, {0x600, 0x103}, {0x602, 0x104}, {0x506, 0x110}, {0x607, 0x111},
    {0x604, 0x112}, {0x605, 0x113}, {0x606, 0x114}, {0xB00, 0x200}, {0xB01, 0x201}, {0xB02, 0x202},
    {0xB03, 0x203}, {0xB04, 0x204}, {0xB05, 0x210}, {0xB06, 0x211}, {0xB07, 0x212}, {0xB08, 0x213},
    {0xB09, 0x220}, {0xC00, 0x300}, {0xC01, 0x301}, {0xC02, 0x302}, {0x900, 0x600}, {0x902, 0x601},
    {0x903, 0x602}, {0x904, 0x603}, {0x905, 0x604}, {0x901, 0x605}, {0x906, 0x606}, {0x907, 0x607},
    {0x80E, 0x700}, {0x80F, 0x701}, {0x700, 0x900}, {0x701, 0x901}, {0x702, 0x902}, {0x703, 0x903},
    {0x704, 0x904}, {0x705, 0x905}, {0x780, 0x906}, {0x706, 0x907}, {0x707, 0x908}, {0x708, 0x909},
    {0x709, 0x90A}, {0x70A, 0x90B}, {0x70B, 0x90C}, {0x70D, 0x910}, {0x712, 0x913}, {0x70C, 0x914},
    {0x711, 0x915}, {0x500, 0x916},
}};

// A converted attack's record by its native clip id.
using Attacks = std::map<int16_t, morvek_assets::weapon::ImportedAttack>;

// The second-game clip `id` playing the main-game clip on the native joints.
morvek_assets::morvek2::motions::Clip dravel_clip(const morvek_assets::motion::Clip& clip, int16_t id);
// The second-game attack-table row of clip `id` for the main-game row, its
// contacts on the joints of `mask`.
morvek_assets::morvek2::weapons::Attack dravel_attack(const morvek_assets::weapon::Attack& row, int16_t id,
                                                      uint32_t mask);

// The body's moveset on the player's registry record and in the assets:
// its clips, actions, weapon transitions and attacks, the earlier
// conversion removed first. `donor` is a main-game game that wears the
// body's moveset, needed for a body without imported second-game moves.
// With `player_movement` the host keeps its own movement. What was changed
// before a failure stays, for the caller to drop.
morvek_assets::Result<Attacks> convert_moves(const visuals::appearance::library::Body& body,
                                             const morvek_core::game::Game* donor,
                                             morvek_assets::morvek2::registry::Actor& player,
                                             morvek_core::morvek2::world::assets::Assets& assets,
                                             bool player_movement);
// The native weapon parts of `weapon` for the converted attacks' contacts
// and the body's equipment, installed into the assets.
morvek_assets::Result<std::vector<morvek_assets::morvek2::weapons::Part>> convert_weapons(
    const visuals::appearance::library::Body& body, const morvek_core::game::Game* donor, int16_t weapon,
    const Attacks& attacks, morvek_core::morvek2::world::assets::Assets& assets);
// The equipment's models as imported weapon models and the weapon parts of
// `weapon` (the equipment's, then `parts`), installed into the assets. An
// equipment slot past the five refuses before anything changes.
morvek_assets::Result<std::vector<morvek_assets::morvek2::weapons::Part>> convert_equipment(
    const morvek_assets::weapon::Equipment& equipment, int16_t weapon,
    std::vector<morvek_assets::morvek2::weapons::Part> parts, morvek_core::morvek2::world::assets::Assets& assets);

// A humanoid body's parts placed on the native player's skeleton.
morvek_assets::Result<std::vector<morvek_assets::model::Part>> native_parts(
    const visuals::appearance::library::Body& body, const std::vector<morvek_assets::model::Part>& host);
// The same for any body of 1 to 64 parts.
morvek_assets::Result<std::vector<morvek_assets::model::Part>> placement_parts(
    const visuals::appearance::library::Body& body, const std::vector<morvek_assets::model::Part>& host);
// The model identity of each of `count` placed parts; empty where no body
// part landed.
std::vector<std::string> native_sources(const visuals::appearance::library::Body& body, size_t count);

}  // namespace morvek_pc::morvek2::convert
