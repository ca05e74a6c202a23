// The second game's actor kinds as main-game movesets: the motions the main
// game's actions ask for, converted and numbered in ranges of motion ids
// kept for them, the attacks with their contacts, the weapon's draw and
// sheathe moments, the weapon models as equipment and the voice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/model/model.h"
#include "assets/morvek2/audio.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/weapons.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "assets/weapon/equipment.h"
#include "core/game/moveset.h"

namespace morvek_pc::visuals::appearance::library::morvek2::moveset {

// A main-game action code and the second game's action key it is asked by.
struct Action {
    int16_t main = 0;
    int16_t key = 0;
};

// Walked in this order; keys 700 and 701 change the weapon's hand, keys
// from 900 up but 916 are attacks.
inline constexpr std::array<Action, 56> kActions{{
    {0x000, 0x000}, {0x001, 0x001}, {0x002, 0x002}, {0x200, 0x003}, {0x201, 0x004}, {0x501, 0x100}, {0x504, 0x101},
    {0x505, 0x102}, {0x600, 0x103}, {0x602, 0x104}, {0x506, 0x110}, {0x607, 0x111}, {0x604, 0x112}, {0x605, 0x113},
    {0x606, 0x114}, {0xb00, 0x200}, {0xb01, 0x201}, {0xb02, 0x202}, {0xb03, 0x203}, {0xb04, 0x204}, {0xb05, 0x210},
    {0xb06, 0x211}, {0xb07, 0x212}, {0xb08, 0x213}, {0xb09, 0x220}, {0xc00, 0x300}, {0xc01, 0x301}, {0xc02, 0x302},
    {0x900, 0x600}, {0x902, 0x601}, {0x903, 0x602}, {0x904, 0x603}, {0x905, 0x604}, {0x901, 0x605}, {0x906, 0x606},
    {0x907, 0x607}, {0x80e, 0x700}, {0x80f, 0x701}, {0x700, 0x900}, {0x701, 0x901}, {0x702, 0x902}, {0x703, 0x903},
    {0x704, 0x904}, {0x705, 0x905}, {0x780, 0x906}, {0x706, 0x907}, {0x707, 0x908}, {0x708, 0x909}, {0x709, 0x90a},
    {0x70a, 0x90b}, {0x70b, 0x90c}, {0x70d, 0x910}, {0x712, 0x913}, {0x70c, 0x914}, {0x711, 0x915}, {0x500, 0x916},
}};

// The main-game body part of a second-game bone below 15.
inline constexpr std::array<size_t, 15> kBoneParts{0, 1, 2, 3, 4, 13, 7, 8, 9, 5, 6, 14, 10, 11, 12};
// The main-game hand slot of a weapon part's slot.
inline constexpr std::array<size_t, 5> kHandSlots{0, 1, 4, 2, 3};

// Motion ids kept for imported clips: each hero's own 0x800 from its base,
// one counter for every other kind.
inline constexpr int32_t kJapanHeroBase = 0x3000;
inline constexpr int32_t kEuropeHeroBase = 0x4800;
inline constexpr int32_t kHeroStride = 0x800;
inline constexpr int32_t kJapanOtherBase = 0x6800;
inline constexpr int32_t kJapanOtherLast = 0x73FF;  // the counter may reach it, never pass it
inline constexpr int32_t kEuropeOtherBase = 0x7400;
inline constexpr int32_t kOtherEnd = 0x7FFF;

using Imported = morvek_core::game::moveset::Imported;
using Equipment = morvek_assets::weapon::Equipment;
using Movesets = std::map<int16_t, std::shared_ptr<const Imported>>;
using Catalog = std::map<int16_t, std::shared_ptr<const Equipment>>;
using ModelCache = std::map<std::string, std::shared_ptr<const morvek_assets::weapon::ImportedModel>, std::less<>>;
// A weapon model of the weapon folder by name.
using ModelReader =
    std::function<morvek_assets::Result<std::vector<morvek_assets::model::Part>>(std::string_view name)>;

// Every registry kind's moveset by character number.
morvek_assets::Result<Movesets> load(const morvek_assets::morvek2::DiscInput& input,
                                     const morvek_assets::morvek2::registry::Registry& registry,
                                     const morvek_assets::morvek2::audio::Voices& voices);

// The tables `load` reads from the disc, already read.
struct Sources {
    const morvek_assets::morvek2::registry::Registry& registry;
    const morvek_assets::morvek2::weapons::Weapons& weapons;
    const morvek_assets::morvek2::motions::Clips& clips;  // every clip the registry resolves
    std::shared_ptr<const morvek_assets::texture::Vram> image;  // the weapon textures
    const morvek_assets::morvek2::audio::Voices& voices;
    ModelReader read_model;
};
morvek_assets::Result<Movesets> build(const Sources& sources);

// The equipment of every registry kind by character number, one per weapon
// id; a kind holding its weapon on a bone past the body has none.
morvek_assets::Result<Catalog> equipment_catalog(const morvek_assets::morvek2::DiscInput& input,
                                                 const morvek_assets::morvek2::registry::Registry& registry);
morvek_assets::Result<Catalog> equipment_catalog(const morvek_assets::morvek2::registry::Registry& registry,
                                                 const morvek_assets::morvek2::weapons::Weapons& weapons,
                                                 const std::shared_ptr<const morvek_assets::texture::Vram>& image,
                                                 const ModelReader& read_model);

// The weapon id's models as equipment; built models are kept in `cache` by
// name and shared from it.
morvek_assets::Result<Equipment> equipment(const morvek_assets::morvek2::DiscInput& input,
                                           const morvek_assets::morvek2::weapons::Weapons& weapons, int16_t weapon,
                                           const std::shared_ptr<const morvek_assets::texture::Vram>& image,
                                           ModelCache& cache);
morvek_assets::Result<Equipment> equipment(const ModelReader& read_model,
                                           const morvek_assets::morvek2::weapons::Weapons& weapons, int16_t weapon,
                                           const std::shared_ptr<const morvek_assets::texture::Vram>& image,
                                           ModelCache& cache);

// The main-game weapon kind standing for a second-game weapon.
int16_t proxy_weapon(int16_t weapon, const morvek_assets::morvek2::weapons::Weapons& weapons);
// Whether the character's registry resolves a main-game action of the table.
bool character_action_exists(const morvek_assets::morvek2::registry::Registry& registry, int16_t character,
                             int16_t code);
// The hero an asset stem names (exact, case-sensitive), or none.
std::optional<int16_t> hero(std::string_view stem);

}  // namespace morvek_pc::visuals::appearance::library::morvek2::moveset
