// A scripted fight through whole actor frames: blows land through the
// contacts, the hit cue and the hurt body; a knock-down and getting up, the
// charm's resurrection and two deaths; run twice and across a save alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/update/actor.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
namespace codec = morvek_assets::codec;
using m2::actor::State;

constexpr uint16_t kKnockBack = 0x0A21;
constexpr uint16_t kLandBack = 0x0A23;
constexpr uint16_t kLying = 0x0A25;
constexpr uint16_t kGetUp = 0x0A26;

struct Blow {
    uint32_t frame;
    size_t victim;
    uint8_t power;
};

// The guard's blade, read by the victim's frame.
constexpr Blow kBlows[] = {
    {10, kControlHeroSlot, 10},        // a flinch
    {20, kControlCivilianSlot, 10},    // a flinch
    {40, kControlCivilianSlot, 250},   // knocked down, lies, gets up
    {70, kControlHeroSlot, 30},        // a flinch
    {120, kControlHeroSlot, 250},      // the charm brings the player back
    {190, kControlCivilianSlot, 250},  // knocked dead
    {200, kControlHeroSlot, 250},      // knocked dead, no charm left
};
constexpr uint32_t kUpdates = 300;
constexpr uint32_t kSaved = 150;

// What each frame left of the two fighters.
struct Seen {
    State state;
    uint16_t action;
    int16_t health;
    bool operator==(const Seen&) const = default;
};
struct Trace {
    std::vector<Seen> hero, civilian;
};

ControlWorld prepared() {
    ControlWorld w = fight_world();
    resurrection_ready(w, {{2, {3000, -7, 3000}}, {4, {9000, 0, 9000}}}, {9, 9, 9});
    return w;
}

morvek_assets::Status fight(ControlWorld& w, FrameRecord& sink, Trace& trace, uint32_t from, uint32_t to) {
    for (uint32_t k = from; k < to; ++k) {
        for (const Blow& b : kBlows)
            if (b.frame == k) blow(w, b.victim, b.power);
        MORVEK_TRY(fight_frame(w, sink));
        for (const auto& [slot, seen] : {std::pair{kControlHeroSlot, &trace.hero}, {kControlCivilianSlot, &trace.civilian}}) {
            const m2::actor::Actor& a = w.actor(slot);
            seen->push_back({a.state.value(), uint16_t(a.motion.action), a.health});
        }
    }
    return {};
}

// The first frame at or after `from` whose record satisfies `test`.
template <class Test>
size_t first(const std::vector<Seen>& seen, size_t from, Test test) {
    const auto found = std::find_if(seen.begin() + long(from), seen.end(), test);
    return size_t(found - seen.begin());
}

bool in_action(const Seen& s, uint16_t action) { return s.action == action; }

TEST(Morvek2HitFight, ThreeHundredUpdatesRunTwiceAndAcrossASaveAlike) {
    ControlWorld once = prepared();
    FrameRecord sink;
    Trace trace;
    const auto status = fight(once, sink, trace, 0, kUpdates);
    ASSERT_TRUE(status.ok()) << status.error();

    // The flinches cost health and pass.
    EXPECT_EQ(trace.hero[9], (Seen{State::Normal, 0x0000, 100}));
    EXPECT_EQ(trace.hero[10].state, State::Hurt);
    EXPECT_LT(trace.hero[10].health, 100);
    EXPECT_EQ(trace.hero[60].state, State::Normal);
    EXPECT_LT(trace.civilian[20].health, 100);

    // Knocked down alive: flight, landing, lying, getting up, standing.
    const auto& civilian = trace.civilian;
    EXPECT_EQ(civilian[40].action, kKnockBack);
    EXPECT_GT(civilian[40].health, 0);
    const size_t landed = first(civilian, 40, [](const Seen& s) { return in_action(s, kLandBack); });
    const size_t lying = first(civilian, landed, [](const Seen& s) { return in_action(s, kLying); });
    const size_t rising = first(civilian, lying, [](const Seen& s) { return in_action(s, kGetUp); });
    const size_t standing = first(civilian, rising, [](const Seen& s) { return s.state == State::Normal; });
    EXPECT_LT(standing, size_t(190));
    // Each knock has its rumble; only the landing of a living body its own.
    const std::vector<std::string> texts = sink_texts(sink);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Rumble { action: Knockdown, kind: 3, strength: 4 }"), 3);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Rumble { action: Knockdown, kind: 2, strength: 1 }"), 1);

    // The charm: back at full health, never hurt by that blow.
    EXPECT_EQ(trace.hero[120], (Seen{State::Normal, 0x0000, 100}));
    const m2::actor::Actor& hero = once.actor(kControlHeroSlot);
    EXPECT_EQ(hero.inventory.resurrections, 0);
    EXPECT_TRUE(once.world.resurrecting);
    EXPECT_EQ(std::count_if(once.world.items.entries.begin(), once.world.items.entries.end(),
                            [](const auto& e) {
                                return std::holds_alternative<m2::items::resurrection::Resurrection>(e.state);
                            }),
              1);

    // Two deaths: knocked dead, landing, lying, then dead.
    for (const auto& [seen, blow_at] : {std::pair{&trace.civilian, size_t(190)}, {&trace.hero, size_t(200)}}) {
        EXPECT_EQ((*seen)[blow_at], (Seen{State::Hurt, kKnockBack, 0}));
        const size_t dead = first(*seen, blow_at, [](const Seen& s) { return s.state == State::Dead; });
        ASSERT_LT(dead, size_t(kUpdates));
        EXPECT_EQ((*seen)[dead - 1].action, kLying);
        EXPECT_TRUE(std::all_of(seen->begin() + long(dead), seen->end(),
                                [](const Seen& s) { return s.state == State::Dead && s.health == 0; }));
    }
    EXPECT_GT(once.world.random.calls, 0u);

    // The same script again gives the same world and the same calls.
    ControlWorld twice = prepared();
    FrameRecord again;
    Trace retrace;
    ASSERT_TRUE(fight(twice, again, retrace, 0, kUpdates).ok());
    const auto bytes = codec::encode(once.world);
    EXPECT_EQ(codec::encode(twice.world), bytes);
    EXPECT_EQ(again.calls, sink.calls);
    EXPECT_EQ(retrace.hero, trace.hero);

    // Saved at 150, restored and continued: the unbroken run's bytes.
    ControlWorld resumed = prepared();
    FrameRecord continued;
    Trace split;
    ASSERT_TRUE(fight(resumed, continued, split, 0, kSaved).ok());
    auto restored = codec::decode<m2::world::World>(codec::encode(resumed.world));
    ASSERT_TRUE(restored.ok()) << restored.error();
    resumed.world = std::move(*restored);
    ASSERT_TRUE(fight(resumed, continued, split, kSaved, kUpdates).ok());
    EXPECT_EQ(codec::encode(resumed.world), bytes);
    EXPECT_EQ(continued.calls, sink.calls);
    EXPECT_EQ(split.civilian, trace.civilian);
}

}  // namespace

namespace {

// Whether the guard's blade hurts the player in a whole frame: whenever its
// pad program drives it, with or without the sheathing switch; an
// invulnerable player keeps its health.
TEST(Morvek2HitFight, ThePlayerIsHurtWhileItsPadDrivesIt) {
    enum class Switch { None, Off, On };
    struct Case {
        const char* what;
        Switch sheathing;
        bool drawn;
        bool invulnerable;
        m2::ai::Program program;
        bool hurt;
    };
    const m2::ai::Program pad = m2::ai::Program::PlayerOne;
    const Case cases[] = {
        {"no sheathing state", Switch::None, false, false, pad, true},
        {"switch off", Switch::Off, false, false, pad, true},
        {"switch on, weapon sheathed", Switch::On, false, false, pad, true},
        {"switch on, weapon drawn", Switch::On, true, false, pad, true},
        {"invulnerable", Switch::On, false, true, pad, false},
        {"no pad program", Switch::On, false, false, m2::ai::Program::Disabled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlWorld w = fight_world();
        m2::actor::Actor& hero = w.actor(kControlHeroSlot);
        w.world.agents[kControlHeroSlot].behavior.programs.idle = c.program;
        if (c.sheathing == Switch::None) hero.sheathing.reset();
        if (c.sheathing == Switch::Off) hero.sheathing->settings.enabled = false;
        if (c.drawn) hero.flags |= m2::actor::kWeaponDrawn;
        hero.invulnerable = c.invulnerable;
        FrameRecord sink;
        blow(w, kControlHeroSlot, 10);
        ASSERT_TRUE(fight_frame(w, sink).ok());
        EXPECT_EQ(hero.health < 100, c.hurt);
        // An invulnerable player still reels from the blow.
        EXPECT_EQ(hero.state.value() == State::Hurt, c.hurt || c.invulnerable);
    }
}

}  // namespace
