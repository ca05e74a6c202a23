#include "core/game/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/game/activation.h"
#include "tests/support/actor_world.h"
#include "tests/support/codec_checks.h"

namespace morvek_core::game::events {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::script::Event;
using morvek_test::ActorWorld;
using Bytes = std::vector<uint8_t>;

Event event(uint8_t kind, uint8_t target) {
    Event e;
    e.id = kind;
    e.actor = target;
    return e;
}

// A player and a guard with script identity 40 (slot 1), a second one
// (slot 2) of the same identity.
struct Cast {
    ActorWorld world;
    size_t player = world.spawn(morvek_test::kHeroKind, {morvek_test::kFloorX, 0, 3000}).value();
    size_t guard = world.spawn(morvek_test::kGuardKind, {morvek_test::kFloorX, 0, 4000}).value();
    size_t second = world.spawn(morvek_test::kGuardKind, {morvek_test::kFloorX, 0, 5000}).value();

    Cast() {
        world.actor(guard).script_kind = 40;
        world.actor(second).script_kind = 40;
    }
};

TEST(Events, NewArmsTheFirstStartEventOnItsActor) {
    struct Case {
        std::string name;
        std::vector<Event> events;
        void (*edit)(Cast&);
        std::optional<Slot> armed;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"no events", {}, [](Cast&) {}, std::nullopt, false},
        {"the player", {event(1, 255), event(0, 255)}, [](Cast&) {}, Slot{1, 0}, true},
        {"first of its kind", {event(0, 40), event(0, 255)}, [](Cast&) {}, Slot{0, 1}, true},
        {"first actor in roster order", {event(0, 40)},
         [](Cast& c) { c.world.roster.live = {0, 2, 1}; }, Slot{0, 2}, true},
        {"no actor of the identity", {event(0, 41), event(0, 255)}, [](Cast&) {}, std::nullopt, true},
        {"no start event", {event(3, 255)}, [](Cast&) {}, std::nullopt, true},
        {"actor gone",
         {event(0, 40)},
         [](Cast& c) {
             c.world.actor(c.guard).status = actor::state::State::Dead;
             c.world.actor(c.guard).motion.loops = -1;
         },
         std::nullopt, true},
        {"actor dead, its death still playing",
         {event(0, 40)},
         [](Cast& c) {
             c.world.actor(c.guard).status = actor::state::State::Dead;
             c.world.actor(c.guard).motion.loops = 0;
         },
         Slot{0, 1}, true},
    };
    for (const Case& c : cases) {
        Cast cast;
        c.edit(cast);
        const Events made = Events::make(c.events, cast.world.roster, cast.player);
        EXPECT_EQ(made.slots[0], c.armed) << c.name;
        EXPECT_FALSE(made.slots[1]) << c.name;
        EXPECT_EQ(made.enabled, c.enabled) << c.name;
        EXPECT_EQ(made.time, 0) << c.name;
        EXPECT_EQ(made.outcome, Outcome::Running) << c.name;
        EXPECT_FALSE(made.pending) << c.name;
        EXPECT_FALSE(made.dying) << c.name;
    }
}

Events busy() {
    Events e;
    e.time = -3;
    e.outcome = Outcome::GameOver;
    e.slots = {Slot{1, 2}, std::nullopt};
    e.pending = Pending{4, -5, 300};
    e.dying = true;
    e.enabled = false;
    return e;
}

TEST(Events, StoredFieldByField) {
    const Bytes bytes = codec::encode(busy());
    EXPECT_EQ(bytes, (Bytes{5, 2, 1, 1, 2, 0, 1, 4, 9, 0xD8, 0x04, 1, 0}));
    EXPECT_EQ(codec::decode<Events>(bytes).value(), busy());
    morvek_test::expect_refused<Events>(bytes, {
                                                   {"outcome 3", 1, 3, "Unknown variant index 3"},
                                                   {"slot marker 2", 2, 2, "Invalid option byte 2"},
                                                   {"dying 2", 11, 2, "Invalid bool byte 2"},
                                               });
    morvek_test::expect_truncations_end_early<Events>(bytes);
}

TEST(Events, JsonKeysInOrder) {
    EXPECT_EQ(codec::compact(codec::to_json(busy())),
              R"({"time":-3,"outcome":"GameOver","slots":[{"event":1,"target":2},null],)"
              R"("pending":{"event":4,"target_kind":-5,"clock":300},"dying":true,"enabled":false})");
}

TEST(Activation, StoredFieldByField) {
    const activation::Activation a{-2, 6, 130};
    const Bytes bytes = codec::encode(a);
    EXPECT_EQ(bytes, (Bytes{3, 12, 0x84, 0x02}));
    EXPECT_EQ(codec::decode<activation::Activation>(bytes).value(), a);
}

}  // namespace
}  // namespace morvek_core::game::events
