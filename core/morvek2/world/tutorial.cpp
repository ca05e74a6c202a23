/*
 * Runs the training lessons and switches the player's walking clip. Each update gathers the
 * lesson's input from the World, steps the lesson state with it, then applies the output: it
 * starts narration, sets up an entered course or clears the alert. Entering a course either tops
 * up the pickups or revives the dummies.
 */
#include <algorithm>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/item_step.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;
namespace w = morvek_assets::wrap;

namespace {

// The training dummies: the actors course 3 revives and rule 5 counts.
constexpr int16_t kTrainingDummy = 95;
// Course 2 leaves three shuriken (item 4) in a 2,000 square at a fixed level.
constexpr size_t kPickupCourse = 2;
constexpr size_t kDummyCourse = 3;
constexpr uint8_t kPickupItem = 4;
constexpr uint8_t kPickupStock = 3;
constexpr int32_t kPickupSpread = 2000;
constexpr int32_t kPickupX = -41000;
constexpr int32_t kPickupZ = -9000;
constexpr int32_t kPickupY = -4000;
// A revived dummy drops in from 1,000 above its home, standing 400 wide and
// 1,700 high.
constexpr int32_t kDummyDrop = 1000;
constexpr int16_t kDummyWidth = 400;
constexpr int16_t kDummyHeight = 1700;
// Narration tracks run at 150 sectors a second, the world at 30 frames.
constexpr uint32_t kSectorsPerFrame = 5;
// Weapon mode that registers the weapon's colliders again.
constexpr uint8_t kRegisterWeapon = 2;

}  // namespace

Status World::set_player_walk(bool on, int16_t clip, const assets::Assets& assets) {
    actor::Actor* hero = player();
    if (!hero) return fail("Missing Morvek 2 player");
    std::optional<controls::walking::Walking>& walking = controls.walking;
    // Asking for the walk already running, or for none when there is none, changes nothing.
    if ((on && walking && walking->clip == clip) || (!on && !walking)) return {};
    // The clip must animate and move.
    if (on) {
        const auto& clips = *assets.resources.clips;
        const auto found = clips.find(clip);
        // Tested before the old walk is touched, so an unusable clip leaves that walk running.
        const bool usable = found != clips.end() && found->second.frames >= 1 && found->second.speed_x() >= 1 &&
                            !found->second.joints.empty();
        if (!usable) return fail("Walking requires a moving, animated native M2 clip");
        if (!walking) {
            walking = controls::walking::Walking{.clip = clip};
            return {};
        }
    }
    // The old walk ends before another starts.
    MORVEK_TRY(controls::walking::Walking::motion(walking->clip, false, *hero, assets.resources));
    const bool controlled = agents[player_id].behavior.programs.idle != ai::Program::Disabled;
    if (mission_in_progress() && controlled) MORVEK_TRY(hero->sheathed_velocity(assets.resources));
    if (on)
        walking = controls::walking::Walking{.clip = clip};
    else
        walking.reset();
    return {};
}

Result<tutorial::Output> World::update_training(const assets::Assets& assets) {
    if (!training) return tutorial::Output{};
    // This call also proves that the tutorial pointer is set, which the next line dereferences.
    const tutorial::Input input = MORVEK_TRY(training_input(assets));
    const tutorial::Output output = training->state.step(*training->tutorial, input);
    MORVEK_TRY(apply_training(output, assets));
    return output;
}

Result<tutorial::Input> World::training_input(const assets::Assets& assets) const {
    if (!training || !training->tutorial) return fail("Invalid training lesson or narration state");
    const actor::Actor* hero = player();
    if (!hero) return fail("Missing Morvek 2 player");
    // Stays 0 when the player has no clip or the clip is not in the table.
    int16_t clip_length = 0;
    if (hero->motion.clip) {
        const auto found = assets.resources.clips->find(*hero->motion.clip);
        if (found != assets.resources.clips->end()) clip_length = found->second.frames;
    }
    const auto dead_dummy = [](const ai::runtime::Agent& agent) {
        return agent.actor.kind == kTrainingDummy && agent.actor.state == actor::State::Dead;
    };
    // A restored cue may be missing from the course data.
    bool finished = true;
    if (const std::optional<tutorial::Playing>& playing = training->playing) {
        const auto& narration = training->tutorial->narration;
        const auto track = narration.find(playing->cue);
        if (track == narration.end()) return fail("Missing training narration");
        // A track of 4,500 sectors lasts 4,500 / 5 = 900 frames, so it is finished from the 900th
        // tick after its start. The division drops a remainder: 4,504 sectors also give 900.
        finished = tick - playing->start >= (track->second.end - track->second.start) / kSectorsPerFrame;
    }
    return tutorial::Input{.player = *hero,
                           .targets_dead = size_t(std::ranges::count_if(agents, dead_dummy)),
                           .clip_length = clip_length,
                           .command = camera.mode,
                           .narration_finished = finished};
}

Status World::apply_training(const tutorial::Output& output, const assets::Assets& assets) {
    // A new cue replaces the one playing and is timed from the current tick.
    if (output.narration && training) training->playing = tutorial::Playing{*output.narration, tick};
    if (output.entered) MORVEK_TRY(enter_training_course(*output.entered, assets));
    if (output.targets_down) ai.global.perception.alert.remaining = 0;
    return {};
}

Status World::enter_training_course(size_t course, const assets::Assets& assets) {
    actor::Actor* hero = player();
    if (!hero) return fail("Missing Morvek 2 player");
    if (course == kPickupCourse) {
        // Only the shortfall is placed: a player holding one gets two more, and one holding three
        // or more gets none.
        const uint8_t held = hero->inventory.count(inventory::Item{kPickupItem});
        for (uint8_t i = held; i < kPickupStock; ++i) {
            // The first draw sets x and the second z, and swapping them would move the pickups. A
            // first draw of 5,250 leaves 1,250, so x is -39,750.
            const int32_t r1 = random.next();
            const int32_t r2 = random.next();
            const Vector3<int32_t> at{r1 % kPickupSpread + kPickupX, kPickupY, r2 % kPickupSpread + kPickupZ};
            MORVEK_TRY(world::items::insert_item(*this, morvek2::items::pickup::Pickup::resting(kPickupItem, at)));
        }
        return {};
    }
    if (course != kDummyCourse) return {};
    const actor::Resources& resources = assets.resources;
    // Every dummy is reset, living or dead. A failure returns at once, leaving the dummies before
    // it already revived.
    for (size_t slot = 0; slot < agents.size(); ++slot) {
        actor::Actor& dummy = agents[slot].actor;
        if (dummy.kind != kTrainingDummy) continue;
        if (slot >= instances.size()) return fail("Missing Morvek 2 actor");
        rig::Rig& rig = instances[slot].rig;
        dummy.health = dummy.max_health;
        const Vector3<int32_t>& home = agents[slot].behavior.home;
        // Smaller y is higher: a home at y 0 starts the dummy at -1,000.
        dummy.position = {home.x, w::sub32(home.y, kDummyDrop), home.z};
        // No longer a finished corpse, and no strike from before the reset.
        dummy.motion.loops = 0;
        dummy.hit.reset();
        dummy.target = player_id;
        MORVEK_TRY(dummy.change_motion(0, 2, resources));
        MORVEK_TRY(dummy.set_weapon(rig, slot, collision, resources, kRegisterWeapon));
        // Set before the body box below is made from the dummy.
        dummy.dimensions = {kDummyWidth, kDummyHeight};
        if (rig.joints.empty()) return fail("Missing Morvek 2 body joint");
        // The collider goes on the root joint, and its owner is the agent's slot, which ties it
        // back to this dummy.
        collision::Slot* body = MORVEK_TRY(collision.insert(rig.joints[0]));
        body->owner = slot;
        body->flags = collision::kBody;
        // Health was refilled above, so the last argument is true only for a dummy whose maximum
        // is 0.
        body->size = body_half_box(dummy, dummy.health == 0);
        dummy.inventory.resurrections = 0;
        // Comes last, once position, motion and colliders are all in their new state.
        MORVEK_TRY(publish(slot, assets));
    }
    return {};
}

}  // namespace morvek_core::morvek2::world
