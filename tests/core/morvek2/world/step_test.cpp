#include "core/morvek2/world/step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
// Its sinks are its own, so it compiles the driver over them.
#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

namespace codec = morvek_assets::codec;
using morvek_core::effects::texture::TextureScroll;

// The area's World with its guard and hound, and the assets it was built
// from.
struct Area {
    assets::Assets assets;
    World world;
};

Area step_area_world() {
    const morvek_test::Morvek2Area area = morvek_test::playable_area();
    return {area.assets().value(), area.world(morvek_test::placed_layout(area)).value()};
}

TextureScroll scroll(std::array<int16_t, 2> offset, std::array<int16_t, 2> speed, uint16_t width, uint16_t height) {
    return {offset, speed, {64, 0, width, height}, {512, 256}};
}

TEST(Morvek2WorldStep, FinishRefusesCadencesOtherThanZeroOneAndThree) {
    for (const uint8_t cadence : {uint8_t(2), uint8_t(4), uint8_t(255)}) {
        Area a = step_area_world();
        a.world.tick = 7;
        const std::vector<uint8_t> before = codec::encode(a.world);
        const Status done = a.world.finish_recorded_update(a.assets, step::kNativeBudget, cadence);
        EXPECT_EQ(done.error(), "Invalid recorded Morvek 2 display cadence") << int(cadence);
        EXPECT_EQ(codec::encode(a.world), before) << int(cadence);
    }
    for (const uint8_t cadence : {uint8_t(0), uint8_t(1), uint8_t(3)}) {
        Area a = step_area_world();
        a.world.tick = 7;
        const Status done = a.world.finish_recorded_update(a.assets, step::kNativeBudget, cadence);
        ASSERT_TRUE(done.ok()) << int(cadence) << ": " << done.error();
        EXPECT_EQ(a.world.tick, 7u + cadence);
    }
}

TEST(Morvek2WorldStep, FinishAdvancesStampPhaseScrollsAndCounter) {
    Area a = step_area_world();
    World& w = a.world;
    w.tick = 0xFFFFFFFE;  // low bits 2; the counter wraps
    w.scene.tick = 0xFFFFFFFF;
    w.environment.scrolls = {scroll({250, 0}, {20, 0}, 16, 16), scroll({5, 0}, {-20, -1}, 10, 16),
                             scroll({7, 9}, {20, 20}, 0, 16)};
    ASSERT_TRUE(w.finish_recorded_update(a.assets, step::kNativeBudget, 3).ok());
    EXPECT_EQ(w.scene.tick, 1u);  // never 0
    EXPECT_EQ(w.environment.flame_palette, 2);
    EXPECT_EQ(w.tick, 1u);
    EXPECT_EQ(w.environment.scrolls[0].offset, (std::array<int16_t, 2>{14, 0}));
    // (5 - 20) as unsigned mod 160, and (0 - 1) as unsigned mod 256.
    EXPECT_EQ(w.environment.scrolls[1].offset, (std::array<int16_t, 2>{81, 255}));
    EXPECT_EQ(w.environment.scrolls[2].offset, (std::array<int16_t, 2>{7, 9}));  // zero width stays

    // `finish_tick` is cadence 1; the phase is the counter before it.
    ASSERT_TRUE(w.finish_tick(a.assets, step::kNativeBudget).ok());
    EXPECT_EQ(w.environment.flame_palette, 1);
    EXPECT_EQ(w.tick, 2u);
    EXPECT_EQ(w.scene.tick, 2u);
}

TEST(Morvek2WorldStep, FinishWithABadBudgetKeepsWhatRanBeforeActivation) {
    Area a = step_area_world();
    World& w = a.world;
    w.tick = 5;
    const uint32_t stamp = w.scene.tick;
    w.environment.scrolls = {scroll({0, 0}, {16, 0}, 16, 16)};
    const Status done = w.finish_recorded_update(a.assets, 9, 1);
    EXPECT_EQ(done.error(), "Morvek 2 activation budget must be 4–8");
    EXPECT_EQ(w.scene.tick, stamp + 1);
    EXPECT_EQ(w.environment.flame_palette, 1);
    EXPECT_EQ(w.environment.scrolls[0].offset[0], 16);
    EXPECT_EQ(w.tick, 6u);
}

TEST(Morvek2WorldStep, CadenceZeroRepeatsTheActivationFrame) {
    // The hound far beyond the view distance is put to sleep by every pass
    // that runs, which sees the counter after the cadence is added: each
    // frame at a multiple of 30 with cadence 0, once in three with 1.
    const size_t hound = 2;
    for (const uint8_t cadence : {uint8_t(0), uint8_t(1)}) {
        Area a = step_area_world();
        World& w = a.world;
        ASSERT_EQ(w.agents[hound].actor.kind, morvek_test::kAreaHound);
        const uint32_t start = 60 - cadence;
        w.tick = start;
        size_t passes = 0;
        for (int frame = 0; frame < 3; ++frame) {
            if (w.agents[hound].actor.flags & activation::kInactive) {
                ASSERT_TRUE(w.activate_actor(hound, a.assets).ok());
            }
            w.agents[hound].actor.position = {200000, 0, 200000};
            ASSERT_TRUE(w.finish_recorded_update(a.assets, step::kNativeBudget, cadence).ok());
            if (w.agents[hound].actor.flags & activation::kInactive) ++passes;
        }
        EXPECT_EQ(passes, cadence == 0 ? 3u : 1u) << int(cadence);
        EXPECT_EQ(w.tick, start + 3 * cadence);
    }
}

// Every event of a step in order: the controls' through the fixture's
// recording sink, the stage's as environment events.
struct StepRecord : morvek_test::ControlRecord, morvek_test::EnvironmentRecord {
    using morvek_test::ControlRecord::emit;
    using morvek_test::EnvironmentRecord::emit;
};

controls::HarnessEvents quiet;

mission::Mission in_phase(const mission::Phase& phase) {
    mission::Mission m;
    m.phase = phase;
    return m;
}

TEST(Morvek2WorldStep, AnAllInactiveWorldStillStepsItsWorld) {
    Area a = step_area_world();
    World& w = a.world;
    for (ai::runtime::Agent& agent : w.agents) agent.actor.flags |= activation::kInactive;
    w.controls.hud.frame.clear();
    const uint32_t stamp = w.scene.tick;
    StepRecord sink;
    const auto frame = w.step(0, a.assets, sink);
    ASSERT_TRUE(frame.ok()) << frame.error();
    EXPECT_FALSE(w.controls.hud.frame.empty());  // the HUD ran
    EXPECT_EQ(w.scene.tick, stamp + 1);
    EXPECT_EQ(w.tick, 1u);
    EXPECT_EQ(frame->fade, w.mission.fade);

    // The same step through the harness's sink, which hears no stage event.
    Area b = step_area_world();
    for (ai::runtime::Agent& agent : b.world.agents) agent.actor.flags |= activation::kInactive;
    b.world.controls.hud.frame.clear();
    const auto same = b.world.step(0, b.assets, quiet);
    ASSERT_TRUE(same.ok()) << same.error();
    EXPECT_EQ(same->encode(), frame->encode());
    EXPECT_EQ(codec::encode(b.world), codec::encode(w));
}

TEST(Morvek2WorldStep, ItemsAndHudGates) {
    using mission::phase::Ending;
    using mission::phase::Finished;
    using mission::phase::Playing;
    struct Case {
        const char* name;
        mission::Phase phase;
        bool open;
    };
    const Case cases[] = {
        {"playing", Playing{}, true},
        {"playing with an ending pending", Playing{mission::Outcome::AreaCleared}, true},
        {"ending", Ending{}, false},
        {"finished for 20", Finished{.finished_at = 20}, false},
        {"finished for 21", Finished{.finished_at = 21}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(step::items_open(in_phase(c.phase)), c.open) << c.name;
        Area a = step_area_world();
        World& w = a.world;
        w.mission.phase = c.phase;
        w.controls.hud.offset = 3;
        w.controls.hud.frame.clear();
        const auto frame = w.begin_recorded_update(0, a.assets, quiet);
        ASSERT_TRUE(frame.ok()) << c.name << ": " << frame.error();
        EXPECT_EQ(w.controls.hud.frame.empty(), !c.open) << c.name;
        EXPECT_EQ(w.controls.hud.offset, c.open ? 3u : 0u) << c.name;
        if (!c.open) {
            EXPECT_FALSE(frame->reticle) << c.name;
            EXPECT_FALSE(frame->item_byte) << c.name;
        }
    }
}

TEST(Morvek2WorldStep, PadGate) {
    using mission::phase::Finished;
    using mission::phase::Playing;
    EXPECT_TRUE(step::pad_open(in_phase(Playing{})));
    EXPECT_FALSE(step::pad_open(in_phase(Playing{mission::Outcome::Arrived})));
    EXPECT_FALSE(step::pad_open(in_phase(mission::phase::Ending{})));
    EXPECT_FALSE(step::pad_open(in_phase(Finished{.finished_at = 99})));

    // With an ending pending, a pressed pad steps as pad 0 would; in play
    // it reaches the player.
    auto stepped = [](uint16_t pad, std::optional<mission::Outcome> pending) {
        Area a = step_area_world();
        a.world.mission.phase = Playing{pending};
        const auto frame = a.world.step(pad, a.assets, quiet);
        EXPECT_TRUE(frame.ok()) << frame.error();
        return std::pair{codec::encode(a.world), frame.ok() ? frame->encode() : std::vector<uint8_t>{}};
    };
    EXPECT_EQ(stepped(0xFFFF, mission::Outcome::AreaCleared), stepped(0, mission::Outcome::AreaCleared));
    EXPECT_NE(stepped(0x0010, std::nullopt), stepped(0, std::nullopt));
}

TEST(Morvek2WorldStep, ASecondHalfFailureReturnsNoFrame) {
    Area a = step_area_world();
    World& w = a.world;
    // A collision slot of a scene model that does not exist fails the
    // collision pass, the step's last phase.
    ASSERT_TRUE(w.collision.insert(w.scene.models.size() + 5).ok());
    const uint32_t stamp = w.scene.tick;
    const auto frame = w.step(0, a.assets, quiet);
    EXPECT_EQ(frame.error(), "Missing coordinate");
    EXPECT_EQ(w.scene.tick, stamp + 1);
    EXPECT_EQ(w.tick, 1u);
}

TEST(Morvek2WorldStep, AReinforcementFailureEndsTheFirstHalf) {
    morvek_test::ReinforcementStage s = morvek_test::reinforcement_stage();
    World& w = s.world;
    // The decision's profile refresh keeps the request only while it can be
    // answered: all-active mode with witnessed kills.
    w.keep_all_active = true;
    w.configure_reinforcements({.count = 1, .witnessed_kills = true}, 0);
    morvek_test::request_as_coward(w);
    w.difficulty = 0;  // the alert refuses it after the recruit is placed
    const size_t before = w.agents.size();
    const uint32_t tick = w.tick;
    const auto frame = w.step(0, s.assets, quiet);
    EXPECT_EQ(frame.error(), "Invalid Morvek 2 alert difficulty");
    EXPECT_EQ(w.agents.size(), before + 1);  // the recruit stays
    EXPECT_EQ(w.tick, tick);                 // the second half never ran
}

// A sink that logs the first half's phases as they begin.
struct PhaseLog : StepRecord {
    std::vector<std::pair<step::Phase, size_t>> phases;
    void phase(step::Phase p, size_t slot) { phases.emplace_back(p, slot); }
};

TEST(Morvek2WorldStep, PhasesRunInOrderAndARecruitWaitsForTheNextFrame) {
    using P = step::Phase;
    morvek_test::ReinforcementStage s = morvek_test::reinforcement_stage();
    World& w = s.world;
    w.keep_all_active = true;  // the request outlives the profile refresh
    w.configure_reinforcements({.count = 1, .witnessed_kills = true}, 0);
    morvek_test::request_as_coward(w);
    w.agents[morvek_test::kStageVictim].actor.flags |= activation::kInactive;
    const size_t before = w.agents.size();
    auto expected = [&](size_t actors) {
        std::vector<std::pair<P, size_t>> e{{P::Bleeding, 0}, {P::Ambient, 0}, {P::Pad, 0}, {P::Camera, 0}};
        for (size_t slot = 0; slot < actors; ++slot)
            if (!(w.agents[slot].actor.flags & activation::kInactive)) e.emplace_back(P::Actor, slot);
        for (const P p : {P::Ribbons, P::Environment, P::Items, P::Hud, P::Training, P::Effects, P::Reinforcements,
                          P::Frame})
            e.emplace_back(p, 0);
        return e;
    };
    const auto first = expected(before);
    PhaseLog log;
    ASSERT_TRUE(w.step(0, s.assets, log).ok());
    // The recruit was placed in this step, after the actors ran.
    ASSERT_EQ(w.agents.size(), before + 1);
    ASSERT_FALSE(w.agents[before].actor.flags & activation::kInactive);
    EXPECT_EQ(log.phases, first);

    const auto second = expected(w.agents.size());
    log.phases.clear();
    ASSERT_TRUE(w.step(0, s.assets, log).ok());
    EXPECT_EQ(log.phases, second);
    EXPECT_NE(std::find(second.begin(), second.end(), std::pair{P::Actor, before}), second.end());

    // A mission finished 20 frames ago skips the items, not the HUD.
    w.mission.phase = mission::phase::Finished{.finished_at = 20};
    log.phases.clear();
    ASSERT_TRUE(w.step(0, s.assets, log).ok());
    EXPECT_EQ(std::count(log.phases.begin(), log.phases.end(), std::pair{P::Items, size_t(0)}), 0);
    EXPECT_EQ(std::count(log.phases.begin(), log.phases.end(), std::pair{P::Hud, size_t(0)}), 1);
}

// A scripted pad: directions, buttons and rests in a fixed pattern.
uint16_t scripted_pad(size_t step) {
    constexpr uint16_t kPads[] = {0x0000, 0x0010, 0x0010, 0x0030, 0x0040, 0x0080, 0x0004, 0x0000, 0x0020, 0x0100};
    return kPads[(step / 7) % std::size(kPads)];
}

// The reinforcement stage with all-active mode, a coward calling at once
// and witnessed kills on, and a trap scroll running.
morvek_test::ReinforcementStage calling_stage() {
    morvek_test::ReinforcementStage s = morvek_test::reinforcement_stage();
    World& w = s.world;
    w.keep_all_active = true;
    w.configure_reinforcements({.count = 3, .random = true, .witnessed_kills = true}, 0);
    morvek_test::request_as_coward(w);
    w.environment.scrolls = {scroll({0, 0}, {-20, 7}, 10, 16)};
    return s;
}

// FNV-1a of a step's bytes: 1,800 Worlds of every run are too many to keep.
uint64_t digest(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xCBF29CE484222325u;
    for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001B3u;
    return h;
}

struct StepRun {
    std::vector<uint64_t> worlds;
    std::vector<uint64_t> frames;
    std::vector<uint8_t> first_world;  // after the first step, whole
};

// Steps `from` to `to` of the script, keeping the digests of every World's
// and Frame's bytes.
void run_steps(World& w, assets::Assets& assets, size_t from, size_t to, StepRun& run) {
    for (size_t i = from; i < to; ++i) {
        const auto frame = w.step(scripted_pad(i), assets, quiet);
        ASSERT_TRUE(frame.ok()) << i << ": " << frame.error();
        ASSERT_TRUE(w.advance_mission(assets).ok()) << i;
        const std::vector<uint8_t> bytes = codec::encode(w);
        if (i == 0) run.first_world = bytes;
        run.frames.push_back(digest(frame->encode()));
        run.worlds.push_back(digest(bytes));
    }
}

TEST(Morvek2WorldStep, RunsAreByteIdenticalTwiceAndAcrossRestore) {
    constexpr size_t kSteps = 1800, kSave = 900;
    StepRun first, second, resumed;
    {
        morvek_test::ReinforcementStage s = calling_stage();
        run_steps(s.world, s.assets, 0, kSteps, first);
    }
    {
        morvek_test::ReinforcementStage s = calling_stage();
        run_steps(s.world, s.assets, 0, kSteps, second);
    }
    ASSERT_EQ(first.worlds.size(), kSteps);
    for (size_t i = 0; i < kSteps; ++i) {
        ASSERT_EQ(first.worlds[i], second.worlds[i]) << i;
        ASSERT_EQ(first.frames[i], second.frames[i]) << i;
    }
    {
        morvek_test::ReinforcementStage s = calling_stage();
        run_steps(s.world, s.assets, 0, kSave, resumed);
        auto restored = codec::decode<World>(codec::encode(s.world));
        ASSERT_TRUE(restored.ok()) << restored.error();
        ASSERT_TRUE(restored->validate().ok());
        run_steps(*restored, s.assets, kSave, kSteps, resumed);
    }
    for (size_t i = kSave; i < kSteps; ++i) {
        ASSERT_EQ(resumed.worlds[i], first.worlds[i]) << i;
        ASSERT_EQ(resumed.frames[i], first.frames[i]) << i;
    }
    // The call happened: three or fewer recruits joined in the first step.
    World w = codec::decode<World>(first.first_world).value();
    EXPECT_GT(w.agents.size(), 4u);
    EXPECT_LE(w.agents.size(), 7u);
}

// A host steps into two frames that take turns, each holding the frame
// before the last: whatever a frame held, the step writes the same frame
// as one made fresh, and the run is the same.
TEST(Morvek2WorldStep, AStepIntoAReusedFrameWritesTheFreshFrame) {
    constexpr size_t kSteps = 300;
    morvek_test::ReinforcementStage fresh = calling_stage();
    morvek_test::ReinforcementStage reused = calling_stage();
    fresh.world.effects = reused.world.effects = morvek_test::busy_effects();
    // Stale content in every part of both frames.
    frame::Frame stale;
    stale.lesson_cue = 7;
    stale.course_entered = 2;
    stale.new_lesson = stale.lesson_flag = true;
    stale.effects = morvek_test::busy_effects_frame();
    stale.reticle = std::pair<int16_t, bool>{40, true};
    stale.item_byte = 9;
    stale.fade = 3;
    stale.sounds[0] = audio::Sound{};
    frame::Frame frames[2] = {stale, stale};
    for (size_t i = 0; i < kSteps; ++i) {
        const auto made = fresh.world.step(scripted_pad(i), fresh.assets, quiet);
        ASSERT_TRUE(made.ok()) << i << ": " << made.error();
        frame::Frame& into = frames[i % 2];
        const auto stepped = reused.world.step(into, scripted_pad(i), reused.assets, quiet);
        ASSERT_TRUE(stepped.ok()) << i << ": " << stepped.error();
        ASSERT_EQ(into, *made) << i;
        ASSERT_TRUE(fresh.world.advance_mission(fresh.assets).ok()) << i;
        ASSERT_TRUE(reused.world.advance_mission(reused.assets).ok()) << i;
    }
    EXPECT_EQ(codec::encode(reused.world), codec::encode(fresh.world));
}

TEST(Morvek2WorldStep, ACallsDrawsInAStep) {
    // The phases before the reinforcements draw the same either way (the
    // ambient cue here); the call then takes one draw for the group size,
    // after all of theirs, and each recruit's placement draws its stock, as
    // many as a lone placement takes.
    struct Counted {
        random::Random initial;
        uint64_t calls = 0;
        size_t recruits = 0;
    };
    auto draws = [](uint16_t count, bool random, bool call) {
        morvek_test::ReinforcementStage s = morvek_test::reinforcement_stage();
        World& w = s.world;
        w.configure_reinforcements({.count = count, .random = random}, 0);
        if (call) {
            morvek_test::request_as_coward(w);
        }
        // Asleep, the caller makes no decision: its profile refresh would
        // drop the hand-made request, and its draws would differ.
        w.agents[morvek_test::kStageCaller].actor.flags |= activation::kInactive;
        Counted out{w.random};
        const size_t agents = w.agents.size();
        EXPECT_TRUE(w.step(0, s.assets, quiet).ok());
        out.calls = w.random.calls - out.initial.calls;
        out.recruits = w.agents.size() - agents;
        return out;
    };
    const Counted without = draws(3, true, false);
    EXPECT_EQ(without.recruits, 0u);
    const Counted one = draws(1, false, true);
    ASSERT_EQ(one.recruits, 1u);
    const uint64_t per_recruit = one.calls - without.calls;
    const Counted grouped = draws(3, true, true);
    EXPECT_EQ(grouped.calls, without.calls + 1 + grouped.recruits * per_recruit);
    random::Random group_draw = grouped.initial;
    group_draw.advance(without.calls);
    EXPECT_EQ(grouped.recruits, size_t(group_draw.next() % 3 + 1));
}

}  // namespace
}  // namespace morvek_core::morvek2::world
