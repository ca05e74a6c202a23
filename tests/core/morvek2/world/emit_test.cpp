/*
 * Drives world event emission and the voice queue against recording sinks, then checks what
 * reached the sink and in what state. The emission tests cover the order of control updates and
 * sink calls, the emitter and listener data sent with an event, and the errors for an absent actor
 * or listener. The voice tests queue voices on an actor, flush them through the world as events,
 * and check how an action request reports its outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

using morvek_test::ControlRecord;
using morvek_test::ControlWorld;
using morvek_test::kControlGuardSlot;
using morvek_test::kControlHeroSlot;

// Records, with each call, whether the HUD already showed the emitter's bar.
struct HudWitness {
    // Held by reference so that emit reads the HUD as it stands during the call; the world must
    // outlive the witness.
    const World& world;
    std::vector<bool> bar_shown;

    morvek_assets::Status emit(const controls::Emitter& emitter, const controls::Event&, random::Random&) {
        bool shown = false;
        // A HUD slot can be empty, so it is tested before its actor is read.
        for (const auto& slot : world.controls.hud.enemies) shown = shown || (slot && slot->actor == emitter.index);
        bar_shown.push_back(shown);
        return {};
    }
    void blood(size_t, size_t, const math::Vector3<int32_t>&) {}
    void gunshot(const math::Vector3<int32_t>&, const math::Vector3<int32_t>&, uint8_t) {}
    void melee_hit(size_t) {}
};

TEST(Morvek2WorldEmit, ControlsObserveBeforeTheSink) {
    ControlWorld w = ControlWorld::create();
    HudWitness sink{w.world, {}};
    ASSERT_TRUE(w.world.emit(kControlGuardSlot, controls::event::ShowHealth{}, sink).ok());
    // One true entry proves two things: the sink was called exactly once, and the guard's bar was
    // already in the HUD by then.
    EXPECT_EQ(sink.bar_shown, std::vector<bool>{true});
}

TEST(Morvek2WorldEmit, EmitterCarriesTheCameraActorsListener) {
    ControlWorld w = ControlWorld::create();
    w.world.view_distance = 16000;
    w.actor(kControlHeroSlot).position = {100, -20, 300};
    w.actor(kControlHeroSlot).rotation.y = 1024;
    // Differs from the guard's slot index, so the voice check below can't pass by mistaking one
    // for the other.
    w.world.instances[kControlGuardSlot].cast_slot = 6;
    ControlRecord sink;
    ASSERT_TRUE(w.world.emit(kControlGuardSlot, controls::event::Voice{9}, sink).ok());
    ASSERT_EQ(sink.calls.size(), 1u);
    const morvek_test::SinkCall& call = sink.calls[0];
    EXPECT_EQ(call.what, "Voice(9)");
    EXPECT_EQ(call.index, kControlGuardSlot);
    // Position and yaw arrive unchanged, while the view distance of 16000 is expected as 1000, a
    // sixteenth of it.
    EXPECT_EQ(call.listener, (audio::Listener{{100, -20, 300}, 1000, 1024}));
    EXPECT_EQ(call.listener_actor, kControlHeroSlot);
    EXPECT_EQ(call.voice, 6);
}

// An event the current actor raises for another (a struck player's
// attacker's voice) sounds where that other stands, heard at the camera
// actor, which may be the current one.
TEST(Morvek2WorldEmit, AnotherActorsEventSoundsFromThatActor) {
    ControlWorld w = ControlWorld::create();
    w.actor(kControlHeroSlot).position = {100, -20, 300};
    w.actor(kControlGuardSlot).position = {4000, 0, -2500};
    w.world.instances[kControlGuardSlot].cast_slot = 6;
    ControlRecord sink;
    // The driver runs for the hero, so the guard's index, position and voice below can't come from
    // the current actor.
    auto driver = controls::Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    ASSERT_TRUE(driver.context
                    .emit_other(w.actor(kControlHeroSlot), kControlGuardSlot, controls::event::Voice{9}, w.world.random)
                    .ok());
    ASSERT_EQ(sink.calls.size(), 1u);
    const morvek_test::SinkCall& call = sink.calls[0];
    EXPECT_EQ(call.index, kControlGuardSlot);
    EXPECT_EQ(call.at, (math::Vector3<int32_t>{4000, 0, -2500}));
    EXPECT_EQ(call.voice, 6);
    EXPECT_EQ(call.listener.position, (math::Vector3<int32_t>{100, -20, 300}));
    EXPECT_EQ(call.listener_actor, kControlHeroSlot);
}

TEST(Morvek2WorldEmit, MissingActorOrListenerFails) {
    ControlWorld w = ControlWorld::create();
    ControlRecord sink;
    // The agent count is the first index past the end, so no actor stands there.
    EXPECT_EQ(w.world.emit(w.world.agents.size(), controls::event::Dust{}, sink).error(),
              "Missing Morvek 2 event actor");
    // The emitter is valid this time, which leaves the camera actor as the sole cause of the
    // error.
    w.world.controls.camera_actor = 9;
    EXPECT_EQ(w.world.emit(kControlHeroSlot, controls::event::Dust{}, sink).error(),
              "Missing Morvek 2 sound listener");
    // Both failures must occur before anything is handed to the sink.
    EXPECT_TRUE(sink.calls.empty());
}

TEST(Morvek2Voices, VoicesWaitAndLeaveInOrderAsTheActorsEvents) {
    ControlWorld w = ControlWorld::create();
    frame::Voices voices{w.tables(), {}};
    voices.voice(w.actor(kControlGuardSlot), 9);
    // 9 goes in before 3, so sorting by number would fail the order checks below.
    voices.voice(w.actor(kControlGuardSlot), 3);
    ControlRecord sink;
    EXPECT_TRUE(sink.calls.empty());
    ASSERT_TRUE(voices.flush(w.world, kControlGuardSlot, sink).ok());
    ASSERT_EQ(sink.calls.size(), 2u);
    EXPECT_EQ(sink.calls[0].what, "Voice(9)");
    EXPECT_EQ(sink.calls[1].what, "Voice(3)");
    EXPECT_EQ(sink.calls[1].index, kControlGuardSlot);
    // Flushing also drains the queue, so a later flush can't repeat these voices.
    EXPECT_TRUE(voices.queue.empty());
}

TEST(Morvek2Voices, ActionStartsTheMotionAndSaysWhetherAClipPlayedIt) {
    ControlWorld w = ControlWorld::create();
    frame::Voices voices{w.tables(), {}};
    actor::Actor& guard = w.actor(kControlGuardSlot);
    EXPECT_EQ(voices.action(guard, uint16_t(morvek_test::kWalk)).value(), true);
    EXPECT_EQ(guard.motion.action, morvek_test::kWalk);
    // An action that no clip plays is a successful result holding false, not an error, and the
    // walk already under way stays in place.
    EXPECT_EQ(voices.action(guard, 0x0E77).value(), false);
    EXPECT_EQ(guard.motion.action, morvek_test::kWalk);
}

}  // namespace
}  // namespace morvek_core::morvek2::world
