// The items' frame within the step: every live item advanced once, oldest
// first, with its sounds, pickups and removal, then the player's aim and
// its reticle. The kinds' own steps and the pickups live in
// core/morvek2/world/item_step.h; this part only carries their cues to the
// step's sink.
#pragma once

#include <cstddef>
#include <optional>
#include <variant>

#include "assets/result.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/item_effects.h"
#include "core/morvek2/world/item_step.h"
#include "core/morvek2/world/move_bodies/event.h"
#include "core/morvek2/world/move_bodies/events.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

namespace items {

// The cues of the pickups, as `World::emit` of the step's sink.
template <class Sink>
struct SinkCues final : Cues {
    World& world;
    Sink& sink;
    SinkCues(World& w, Sink& s) : world(w), sink(s) {}
    Status emit(size_t slot, const controls::Event& event) override { return world.emit(slot, event, sink); }
};

// A resurrection's attacker heard at `point`: straight to the sink, the
// listener the camera actor moved there; the controls do not see it.
template <class Sink>
Status attacker_voice(World& world, size_t attacker, const Vector3<int32_t>& point, Sink& sink) {
    if (attacker >= world.agents.size() || attacker >= world.instances.size())
        return morvek_assets::fail("Missing Morvek 2 event actor");
    if (world.controls.camera_actor >= world.agents.size())
        return morvek_assets::fail("Missing Morvek 2 sound listener");
    const actor::Actor& listener = world.agents[world.controls.camera_actor].actor;
    const Instance& instance = world.instances[attacker];
    const controls::Emitter emitter{world.agents[attacker].actor,
                                    instance,
                                    world.scene,
                                    audio::Listener{point, world.view_distance >> 4, listener.rotation.y},
                                    world.controls.camera_actor,
                                    attacker,
                                    instance.cast_slot};
    return sink.emit(emitter, controls::event::Voice{kResurrectionVoice}, world.random);
}

}  // namespace items

template <class Sink>
Status World::advance_items(const assets::Assets& assets, Sink& sink, ItemOutput& frame) {
    static_assert(controls::Events<Sink>);
    namespace it = morvek2::items;
    // Nothing to do, and no draw.
    if (items.entries.empty()) return {};
    // 2 and 3. The frame's view and range are the World's; the context.
    it::ItemContext context = world::items::item_context(*this, assets);
    world::items::SinkCues<Sink> cues(*this, sink);
    // The entries.
    size_t i = 0;
    while (i < items.entries.size()) {
        // 4.1 and 4.2. The kind's step over fresh effects.
        world::items::ItemEffects effects = world::items::item_effects(*this, assets);
        world::items::KindStep step;
        if (auto* shot = std::get_if<it::gun::Gunshot>(&items.entries[i].state)) {
            bool reported = false;
            const bool alive = MORVEK_TRY(shot->advance(size_t(items.entries[i].model), context,
                                                        it::gun::Report<Sink>{sink, reported, effects, random}));
            step.alive = alive;
        } else {
            step = MORVEK_TRY(world::items::advance_kind(*this, assets, i, effects, context, frame));
        }
        // 4.3. Its sounds, heard by the player.
        for (const auto& [at, id] : effects.sounds)
            MORVEK_TRY(emit(player_id, controls::event::SoundPosition{id, at}, sink));
        // 4.4. A resurrection's attacker.
        if (step.voice) {
            const auto& leaf = std::get<it::resurrection::Resurrection>(items.entries[i].state);
            MORVEK_TRY(world::items::attacker_voice(*this, size_t(*leaf.attacker), *step.voice, sink));
        }
        const it::State& state = items.entries[i].state;
        // 4.5. Rice lures and is eaten.
        if (step.alive && std::holds_alternative<it::rice::Rice>(state))
            step.alive = !MORVEK_TRY(world::items::rice_frame(*this, assets, i, cues));
        // 4.6. A marker goes back to its owner, alive or not.
        if (std::holds_alternative<it::marker::Marker>(state) &&
            MORVEK_TRY(world::items::marker_pickup(*this, assets, i, cues)))
            step.alive = false;
        // 4.7. Landed items are picked up.
        if (step.alive && step.pickup && MORVEK_TRY(world::items::landed_pickup(*this, assets, i, cues)))
            step.alive = false;
        // 4.8. A spent item frees its lured guards and leaves; the next
        // entry moves into its place.
        if (!step.alive) {
            world::items::release_baited(*this, items.entries[i].model);
            items.remove(i, collision);
        } else {
            ++i;
        }
        // 4.9. The fire blasts it left, advanced later this frame; a full
        // table lost its oldest entry for each.
        for (const world::items::BlastSpawn& blast : effects.blasts) {
            const bool full = items.entries.size() >= it::kMaxEntries;
            MORVEK_TRY(world::items::insert_item(*this, it::fire::Blast{blast.owner, blast.position, blast.age}));
            if (full && i > 0) --i;
        }
    }
    // Done.
    return {};
}

template <class Sink>
Result<ItemOutput> World::update_items(const assets::Assets& assets, Sink& sink) {
    // 1 and 2. A fresh frame, every item advanced.
    ItemOutput out;
    MORVEK_TRY(advance_items(assets, sink, out));
    // The player's root.
    if (player_id >= instances.size() || player_id >= agents.size() || instances[player_id].rig.joints.empty())
        return morvek_assets::fail("Missing Morvek 2 root joint");
    const math::Matrix root = MORVEK_TRY(scene.world(instances[player_id].rig.joints[0]));
    // The hook searches ledges while it is selected, not the bandage.
    const inventory::Inventory& held = agents[player_id].actor.inventory;
    const bool grapple = !controls.hud.bandage_selected && held.selected && held.selected->number == 0;
    // 5 and 6. The aim and its reticle.
    const morvek2::items::aim::AimView view{camera.eye, camera.look, root.translation, uint16_t(camera.mode),
                                            grapple};
    out.reticle = MORVEK_TRY(items.aim.update(view, stage_collision, cursor, assets.resources.math));
    return out;
}

}  // namespace morvek_core::morvek2::world
