// Player options of a running second-game area: the walk borrowed from the
// ninja kinds, and the unarmed movesets imported from the third hero's own
// attacks or from the main game's boss character. The tables are the
// contract of the imports, each row as the games pair their slots.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "assets/motion/clip.h"
#include "assets/result.h"
#include "assets/weapon/weapons.h"
#include "core/game/sheathing.h"

namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::configure {

// Motion slots of the second game.
inline constexpr int16_t kWalkSlot = 0x0003;
inline constexpr int16_t kStanceSlot = 0x0100;
inline constexpr int16_t kPunchSlot = 0x0900;
// Player kind 1 (the second hero) walks like kind 34, every other like 32.
inline constexpr int16_t kSecondHeroKind = 1;
inline constexpr int16_t kSecondHeroWalkDonor = 34;
inline constexpr int16_t kWalkDonor = 32;
inline constexpr int16_t kBrennomarKind = 2;

// 0x900 to 0x910 and 0x913 to 0x915.
constexpr bool attack_slot(int16_t slot) {
    return (slot >= 0x0900 && slot <= 0x0910) || (slot >= 0x0913 && slot <= 0x0915);
}

// The boss character's motion slot and the second game's.
inline constexpr std::array<std::pair<int16_t, int16_t>, 17> kMurrethSlots{{
    {0x0700, 0x0900}, {0x0701, 0x0901}, {0x0702, 0x0902}, {0x0703, 0x0903}, {0x0704, 0x0904},
    {0x0705, 0x0905}, {0x0780, 0x0906}, {0x0706, 0x0907}, {0x0707, 0x0908}, {0x0708, 0x0909},
    {0x0709, 0x090A}, {0x070A, 0x090B}, {0x070B, 0x090C}, {0x070D, 0x0910}, {0x0712, 0x0913},
    {0x070C, 0x0914}, {0x0711, 0x0915},
}};

struct MurrethLinks {
    int16_t slot = 0;
    std::array<std::optional<int16_t>, 3> linked;
};
inline constexpr std::array<MurrethLinks, 5> kMurrethLinks{{
    {0x0900, {0x0901, 0x0902, 0x0903}},
    {0x0901, {0x0904, 0x0904, 0x0904}},
    {0x0904, {0x0905, 0x0905, 0x0905}},
    {0x0907, {std::nullopt, 0x0908, 0x0909}},
    {0x090A, {std::nullopt, 0x090C, 0x090B}},
}};

// (target, source), applied in order.
inline constexpr std::array<std::pair<int16_t, int16_t>, 3> kMurrethFallbacks{{
    {0x0902, 0x0901},
    {0x0903, 0x0901},
    {0x0909, 0x0908},
}};

// The main game's weapon tables of its supported executable.
inline constexpr uint32_t kDravelModelTable = 0x8008986C;
inline constexpr uint32_t kDravelHitboxTable = 0x80089AAC;
inline constexpr uint32_t kDravelAttackTable = 0x800891DC;
inline constexpr uint32_t kDravelArrowFrames = 0x80097714;
inline constexpr std::string_view kDravelWeaponFolder = "HUMAN/WEAPON";
// The main game's weapon number of bare hands.
inline constexpr int16_t kDravelUnarmedWeapon = 2;
// Converted clips take this id plus their own number, 0 to 0xFFF.
inline constexpr int16_t kMurrethClipBase = 0x6000;
inline constexpr int16_t kMurrethMaxClip = 0x0FFF;
// Joints 7 and 13 strike.
inline constexpr uint16_t kMurrethFirstJoint = 7;
inline constexpr uint16_t kMurrethSecondJoint = 13;
inline constexpr uint32_t kMurrethMask = 0x2080;

// Whether an import of `style` may replace the player's moveset now: the
// settings ask for it and no attack of another moveset is playing.
bool unarmed_wanted(const Session& session, const morvek_core::game::sheathing::Settings& settings,
                    morvek_core::game::sheathing::UnarmedStyle style);

// The Murreth import once the main game's loaders have answered: the boss
// character's attack clips (its slot, the clip) and the main game's weapon
// tables. Success touching nothing when the settings do not ask for it.
morvek_assets::Status murreth(Session& session,
                              const std::vector<std::pair<int16_t, morvek_assets::motion::Clip>>& attacks,
                              const morvek_assets::weapon::Weapons& tables,
                              const morvek_core::game::sheathing::Settings& settings);

}  // namespace morvek_pc::morvek2::native::configure
