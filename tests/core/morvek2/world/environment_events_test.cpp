#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/morvek2/world/environment_events.h"

namespace morvek_core::morvek2::world {
namespace {

struct Inner {
    std::vector<environment::Event> events;
    morvek_assets::Status emit(const environment::Event& event) {
        events.push_back(event);
        return {};
    }
};

TEST(Morvek2AlertEvents, AlertSetsTheGlobalAlarmByKindAndDifficulty) {
    struct Case {
        uint8_t kind;
        uint8_t difficulty;
        int16_t counter;
    };
    // Difficulty 3's raise is negative: the shifts are unsigned on 16 bits.
    const std::array<int16_t, 3> raise = {1000, 400, -4};
    for (const Case& c : std::vector<Case>{
             {2, 1, 750}, {1, 1, 500}, {0, 1, 1000}, {7, 1, 1000}, {1, 2, 200}, {1, 3, 32766}, {2, 3, -16387}}) {
        SCOPED_TRACE(int(c.kind) * 10 + c.difficulty);
        ai::runtime::System ai;
        Inner inner;
        AlertEvents<Inner> sink{ai, raise, c.difficulty, inner};
        ASSERT_TRUE(sink.emit(environment::event::Alert{{5, -6, 7}, c.kind}).ok());
        EXPECT_EQ(ai.global.perception.alert.remaining, c.counter);
        EXPECT_EQ(ai.global.perception.alert.position, (math::Vector3<int32_t>{5, -6, 7}));
        EXPECT_TRUE(inner.events.empty());
    }
}

TEST(Morvek2AlertEvents, DifficultyOutsideOneToThreeFailsAndChangesNothing) {
    const std::array<int16_t, 3> raise = {1000, 1000, 1000};
    for (const uint8_t difficulty : {0, 4}) {
        ai::runtime::System ai;
        Inner inner;
        AlertEvents<Inner> sink{ai, raise, difficulty, inner};
        EXPECT_EQ(sink.emit(environment::event::Alert{{}, 0}).error(), "Invalid Morvek 2 alert difficulty");
        EXPECT_EQ(ai.global.perception.alert, ai::status::Alert{});
    }
}

TEST(Morvek2AlertEvents, OtherEventsPassToTheInnerSinkUnchanged) {
    const std::array<int16_t, 3> raise = {1000, 1000, 1000};
    ai::runtime::System ai;
    Inner inner;
    AlertEvents<Inner> sink{ai, raise, 0, inner};  // the difficulty is read for alerts only
    const std::vector<environment::Event> events = {environment::event::Pickup{{1, 2, 3}, 9},
                                                    environment::event::Explosion{{4, 5, 6}, true}};
    for (const auto& e : events) ASSERT_TRUE(sink.emit(e).ok());
    EXPECT_EQ(inner.events, events);
    EXPECT_EQ(ai.global.perception.alert, ai::status::Alert{});
}

}  // namespace
}  // namespace morvek_core::morvek2::world
