/*
 * Reads the rows into three arrays, two of them in row order, while limits is indexed by item
 * number.
 */
#include "assets/shop/shop.h"

#include "assets/executable.h"

namespace morvek_assets::shop {

Result<Shop> Shop::load(const executable::Executable& exe) {
    const ByteSpan table = MORVEK_TRY(exe.bytes(kShopAddress, kShopRows * kShopRowSize));
    Shop shop;
    shop.limits.fill(kNoLimit);
    std::array<bool, kItemNumbers> seen{};
    for (size_t row = 0; row < kShopRows; ++row) {
        const uint8_t* p = table.data() + kShopRowSize * row;
        const uint32_t item = load_u32_le(p + 4);
        // Nineteen distinct numbers from 1 to 19 must name each item exactly once, so after a
        // successful load only limits[0] is left at its fill value.
        if (item == 0 || item >= kItemNumbers || seen[item]) return fail("Invalid inventory shop table");
        seen[item] = true;
        shop.order[row] = static_cast<uint8_t>(item);
        shop.row_values[row] = load_i32_le(p);
        shop.limits[item] = p[8];
    }
    return shop;
}

}  // namespace morvek_assets::shop
