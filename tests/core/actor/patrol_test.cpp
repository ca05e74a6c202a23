#include "core/actor/patrol.h"

#include <gtest/gtest.h>

#include "assets/codec.h"

namespace morvek_core::actor::patrol {
namespace {

namespace codec = morvek_assets::codec;
using Waypoints = std::vector<std::array<int32_t, 4>>;

TEST(Patrol, OneWaypointAndTheClosingPoint) {
    const Waypoints waypoints = {{1000, -200, 3000, 77}};
    const Patrol route = Patrol::make(waypoints, {500, -1250, 800});
    const std::vector<Point> want = {{{1000, 3000}, 1500, 0}, {{500, 800}, -12, 0xFFFF}};
    EXPECT_EQ(route.points, want);
    EXPECT_EQ(route.next, 0u);
    EXPECT_EQ(route.steer_delay, 0);
}

TEST(Patrol, ClosingRadiusTruncatesAndWraps) {
    struct Case {
        int32_t y;
        int16_t radius;
    };
    const Case cases[] = {{-99, 0}, {250, 2}, {-150, -1}, {99, 0}, {-1250, -12},
                          // 4,000,000 / 100 = 40,000, kept to 16 bits
                          {4000000, int16_t(40000 - 65536)}};
    const Waypoints one = {{0, 0, 0, 0}};
    for (const auto& c : cases) {
        const Patrol route = Patrol::make(one, {7, c.y, 9});
        ASSERT_EQ(route.points.size(), 2u);
        EXPECT_EQ(route.points[1].radius, c.radius) << c.y;
        EXPECT_EQ(route.points[1].position, (std::array<int32_t, 2>{7, 9}));
    }
}

TEST(Patrol, StoredForm) {
    const Waypoints three = {{1, 2, 3, 4}, {-5, 6, -7, 8}, {9, 10, 11, 12}};
    const Patrol route = Patrol::make(three, {0, 0, 0});
    ASSERT_EQ(route.points.size(), 4u);
    const std::vector<uint8_t> bytes = codec::encode(route);
    EXPECT_EQ(bytes.front(), 4);
    // The closing point's action is the varint 0xFF 0xFF 0x03, then next and steer_delay.
    const std::vector<uint8_t> tail(bytes.end() - 5, bytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0xFF, 0xFF, 0x03, 0, 0}));
    // First point: zig-zag x 1 -> 2, z 3 -> 6, radius 1500 -> 3000 (0xB8 0x17), action 0.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1, bytes.begin() + 6),
              (std::vector<uint8_t>{2, 6, 0xB8, 0x17, 0}));

    auto back = codec::decode<Patrol>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, route);

    // A route whose next points past its end is still a readable route.
    Patrol past = route;
    past.next = past.points.size();
    past.steer_delay = -29;
    auto read = codec::decode<Patrol>(codec::encode(past));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, past);

    // An action past 16 bits and a truncated route are refused.
    std::vector<uint8_t> wide = bytes;
    wide[wide.size() - 3] = 0x07;  // 0x1FFFF
    EXPECT_FALSE(codec::decode<Patrol>(wide).ok());
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(codec::decode<Patrol>(std::span(bytes.data(), n)).ok()) << n;
}

}  // namespace
}  // namespace morvek_core::actor::patrol
