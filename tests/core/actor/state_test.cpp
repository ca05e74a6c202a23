/*
 * Checks how an action number from a motion becomes a State, and how that State is compared, named
 * and stored. A State is either one of the named values, numbered 0 to 17, or an unsupported form
 * that carries its own number. The tests follow that split from conversion through printing to the
 * codec, where both forms must survive a round trip and bad bytes must surface as errors.
 */
#include "core/actor/state.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/motion_printers.h"

namespace morvek_core::actor::state {
namespace {

namespace codec = morvek_assets::codec;

TEST(ActorState, FromMotion) {
    struct Case {
        int16_t action;
        State want;
    };
    // The high byte, taken as signed, picks the state and the low byte has no effect: 0x0C40 gives
    // 12, Wall, while -32768 gives -128, which has no name and is carried as unsupported.
    const Case cases[] = {
        {0, State::Normal},
        {0x00FF, State::Normal},
        {0x0100, State::Action},
        {0x0C40, State::Wall},
        {0x1105, State::Dead},
        {0x11FF, State::Dead},
        {0x1200, State::unsupported(18)},
        {0x7FFF, State::unsupported(127)},
        {-1, State::unsupported(-1)},
        {-32768, State::unsupported(-128)},
    };
    for (const auto& c : cases) EXPECT_EQ(State::from_motion(c.action), c.want) << c.action;
}

TEST(ActorState, NumbersAndNames) {
    EXPECT_EQ(State::unsupported(18).number(), 18);
    EXPECT_EQ(State(State::Dead).number(), 17);
    EXPECT_EQ(State::unsupported(-128).number(), -128);
    EXPECT_EQ(State().number(), 0);

    EXPECT_EQ(State(State::Normal).name(), "Normal");
    EXPECT_EQ(State(State::CeilingHang).name(), "CeilingHang");
    EXPECT_EQ(State(State::AimShuriken).name(), "AimShuriken");
    EXPECT_EQ(State(State::Dead).name(), "Dead");
    EXPECT_EQ(State::unsupported(18).name(), "Unsupported(18)");
    EXPECT_EQ(State::unsupported(-1).name(), "Unsupported(-1)");

    // The carried form never equals the named state of the same number.
    EXPECT_NE(State::unsupported(5), State(State::Engage));
    EXPECT_EQ(State::unsupported(5).number(), State(State::Engage).number());
    EXPECT_FALSE(State(State::Engage).is_unsupported());
    EXPECT_EQ(State::unsupported(5).named(), std::nullopt);
    EXPECT_EQ(State(State::Engage).named(), State::Engage);
}

// A record holding a state, to show that a bad state fails the whole read.
struct Holder {
    State state;
    int16_t after = 0;
    MORVEK_FIELDS(state, after)
    bool operator==(const Holder&) const = default;
};

TEST(ActorState, StoredForm) {
    EXPECT_EQ(codec::encode(State(State::Normal)), (std::vector<uint8_t>{0}));
    EXPECT_EQ(codec::encode(State(State::Dead)), (std::vector<uint8_t>{17}));
    // Index 18, one past Dead, marks the carried form; its number follows as a zig-zag varint, so
    // -1 becomes 1 and 18 becomes 36.
    EXPECT_EQ(codec::encode(State::unsupported(-1)), (std::vector<uint8_t>{18, 0x01}));
    EXPECT_EQ(codec::encode(State::unsupported(18)), (std::vector<uint8_t>{18, 36}));

    // Engage and unsupported(5) share a number, so the round trip must preserve the form as well.
    for (const State s : {State(State::Engage), State::unsupported(5), State::unsupported(-32768),
                          State::unsupported(32767), State(State::Dead)}) {
        auto back = codec::decode<State>(codec::encode(s));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, s);
    }

    // Index 19 is past the carried form's 18, so the error reaches the enclosing record.
    auto refused = codec::decode<Holder>(std::vector<uint8_t>{19, 0});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Unknown variant index 19");
    // A carried number past 16 bits: the zig-zag of 40000.
    codec::Writer w;
    w.varint(18);
    w.varint(80000);
    EXPECT_FALSE(codec::decode<State>(w.bytes).ok());
    EXPECT_EQ(codec::decode<State>(std::vector<uint8_t>{18}).error(), codec::ended_early().message);
    // Zig-zag 10 is 5 and 4 is 2: the state consumes exactly two bytes, leaving the last for the
    // next field.
    EXPECT_EQ(codec::decode<Holder>(std::vector<uint8_t>{18, 10, 4}).value(), (Holder{State::unsupported(5), 2}));
}

}  // namespace
}  // namespace morvek_core::actor::state
