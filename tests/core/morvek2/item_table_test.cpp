#include "core/morvek2/items/items.h"

#include <gtest/gtest.h>

#include <vector>

#include "assets/codec.h"
#include "tests/support/codec_checks.h"

namespace morvek_core::morvek2::items {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(Morvek2ItemTable, EmptyTableBytes) {
    const Bytes aim = {0, 0, 0, 0, 0, 0, 0, 0, 0};  // direction, no reach, target, distance, phase
    const Bytes expected = [&] {
        Bytes b = aim;
        b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0});  // held, entries, five markers
        b.insert(b.end(), {0, 0, 0, 0, 0});        // return point
        b.insert(b.end(), {0, 0});                 // free, rice phase
        return b;
    }();
    EXPECT_EQ(codec::encode(Items{}), expected);

    Items held = Items{};
    held.held = 0;
    EXPECT_EQ(codec::encode(held)[9], 1);
    EXPECT_EQ(codec::encode(held)[10], 0);
}

TEST(Morvek2ItemTable, EntriesAndTheirKinds) {
    Items table;
    projectile::Projectile shuriken;
    shuriken.owner = 2;
    projectile::Projectile kunai = shuriken;
    kunai.kind = projectile::Kind::Kunai;
    const Bytes a = codec::encode(State{shuriken}), b = codec::encode(State{kunai});
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a[0], 1);  // the variant index
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i] == b[i], i != 1) << i;

    rice::Rice rice;
    EXPECT_EQ(codec::encode(rice)[1], 0);
    rice.target = 5;
    EXPECT_EQ(codec::encode(rice)[1], 1);
    EXPECT_EQ(codec::encode(rice)[2], 5);

    table.entries.push_back({300, pickup::Pickup{}, -1200, 7});
    table.entries.push_back({1, arrow::Arrow{.phase = arrow::phase::Exploding{3}}, 0, 0});
    table.free.push_back({42, 1200, 3});
    const auto decoded = codec::decode<Items>(codec::encode(table));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, table);
}

TEST(Morvek2ItemTable, RefusesUnknownKindsAndPhases) {
    Items table;
    table.entries.push_back({1, projectile::Projectile{}, 0, 0});
    const Bytes bytes = codec::encode(table);
    // After the aim and the held byte: the entry count, the model, the tag.
    const size_t tag = 9 + 1 + 1 + 1;
    ASSERT_EQ(bytes[tag], 1);
    // Before the trail, the entry's floor and slot, the markers, the return
    // point, the free list and the rice phase.
    const size_t phase = bytes.size() - 1 - (1 + 1 + 1 + 5 + 5 + 1 + 1);
    ASSERT_EQ(bytes[phase], 0);
    morvek_test::expect_refused<Items>(bytes, {
                                                  {"kind 21", tag, 21, "Unknown variant index 21"},
                                                  {"phase 3", phase, 3, "Unknown variant index 3"},
                                              });
}

}  // namespace
}  // namespace morvek_core::morvek2::items
