// The two supported discs of the second game, told apart by the product name
// in SYSTEM.CNF, and the places in each edition's GAME.EXE and game module
// that every second-game table reader looks up.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::disc {
class Disc;
}

namespace morvek_assets::morvek2::edition {

enum class Edition : uint8_t { Europe, Japan };
MORVEK_ENUM_NAMES(Edition, "Europe", "Japan")

// "Morvek 2 (Europe)" or "Morvek 2 (Japan)", as messages name the disc.
std::string_view label(Edition edition);
// The boot file name SYSTEM.CNF carries: "VKEM_517.36" or "VKRM_938.15".
std::string_view boot_name(Edition edition);

// The second game's executable, whose presence tells its disc from the
// main game's.
inline constexpr std::string_view kExecutablePath = "MORVEK2/GAME.EXE";

// Only the start of SYSTEM.CNF is searched: the boot line comes first.
inline constexpr uint64_t kSystemCnfPrefix = 4096;

// Byte offsets into the game module and console addresses in GAME.EXE. A
// pointer stored in the module names the offset pointer − module_base.
struct Addresses {
    std::array<uint32_t, 3> registry_offsets{};  // actor table, shared motions, map casts
    uint32_t module_base = 0;
    uint32_t stealth_events = 0;  // module offset of the 21 stealth-kill list pointers
    uint32_t spline_basis = 0;
    uint32_t sine_table = 0;
    uint32_t second_math_table = 0;
    uint32_t weapon_table = 0;
    std::array<uint32_t, 3> command_tables{};
    uint32_t collision_rules = 0;
    std::array<uint32_t, 3> combat_tables{};
    uint32_t sequence_table = 0;
    uint32_t level_table = 0;
    std::array<uint32_t, 2> music_tables{};
    uint32_t audio_table = 0;

    MORVEK_FIELDS(registry_offsets, module_base, stealth_events, spline_basis, sine_table, second_math_table,
                  weapon_table, command_tables, collision_rules, combat_tables, sequence_table, level_table,
                  music_tables, audio_table)
    bool operator==(const Addresses&) const = default;
};

inline constexpr Addresses kEuropeAddresses{
    .registry_offsets = {0x6958, 0x23FC, 0x7720},
    .module_base = 0x800CE598,
    .stealth_events = 0x68A4,
    .spline_basis = 0x8007FE24,
    .sine_table = 0x80086124,
    .second_math_table = 0x8008AF64,
    .weapon_table = 0x8007FF2C,
    .command_tables = {0x800814E0, 0x80081530, 0x80081580},
    .collision_rules = 0x8008164C,
    .combat_tables = {0x8008176C, 0x8008C7DC, 0x8008C7C0},
    .sequence_table = 0x80082BEC,
    .level_table = 0x80081A20,
    .music_tables = {0x8001323C, 0x8007F354},
    .audio_table = 0x80083D24,
};

inline constexpr Addresses kJapanAddresses{
    .registry_offsets = {0x6ED4, 0x2958, 0x7C9C},
    .module_base = 0x800D0610,
    .stealth_events = 0x6E20,
    .spline_basis = 0x80081D54,
    .sine_table = 0x80088198,
    .second_math_table = 0x8008CFD8,
    .weapon_table = 0x80081E5C,
    .command_tables = {0x80083410, 0x80083460, 0x800834B0},
    .collision_rules = 0x8008357C,
    .combat_tables = {0x8008369C, 0x8008E85C, 0x8008E840},
    .sequence_table = 0x80084B2C,
    .level_table = 0x80083950,
    .music_tables = {0x80013260, 0x80081244},
    .audio_table = 0x80085C78,
};

constexpr Addresses addresses(Edition edition) {
    return edition == Edition::Europe ? kEuropeAddresses : kJapanAddresses;
}

// The edition named in the first 4,096 bytes of the disc's SYSTEM.CNF; the
// European name wins when both appear.
Result<Edition> detect(const disc::Disc& disc);

}  // namespace morvek_assets::morvek2::edition
