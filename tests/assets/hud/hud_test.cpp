/*
 * Plants gauge styles and map placements in a synthetic executable and checks that the loaders
 * read them back. TablePlanter writes most records, while one test pokes fixed addresses itself,
 * so the two ways of placing data check each other. Bad stage numbers, a cut-off file and a load
 * address above the tables must give exact errors, and both types must survive encoding, with the
 * byte layout pinned.
 */
#include "assets/hud/hud.h"

#include <gtest/gtest.h>

#include "assets/codec_json.h"
#include "assets/executable.h"
#include "tests/support/exe_builder.h"
#include "tests/support/json_round_trip.h"
#include "tests/support/rule_tables.h"

namespace morvek_assets::hud {
namespace {

using morvek_test::ExeBuilder;
using morvek_test::TablePlanter;

// The second row holds field limits, such as 65535, -32768 and 255, to catch a wrong width or
// sign.
const LifeStyles kStyles{{
    {40, 120, {-8, 3}, int32_t(0x80402010), 5, 6},
    {65535, -32768, {32767, -1}, -2, 255, 0},
}};

TEST(LifeStyles, ReturnsBothPlantedGauges) {
    ExeBuilder b;
    TablePlanter(b).life_styles(kStyles);
    const Bytes file = b.build();
    auto styles = life_styles(executable::Executable::create(file).value());
    ASSERT_TRUE(styles.ok()) << styles.error();
    EXPECT_EQ(*styles, kStyles);
}

TEST(LifeStyles, SecondGaugeReadsItsOwnRecords) {
    ExeBuilder b;
    b.poke_u16(0x8008E464, 77).poke_u32(0x8008E4BC, 0xDEADBEEF).poke_u8(0x8008E4C0, 9).poke_u8(0x8008E4C1, 10);
    b.poke_u16(0x8008E41C, 1);  // the rest of gauge 0's block: never read
    const Bytes file = b.build();
    auto styles = life_styles(executable::Executable::create(file).value()).value();
    // Gauge 0 was given nothing in the fields that are read, so the nonzero value at 0x8008E41C
    // would show here if it were picked up.
    EXPECT_EQ(styles[0], LifeStyle{});
    EXPECT_EQ(styles[1], (LifeStyle{77, 0, {0, 0}, int32_t(0xDEADBEEF), 9, 10}));
}

TEST(MapPlacement, ReadsEachStagesRecord) {
    ExeBuilder b;
    TablePlanter planter(b);
    for (size_t s = 0; s < kMapPlacementStages; ++s)
        planter.map_placement(s, {int32_t(s), -int32_t(s) * 1024, {int32_t(160 + s), -int32_t(s)}});
    const Bytes file = b.build();
    const auto exe = executable::Executable::create(file).value();
    for (size_t s = 0; s < kMapPlacementStages; ++s)
        EXPECT_EQ(MapPlacement::load(exe, s).value(),
                  (MapPlacement{int32_t(s), -int32_t(s) * 1024, {int32_t(160 + s), -int32_t(s)}}));
}

TEST(MapPlacement, Failures) {
    Bytes file = ExeBuilder().extend_to(0x8008E5BC).build();
    // Sets the exact length: the 2048-byte header, the distance from the load address and one
    // 16-byte record.
    file.resize(0x8008E5AC - ExeBuilder::kDefaultLoad + 2048 + 16);
    const auto exe = executable::Executable::create(file).value();
    EXPECT_TRUE(MapPlacement::load(exe, 10).ok());  // 0x8008E5AC, ending at the file's end
    EXPECT_EQ(MapPlacement::load(exe, 11).error(), "Invalid map placement stage");
    // A huge index could wrap when multiplied into an address, so the range has to be checked
    // first.
    EXPECT_EQ(MapPlacement::load(exe, SIZE_MAX).error(), "Invalid map placement stage");

    const Bytes short_file(file.begin(), file.end() - 1);
    EXPECT_EQ(MapPlacement::load(executable::Executable::create(short_file).value(), 10).error(),
              "Missing asset bytes " + std::to_string(file.size() - 16) + "+16, length " +
                  std::to_string(short_file.size()));
    const Bytes high = ExeBuilder(0x8008E600).build();
    EXPECT_EQ(MapPlacement::load(executable::Executable::create(high).value(), 0).error(), "EXE address before base");
    EXPECT_EQ(life_styles(executable::Executable::create(high).value()).error(), "EXE address before base");
}

// In the pinned bytes, 200 does not fit in seven bits: 0x48 with the continuation bit gives 0xC8,
// then 0x01 carries the rest.
TEST(HudTables, BinaryForms) {
    for (const LifeStyle& style : kStyles) {
        EXPECT_EQ(codec::decode<LifeStyle>(codec::encode(style)).value(), style);
        EXPECT_EQ(morvek_test::json_round_trip(style).value(), style);
    }
    // u16 unsigned, i16 and i32 zig-zag, u8 raw; the pair without a count.
    EXPECT_EQ(codec::encode(LifeStyle{200, -1, {1, -2}, -3, 0xFE, 7}),
              (Bytes{0xC8, 0x01, 0x01, 0x02, 0x03, 0x05, 0xFE, 0x07}));
    EXPECT_EQ(codec::encode(kStyles).size(), codec::encode(kStyles[0]).size() + codec::encode(kStyles[1]).size());
    // -4096 zig-zags to 8191, which takes two bytes.
    const MapPlacement placement{1, -4096, {160, -120}};
    EXPECT_EQ(codec::decode<MapPlacement>(codec::encode(placement)).value(), placement);
    EXPECT_EQ(codec::encode(MapPlacement{1, -1, {2, 0}}), (Bytes{0x02, 0x01, 0x04, 0x00}));
}

}  // namespace
}  // namespace morvek_assets::hud
