/*
 * Plants a shop table in a built executable, loads it back and compares the shop or the error
 * text. Rows keep their table order, while limits are indexed by item. A table is accepted when it
 * holds the items 1 to 19 once each and lies wholly inside the file.
 */
#include "assets/shop/shop.h"

#include <gtest/gtest.h>

#include "assets/executable.h"
#include "tests/support/exe_builder.h"
#include "tests/support/rule_tables.h"

namespace morvek_assets::shop {
namespace {

using morvek_test::ExeBuilder;
using morvek_test::ShopRow;
using morvek_test::TablePlanter;

Result<Shop> load(const std::vector<ShopRow>& rows) {
    ExeBuilder b;
    TablePlanter(b).shop(rows);
    const Bytes file = b.build();
    return Shop::load(executable::Executable::create(file).value());
}

TEST(Shop, ReadsRowsInTableOrderAndLimitsByItem) {
    std::vector<ShopRow> rows = morvek_test::shop_rows();
    // Item 19 now comes first and item 1 last, so a loader that sorted by item would fail here.
    std::reverse(rows.begin(), rows.end());
    rows[0].value = -1;
    rows[1].limit = 254;
    auto shop = load(rows);
    ASSERT_TRUE(shop.ok()) << shop.error();
    for (size_t r = 0; r < kShopRows; ++r) {
        EXPECT_EQ(shop->order[r], 19 - r);
        EXPECT_EQ(shop->row_values[r], r == 0 ? -1 : int32_t(100 * (19 - r)));
    }
    // No row has item 0, and its limit reads 255.
    EXPECT_EQ(shop->limits[0], 255);
    EXPECT_EQ(shop->limits[19], 18);
    EXPECT_EQ(shop->limits[18], 254);
    EXPECT_EQ(shop->limits[1], 0);
}

TEST(Shop, RefusesMissingRepeatedOrUnknownItems) {
    struct Case {
        const char* name;
        size_t row;
        uint32_t item;
    };
    // A replaced item also leaves a gap: row 10 held item 11, so a second 7 means that 11 is
    // absent.
    const Case cases[] = {
        {"item 0", 4, 0},
        {"item 20", 0, 20},
        {"item 0xFFFFFFFF", 18, 0xFFFFFFFF},
        {"item 7 twice", 10, 7},
        {"first row repeated last", 18, 1},
    };
    for (const auto& c : cases) {
        std::vector<ShopRow> rows = morvek_test::shop_rows();
        rows[c.row].item = c.item;
        EXPECT_EQ(load(rows).error(), "Invalid inventory shop table") << c.name;
    }
}

TEST(Shop, TableMustLieInTheFile) {
    ExeBuilder b;
    TablePlanter(b).shop(morvek_test::shop_rows());
    Bytes file = b.build();
    // Address minus load address plus the 2048-byte header gives the file offset, and 228 bytes
    // are 19 rows of 12. The file now ends exactly with the table.
    file.resize(0x8008EDFC - ExeBuilder::kDefaultLoad + 2048 + 228);
    EXPECT_TRUE(Shop::load(executable::Executable::create(file).value()).ok());
    file.pop_back();
    EXPECT_EQ(Shop::load(executable::Executable::create(file).value()).error(),
              "Missing asset bytes " + std::to_string(file.size() + 1 - 228) + "+228, length " +
                  std::to_string(file.size()));
    // This load address is 4 bytes above the table's start.
    const Bytes high = ExeBuilder(0x8008EE00).build();
    EXPECT_EQ(Shop::load(executable::Executable::create(high).value()).error(), "EXE address before base");
}

}  // namespace
}  // namespace morvek_assets::shop
