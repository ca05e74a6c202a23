// The menu tables of the supported build, read from MORVEK/MENU.EXE (after
// its SHA-256 is checked) and from the main executable: positions, indices
// and values the front end's painter reads by index, and the motions of the
// two menu characters.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/executable_tables.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::frontend {

// Menu executable addresses, then the main executable's one.
inline constexpr uint32_t kMenuIndicesAddress = 0x800506D0;
inline constexpr uint32_t kMenuWordsAddress = 0x800526D8;
inline constexpr uint32_t kMenuGridAddress = 0x80052698;
inline constexpr uint32_t kMenuPointsAddress = 0x80052624;
inline constexpr uint32_t kFirstPointsAddress = 0x800528CC;
inline constexpr uint32_t kSecondPointsAddress = 0x800528F4;
inline constexpr uint32_t kFirstMotionsAddress = 0x80050CE4;
inline constexpr uint32_t kSecondMotionsAddress = 0x80050D2C;
inline constexpr uint32_t kMainRowsAddress = 0x80011210;

using Point = std::array<int16_t, 2>;

struct Tables {
    std::array<int64_t, 9> menu_indices{};                // signed 16-bit values, widened
    std::array<uint64_t, 19> menu_words{};
    std::array<std::array<int64_t, 8>, 4> menu_grid{};   // signed 16-bit values, widened
    std::array<Point, 8> menu_points{};
    std::array<std::array<uint8_t, 8>, 4> main_rows{};
    std::array<Point, 10> first_points{};
    std::array<Point, 10> second_points{};
    // The motions of the two 3-D menu characters, the first and second hero.
    std::vector<executable::MotionRegistration> first_motions;
    std::vector<executable::MotionRegistration> second_motions;
    MORVEK_FIELDS(menu_indices, menu_words, menu_grid, menu_points, main_rows, first_points, second_points,
                  first_motions, second_motions)
    bool operator==(const Tables&) const = default;

    // The tables of the game's menu executable, and the main executable's.
    static Result<Tables> load(const AssetReader& assets, const executable::Executable& main);
};

}  // namespace morvek_assets::frontend
