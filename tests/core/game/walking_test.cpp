/*
 * Checks the walking state's binary and JSON forms, and the rule by which its latch sets and
 * clears the held flag.
 */
#include "core/game/walking.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "tests/support/codec_checks.h"

namespace morvek_core::game::walking {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(WalkingState, StoredAndJsonForms) {
    const State s{300, true};
    const Bytes bytes = codec::encode(s);
    // 300 is stored as a varint, low seven bits first: 0x2C with the continue bit gives 0xAC, then
    // 2. One byte for the bool follows.
    EXPECT_EQ(bytes, (Bytes{0xAC, 0x02, 1}));
    EXPECT_EQ(codec::decode<State>(bytes).value(), s);
    morvek_test::expect_refused<State>(bytes, {{"held 2", 2, 2, "Invalid bool byte 2"}});
    morvek_test::expect_truncations_end_early<State>(bytes);
    EXPECT_EQ(codec::compact(codec::to_json(s)), R"({"clip":300,"held":true})");
    // The game's optional state: absent while the edit is off.
    EXPECT_EQ(codec::encode(std::optional<State>()), (Bytes{0}));
}

TEST(WalkingState, LatchWalksOnlyWithGameplayInput) {
    State s{4, false};
    s.latch(true, true);
    EXPECT_TRUE(s.held);
    s.latch(false, true);
    EXPECT_FALSE(s.held);
    // The flag is set again first, so the false below can only come from the second argument.
    s.latch(true, true);
    s.latch(true, false);
    EXPECT_FALSE(s.held);
}

}  // namespace
}  // namespace morvek_core::game::walking
