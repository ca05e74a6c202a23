/*
 * Runs one update of a guard drawn to a lure for each case and checks the outcome, what the guard
 * sees and which fields were written. A case first adjusts a fresh `Scene`, then `run()` builds
 * the facts and the combat context from it and calls `update`. Marker values put in beforehand
 * show whether a field was left alone. The ground must be chosen before the facts stage is first
 * used, since that stage is built from it once.
 */
#include "core/morvek2/ai/bait.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/ai/status.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::bait {
namespace {

using morvek_test::CameraGround;
using morvek_core::math::Vector3;
using sight::Visibility;

// No case expects a facing of 77, so finding it after the call proves that `update` did not write
// one.
constexpr int32_t kUnwritten = 77;
// No case puts the player here, so it cannot be mistaken for a written destination.
const Vector3<int32_t> kSentinel{7, 7, 7};

// A guard at the origin facing +z, the player 3000 ahead, the lure 5000
// ahead; tick 0 is the guard's look frame.
struct Scene {
    // A later change has no effect once `facts_stage()` has been called.
    CameraGround ground = CameraGround::Open;
    morvek_test::CombatStage combat = morvek_test::CombatStage::create();
    std::optional<morvek_test::FactsStage> stage;
    status::Alert alert;
    Vector3<int32_t> lure{0, 0, 5000};
    int32_t facing = kUnwritten;

    Scene() { combat.guard.sight.destination = kSentinel; }
    // Built on first use and then kept, so what a case sets here is still in place when `run()`
    // takes its facts.
    morvek_test::FactsStage& facts_stage() {
        if (!stage) stage.emplace(ground);
        return *stage;
    }
    // The context is made anew for each run, so the facing is copied in before the call and back
    // out after it.
    Result<Outcome> run() {
        morvek_test::FactsStage& s = facts_stage();
        runtime::Facts facts = s.facts();
        combat::Context context = combat.context();
        context.facing = facing;
        auto outcome = update(lure, context, alert, facts);
        facing = context.facing;
        return outcome;
    }
};

std::string describe(const Outcome& outcome) {
    if (std::holds_alternative<Ended>(outcome)) return "ended";
    if (std::holds_alternative<LookAround>(outcome)) return "look around";
    const behavior::Decision& d = std::get<behavior::Decision>(outcome);
    // Tested before `motion`, since a default decision without one would otherwise be reported as
    // a walk.
    if (d == behavior::Decision{}) return "stand";
    return d.motion ? "motion" : "walk";
}

// An alarm ends the behaviour before the look, so even on tick 0 the facing stays unwritten. On a
// look frame the facing is written first, also where the player then proves hidden. Sight alone
// does not stop the walk; recognition does.
TEST(BaitUpdate, LooksOnItsFrameThenWalks) {
    struct Case {
        std::string name;
        std::function<void(Scene&)> set;
        std::string outcome;
        Visibility visibility;
        // A negative value means that the facing is not checked.
        int32_t facing;
        bool destination;  // the player's position written as the sight destination
        int32_t notice;    // standing notice after; 1 when unwritten
    };
    // The player is recognised at 1500 but not at 3000, and a sight percentage of 50 makes 1500
    // too far as well. With a sight range of 2500 the player at 3000 is beyond notice, so no
    // destination is written. The lure rows use tick 1 to keep the look out: a lure must be more
    // than 2000 higher and near to make the guard look around, so 2001 does at 2500 away but not
    // at 4100. At 299 away the guard stands.
    const std::vector<Case> cases = {
        {"an alarm", [](Scene& s) { s.alert.remaining = 5; }, "ended", Visibility::Suspicious, kUnwritten, false, 1},
        {"off the look frame", [](Scene& s) { s.facts_stage().tick = 1; }, "walk", Visibility::Unnoticed, kUnwritten,
         false, 1},
        {"phase makes the frame", [](Scene& s) { s.facts_stage().tick = 29, s.facts_stage().slot = 3; }, "walk",
         Visibility::Unnoticed, 0, true, 8000},
        {"seen beyond recognition", [](Scene&) {}, "walk", Visibility::Unnoticed, 0, true, 8000},
        {"recognised", [](Scene& s) { s.facts_stage().player_position.z = 1500; }, "ended", Visibility::Recognized, 0,
         true, 8000},
        {"recognition scaled by the percentage",
         [](Scene& s) { s.facts_stage().player_position.z = 1500, s.facts_stage().sight_percent = 50; }, "walk",
         Visibility::Unnoticed, 0, true, 8000},
        {"script running", [](Scene& s) { s.facts_stage().script_state = 1; }, "walk", Visibility::Hidden, 0, false, 1},
        {"player ignored", [](Scene& s) { s.facts_stage().ignored = true; }, "walk", Visibility::Hidden, 0, false, 1},
        {"motion 1024", [](Scene& s) { s.facts_stage().player_motion = 1024; }, "walk", Visibility::Unchanged, 0,
         false, 1},
        {"motion 2052", [](Scene& s) { s.facts_stage().player_motion = 2052; }, "walk", Visibility::Unchanged, 0,
         false, 1},
        {"hanging above", [](Scene& s) { s.facts_stage().player_state = actor::State::Ledge; }, "walk",
         Visibility::Hidden, 0, false, 1},
        {"far below", [](Scene& s) { s.facts_stage().player_position.y = 1800; }, "walk", Visibility::Hidden, 0, false,
         1},
        {"facing 699", [](Scene& s) { s.combat.actor().rotation.y = 2048 - 699; }, "walk", Visibility::Unnoticed, 699,
         true, 8000},
        {"behind: facing 700", [](Scene& s) { s.combat.actor().rotation.y = 2048 - 700; }, "walk", Visibility::Hidden,
         700, false, 1},
        {"crouched at facing 349",
         [](Scene& s) {
             s.facts_stage().player_state = actor::State::Crouched;
             // Gives a facing of 349. A crouched player is lost from 350 on, half the 700 that
             // applies to a standing one.
             s.combat.actor().rotation.y = 2048 - 349;
         },
         "walk", Visibility::Unnoticed, 349, true, 8000},
        {"crouched at facing 350",
         [](Scene& s) {
             s.facts_stage().player_state = actor::State::Crouched;
             s.combat.actor().rotation.y = 2048 - 350;
         },
         "walk", Visibility::Hidden, 350, false, 1},
        {"beyond forget", [](Scene& s) { s.facts_stage().player_position.z = 10100; }, "walk", Visibility::Hidden, 0,
         false, 1},
        {"submerged", [](Scene& s) { s.facts_stage().player_motion = 1334; }, "walk", Visibility::Hidden, 0, false, 1},
        {"beyond notice", [](Scene& s) { s.facts_stage().sight_range = 2500; }, "walk", Visibility::Unnoticed, 0,
         false, 2500},
        {"a wall in the way",
         [](Scene& s) {
             // Set ahead of the first `facts_stage()` call, which fixes the ground. The notice
             // range of 8000 is still written, although the player ends up hidden and no
             // destination is stored.
             s.ground = CameraGround::MissingEast;
             s.facts_stage().player_position.x = 1000;
         },
         "stand", Visibility::Hidden, -1, false, 8000},
        {"lure 2500 away, 2001 higher", [](Scene& s) { s.facts_stage().tick = 1, s.lure = {0, -2001, 2500}; },
         "look around", Visibility::Unnoticed, kUnwritten, false, 1},
        {"lure 2500 away, 2000 higher", [](Scene& s) { s.facts_stage().tick = 1, s.lure = {0, -2000, 2500}; }, "walk",
         Visibility::Unnoticed, kUnwritten, false, 1},
        {"lure 4100 away, 2001 higher", [](Scene& s) { s.facts_stage().tick = 1, s.lure = {0, -2001, 4100}; }, "walk",
         Visibility::Unnoticed, kUnwritten, false, 1},
        {"lure 299 away", [](Scene& s) { s.facts_stage().tick = 1, s.lure = {0, 0, 299}; }, "stand",
         Visibility::Unnoticed, kUnwritten, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        c.set(scene);
        const auto outcome = scene.run();
        ASSERT_TRUE(outcome.ok()) << outcome.error();
        EXPECT_EQ(describe(outcome.value()), c.outcome);
        EXPECT_EQ(scene.combat.visibility, c.visibility);
        EXPECT_EQ(scene.combat.random.calls, 0u);  // the lure never draws, the steering included
        if (c.facing >= 0) {
            EXPECT_EQ(scene.facing, c.facing);
        }
        // The player's position is read from the stage after the run, so moved players are
        // compared with their own place.
        EXPECT_EQ(scene.combat.guard.sight.destination,
                  c.destination ? scene.facts_stage().player_position : kSentinel);
        EXPECT_EQ(scene.facts_stage().ranges.standing.notice, c.notice);
        // The crouched range is seven tenths of the standing one: 8000 gives 5600 and 2500 gives
        // 1750. A notice of 1 means that the ranges were not written, so the ratio is not checked.
        if (c.notice != 1) {
            EXPECT_EQ(scene.facts_stage().ranges.crouched.notice, 7 * c.notice / 10);
        }
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::bait
