#include "core/actor/combat.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/codec_checks.h"

namespace morvek_core::actor::combat {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

// No cry, no requests, options off.
const Bytes kNewGame = {0, 0, 4, 4, 50, 50, 0, 4, 50, 50, 0, 4, 0, 0, 0, 0};

TEST(CombatRecord, StoredForm) {
    EXPECT_EQ(codec::encode(Combat{}), kNewGame);

    Combat c;
    c.death_voice = 200;
    c.dismemberment.enabled = true;
    c.dismemberment.head_rest = game::dismemberment::HeadRest::FaceUp;
    c.request_life(3, -1, 120);
    c.armor = true;
    c.attack_assist = true;
    const Bytes expected = {1, 0xC8, 0x01,                       // the cry is due for actor 200
                            1, 4, 4, 50, 50, 0, 4, 50, 50, 0, 1,  // dismemberment on, heads face up
                            1, 3, 1, 0xF0, 0x01,                 // one request: actor 3, health -1 of 120
                            1, 0, 1};
    EXPECT_EQ(codec::encode(c), expected);
    EXPECT_EQ(codec::decode<Combat>(expected).value(), c);
}

TEST(CombatRecord, StoredFormRefusals) {
    morvek_test::expect_refused<Combat>(kNewGame, {
        {"death_voice presence 2", 0, 2, "Invalid option byte 2"},
        {"a dismemberment boolean 2", 1, 2, "Invalid bool byte 2"},
        {"head_rest 5", 11, 5, "Unknown variant index 5"},
        {"armor 2", 13, 2, "Invalid bool byte 2"},
        {"attack_assist 2", 15, 2, "Invalid bool byte 2"},
    });
    // A request whose health does not fit 16 bits.
    Bytes wide = kNewGame;
    wide[12] = 1;
    wide.insert(wide.begin() + 13, {0, 0x80, 0x80, 0x04, 0});
    EXPECT_EQ(codec::decode<Combat>(wide).error(), "Variable-length integer exceeds 16 bits");
    morvek_test::expect_truncations_end_early<Combat>(kNewGame);
}

TEST(CombatRecord, RequestsForOneActorAreAllKeptInOrder) {
    Combat c;
    c.request_life(5, 80, 100);
    c.request_life(5, 0, 100);
    c.request_life(2, 30, 40);
    EXPECT_EQ(c.life_requests, (std::vector<LifeRequest>{{5, 80, 100}, {5, 0, 100}, {2, 30, 40}}));
}

}  // namespace
}  // namespace morvek_core::actor::combat
