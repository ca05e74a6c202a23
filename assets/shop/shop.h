// The inventory shop table of the main executable: how many of each item the
// player may take into a mission.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::shop {

inline constexpr uint32_t kShopAddress = 0x8008EDFC;
inline constexpr size_t kShopRows = 19;
inline constexpr size_t kShopRowSize = 12;
inline constexpr size_t kItemNumbers = 20;  // 0 to 19; 0 is never a row
inline constexpr uint8_t kNoLimit = 255;

struct Shop {
    std::array<uint8_t, kShopRows> order{};       // item number of each row, 1 to 19, each once
    std::array<int32_t, kShopRows> row_values{};
    std::array<uint8_t, kItemNumbers> limits{};   // by item number; 255 where no row names it

    bool operator==(const Shop&) const = default;
    MORVEK_FIELDS(order, row_values, limits)

    static Result<Shop> load(const executable::Executable& exe);
};

}  // namespace morvek_assets::shop
