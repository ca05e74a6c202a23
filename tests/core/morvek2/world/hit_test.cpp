// The hit cue: who struck, the damage carried out through the damage cues,
// the kill counted, the death marked, the player's bleeding, the
// resurrection charm, the struck slot and the controls written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::control::Request;
using Strings = std::vector<std::string>;

constexpr uint32_t kHit = 0;

TEST(Morvek2HitCue, RefusesAHitItCannotPlace) {
    struct Case {
        const char* name;
        void (*setup)(ControlWorld&);
        const char* message;
    };
    // Each setup breaks one thing the cue needs: the recorded slot, its place in the table, the
    // struck body's collider or the root joint. The message tells which one was found wanting.
    const Case cases[] = {
        {"no slot recorded", [](ControlWorld&) {}, "Morvek 2 hit has no collision slot"},
        {"past the slot table",
         [](ControlWorld& w) { strike(w, kControlHeroSlot, w.world.collision.slots.size()); },
         "Invalid Morvek 2 hit slot"},
        {"no body collider",
         [](ControlWorld& w) {
             // The slot recorded here is in the table, so the cue gets past its slot checks and
             // fails on the collider removed next.
             strike(w, kControlHeroSlot, weapon_slot(w, kControlGuardSlot, 30));
             w.world.collision.remove(w.world.instances[kControlHeroSlot].rig.joints[0]);
         },
         "Morvek 2 hit has no body"},
        {"a rig restored without joints",
         [](ControlWorld& w) {
             strike(w, kControlHeroSlot, weapon_slot(w, kControlGuardSlot, 30));
             w.world.instances[kControlHeroSlot].rig.joints.clear();
         },
         "Missing Morvek 2 root joint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = hit_world();
        c.setup(w);
        // The copy is taken after the setup, so the comparison shows that the refused cue itself
        // left the struck actor unchanged.
        const m2::actor::Actor before = w.actor(kControlHeroSlot);
        ControlRecord sink;
        EXPECT_EQ(cue_step(w, kControlHeroSlot, kHit, sink).status.error(), c.message);
        EXPECT_EQ(w.actor(kControlHeroSlot), before);
        // A refused hit must also send nothing outward, neither a sound nor any other call.
        EXPECT_TRUE(sink.calls.empty());
    }
}

}  // namespace
