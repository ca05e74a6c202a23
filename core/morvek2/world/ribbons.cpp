/*
 * Samples the weapon ribbons and advances the World's effects. Sampling projects both ends of an
 * attacker's weapon edge to the screen and stores them in the ribbon's ring. The frame step
 * samples after the actors have run and before the effects update, so both see this frame's poses.
 * The update fills the frame's effects, then may add a ripple at the player.
 */
#include <variant>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "core/visibility.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;

namespace {

// One ripple frame in sixteen on average: the draw's low four bits clear.
constexpr uint32_t kRippleBits = 0xF0000;

// The ring's newest sample, the oldest dropped once fifteen are held.
void append_sample(effects::ribbon::Ribbon& ribbon, const effects::ribbon::Sample& sample) {
    constexpr size_t kRing = effects::ribbon::kSamples;
    // The head is the next slot to write, and one slot stays unused so that a full ring differs
    // from an empty one. With head 15, tail 0 and fifteen held, the write goes to slot 15, head
    // wraps to 0 and tail moves to 1.
    ribbon.samples[ribbon.head] = sample;
    ribbon.head = (ribbon.head + 1) % kRing;
    if (ribbon.count >= kRing - 1) {
        ribbon.tail = (ribbon.tail + 1) % kRing;
    } else {
        ++ribbon.count;
    }
}

std::array<int16_t, 2> screen_point(const ::morvek_core::visibility::Screen& s) { return {s.screen_x(), s.screen_y()}; }

}  // namespace

Status World::sample_weapon_ribbons(const assets::Assets& assets) {
    const actor::Resources& resources = assets.resources;
    for (effects::Effect& effect : effects.effects) {
        auto* ribbon = std::get_if<effects::ribbon::Ribbon>(&effect);
        if (ribbon == nullptr || ribbon->interval == 0) continue;
        const auto* source = std::get_if<effects::ribbon::source::Weapon>(&ribbon->source);
        if (source == nullptr) continue;
        // The swing is over, or its actor sleeps (or is gone).
        const bool present = source->actor < agents.size() && source->actor < instances.size();
        // Presence is tested first because it guards the index into the agents. Zeroing the
        // interval ends sampling for good here, as the loop skips such ribbons.
        if (!present || !(agents[source->actor].actor.attack.trails >> (source->slot % 32) & 1u) ||
            (agents[source->actor].actor.flags & activation::kInactive)) {
            ribbon->interval = 0;
            continue;
        }
        // The drawn weapon's edge while it strikes on screen.
        const actor::Actor& a = agents[source->actor].actor;
        // These tests only pause the ribbon: its interval stays, so sampling resumes once they
        // pass.
        if (!(a.flags & activation::kOnScreen) || a.state != actor::State::Attack || !(a.flags & actor::kWeaponDrawn))
            continue;
        const auto* definition = resources.registry.actor(a.definition_kind());
        if (definition == nullptr || source->weapon >= resources.weapons.parts.size()) continue;
        const auto& part = resources.weapons.parts[source->weapon];
        if (part.id != definition->weapon()) continue;
        const rig::Rig& rig = instances[source->actor].rig;
        if (part.joint >= rig.joints.size()) return fail("Missing Morvek 2 weapon joint");
        const math::Matrix node = MORVEK_TRY(scene.world(rig.joints[part.joint]));
        // Joint and view are chained once, so the part's own vectors project directly.
        const math::Matrix through = math::Matrix::compose(camera.view, node);
        const auto base = ::morvek_core::visibility::project(through, part.vector_a);
        const auto tip = ::morvek_core::visibility::project(through, part.vector_b);
        effects::ribbon::Sample sample;
        sample.ends = {screen_point(base), screen_point(tip)};
        sample.depth = int32_t(tip.sz / 16);
        append_sample(*ribbon, sample);
    }
    return {};
}

Result<effects::Frame> World::update_effects(const assets::Assets& assets) {
    effects::Frame frame;
    MORVEK_TRY(update_effects(assets, frame));
    return frame;
}

Status World::update_effects(const assets::Assets& assets, effects::Frame& out) {
    const visibility::View seen = view();
    MORVEK_TRY(effects.update_into(out, scene, seen, stage_collision, cursor, assets.resources.math));
    // Drawn every frame, player or not, so the shared sequence does not depend on there being one.
    // A seed of 0x12305678 ripples, 0x12315678 does not.
    random.next();
    if ((random.seed & kRippleBits) == 0 && player()) {
        Vector3<int32_t> at = player()->position;
        MORVEK_TRY(effects.ambient_ripple(at, seen, stage_collision, cursor, random));
    }
    return {};
}

}  // namespace morvek_core::morvek2::world
