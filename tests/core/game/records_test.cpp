// The stored forms of the game's records that later rules fill in: every
// field in declaration order, nothing between them.
#include <gtest/gtest.h>

#include <vector>

#include "assets/codec.h"
#include "core/game/cinematic.h"
#include "core/game/hud.h"
#include "core/game/navigation.h"
#include "core/game/trial/state.h"
#include "tests/support/codec_checks.h"

namespace morvek_core::game {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(TrialState, StoredFieldByField) {
    EXPECT_EQ(codec::encode(trial::State{}), (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    trial::State s;
    s.phase = trial::phase::Failed{trial::Reason::Spotted, 300};
    s.final_clock = -2;
    s.focus = 5;
    s.remaining = 3;
    s.signal = trial::Signal{200, true};
    s.notice = trial::Notice{"Hi", 90};
    s.baselines = {1, -1, 2, -2};
    s.plate = std::array<int16_t, 2>{4, -4};
    const Bytes bytes = codec::encode(s);
    EXPECT_EQ(bytes, (Bytes{2, 2, 0xAC, 0x02, 3, 1, 5, 6, 1, 0xC8, 0x01, 1, 1, 2, 'H', 'i', 90, 2, 1, 4, 3, 1, 8, 7}));
    EXPECT_EQ(codec::decode<trial::State>(bytes).value(), s);
    trial::State cleared;
    cleared.phase = trial::phase::Cleared{7};
    EXPECT_EQ(codec::encode(cleared), (Bytes{1, 7, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    morvek_test::expect_refused<trial::State>(bytes, {
                                                         {"phase 3", 0, 3, "Unknown variant index 3"},
                                                         {"reason 4", 1, 4, "Unknown variant index 4"},
                                                         {"signal flag 2", 11, 2, "Invalid bool byte 2"},
                                                     });
    morvek_test::expect_truncations_end_early<trial::State>(bytes);
}

TEST(Cinematic, FreshOneIsAllZeroAndStoredInOrder) {
    // Fields 1 to 20: booleans, numbers, two empty byte strings, no caption
    // image, six tanka flags and levels, no sprites, five empty controlled
    // slots, the pan, and no command table.
    const Bytes fresh(34, 0);
    EXPECT_EQ(codec::encode(cinematic::Cinematic{}), fresh);
    cinematic::Cinematic c;
    c.active = true;
    c.pad = 0x8000;
    c.tail = 30;
    c.controlled[4] = cinematic::Controlled{3, 0x7FFF, -1};
    c.pan = morvek_assets::script::command::Pan::Value::P9;
    c.commands = std::vector<morvek_assets::script::Command>{};
    const Bytes bytes = codec::encode(c);
    EXPECT_EQ(codec::decode<cinematic::Cinematic>(bytes).value(), c);
    Bytes expected = {1, 0, 0, 0, 0x80, 0x80, 0x02, 30, 0, 0, 0, 0};  // up to the caption image
    expected.insert(expected.end(), 12, 0);                          // tanka flags and levels
    expected.insert(expected.end(), {0, 0});                         // no sprites, position 0
    expected.insert(expected.end(), {0, 0, 0, 0, 1, 3, 0xFE, 0xFF, 0x03, 1});  // the fifth slot
    expected.insert(expected.end(), {0, 9, 0, 0, 1, 0});  // focus, pan, wait, speed, an empty table
    EXPECT_EQ(bytes, expected);
    morvek_test::expect_refused<cinematic::Cinematic>(bytes, {{"active 2", 0, 2, "Invalid bool byte 2"}});
}

TEST(Navigation, StoredFieldByField) {
    navigation::Navigation n;
    EXPECT_EQ(codec::encode(n), (Bytes{0, 0, 0}));
    n.steer = -1;
    n.view = navigation::Viewpoint{{1, 2, 3}, {-1, -2, -3}};
    n.orbit = 910;
    const Bytes bytes = codec::encode(n);
    EXPECT_EQ(bytes, (Bytes{1, 1, 1, 2, 4, 6, 1, 3, 5, 1, 0x9C, 0x0E}));
    EXPECT_EQ(codec::decode<navigation::Navigation>(bytes).value(), n);
}

TEST(Hud, StoredFieldByField) {
    hud::Hud h;
    h.map.state = 2;
    h.map.offset = -1;
    h.map.shade = 40;
    h.map.lines = {hud::map::Line{{1, -1}, {2, -2}, {255, 0, 7}}};
    h.selected = items::kind::Kind::Teleport;
    h.cursor = 26;
    h.requests[0] = hud::LifeRequest{9, 30, 60, 90};
    const Bytes bytes = codec::encode(h);
    const Bytes head = {2, 1, 1, 40, 1, 2, 1, 4, 3, 255, 0, 7,  // the map
                        1, 24, 26, 0, 0,                        // selected, cursor, spin, strain phase
                        9, 60, 120, 0xB4, 0x01};                 // the first request
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);
    EXPECT_EQ(codec::decode<hud::Hud>(bytes).value(), h);
}

}  // namespace
}  // namespace morvek_core::game
