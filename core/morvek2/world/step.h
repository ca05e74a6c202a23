// One frame of a second-game World in the order recordings of the retail
// game rely on: `World::step`, and its two halves for the retail comparison
// harness, which inspects the World between them and finishes the frame
// with the recorded activation budget and display cadence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/morvek2/environment/environment.h"
#include "core/morvek2/mission.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/move_bodies/events.h"
#include "core/morvek2/world/update/actor.h"
#include "core/morvek2/world/update/items.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world::step {

// What native play finishes every frame with.
inline constexpr uint8_t kNativeBudget = 6;
inline constexpr uint8_t kNativeCadence = 1;
// A finished mission's items and HUD run again after this many frames.
inline constexpr int32_t kItemsResume = 20;

// The pad counts only while the mission plays with no ending pending.
bool pad_open(const mission::Mission& mission);
// The items and the HUD run while the mission plays, and again once it has
// been finished for more than kItemsResume frames.
bool items_open(const mission::Mission& mission);

}  // namespace morvek_core::morvek2::world::step

namespace morvek_core::morvek2::world {

namespace step {

// The first half's phases in their order. A sink with a `phase` member
// hears each as it begins, and each actor's frame with its slot; no other
// sink pays for it.
enum class Phase : uint8_t {
    Bleeding,
    Ambient,
    Pad,
    Camera,
    Actor,
    Ribbons,
    Environment,
    Items,
    Hud,
    Training,
    Effects,
    Reinforcements,
    Frame,
};

template <class Sink>
void begin(Sink& sink, Phase phase, size_t slot = 0) {
    if constexpr (requires { sink.phase(phase, slot); }) sink.phase(phase, slot);
}

// The stage's events of a sink that does not take them as an
// `environment::Events` itself, such as the comparison harness's.
template <class Sink>
struct StageEvents final : environment::Events {
    Sink& sink;
    explicit StageEvents(Sink& s) : sink(s) {}
    Status emit(const environment::Event& event) override { return sink.emit(event); }
};

}  // namespace step

template <class Sink>
Status World::begin_recorded_update(frame::Frame& out, uint16_t pad, assets::Assets& assets, Sink& sink) {
    static_assert(controls::Events<Sink>);
    // Bleeding.
    step::begin(sink, step::Phase::Bleeding);
    bleeding_tick();
    // The ambient cue, which becomes the frame's sound.
    step::begin(sink, step::Phase::Ambient);
    const std::optional<audio::Sound> ambient =
        audio.ambient(area, assets.ambience_interval, tick, random, assets.resources.math);
    // The pad gate.
    step::begin(sink, step::Phase::Pad);
    if (!step::pad_open(mission)) pad = 0;
    // The camera.
    step::begin(sink, step::Phase::Camera);
    MORVEK_TRY(update_camera(assets, false));
    // The actors, counted once: one placed meanwhile first runs next frame.
    const size_t actors = agents.size();
    for (size_t slot = 0; slot < actors; ++slot) {
        if (agents[slot].actor.flags & activation::kInactive) continue;
        step::begin(sink, step::Phase::Actor, slot);
        MORVEK_TRY(update_actor(slot, pad, assets, sink));
    }
    // Weapon ribbons.
    step::begin(sink, step::Phase::Ribbons);
    MORVEK_TRY(sample_weapon_ribbons(assets));
    // The stage objects and scenery.
    step::begin(sink, step::Phase::Environment);
    environment::scenery::Frame scenery;
    if constexpr (std::is_base_of_v<environment::Events, Sink>) {
        scenery = MORVEK_TRY(update_environment(assets, static_cast<environment::Events&>(sink)));
    } else {
        step::StageEvents<Sink> stage(sink);
        scenery = MORVEK_TRY(update_environment(assets, stage));
    }
    // 8 and 9. The items, under their gate.
    ItemOutput items;
    if (step::items_open(mission)) {
        step::begin(sink, step::Phase::Items);
        items = MORVEK_TRY(update_items(assets, sink));
    }
    // The HUD, under the gate tested again.
    step::begin(sink, step::Phase::Hud);
    MORVEK_TRY(update_hud(step::items_open(mission), items.reticle));
    // Training.
    step::begin(sink, step::Phase::Training);
    const tutorial::Output lesson = MORVEK_TRY(update_training(assets));
    // Effects, the item quads in front of the effect quads.
    step::begin(sink, step::Phase::Effects);
    MORVEK_TRY(update_effects(assets, out.effects));
    out.effects.quads.insert(out.effects.quads.begin(), items.quads.begin(), items.quads.end());
    // Reinforcements; a failure drops the effects frame with the step.
    step::begin(sink, step::Phase::Reinforcements);
    MORVEK_TRY(update_reinforcements(assets));
    // The frame.
    step::begin(sink, step::Phase::Frame);
    out.lesson_cue = lesson.narration;
    out.course_entered = lesson.entered;
    out.new_lesson = lesson.fresh;
    out.lesson_flag = lesson.targets_down;
    out.scenery = std::move(scenery);
    out.reticle.reset();
    if (items.reticle) out.reticle = std::pair<int16_t, bool>{items.reticle->scale, items.reticle->locked};
    out.item_byte = items.fade;
    out.fade = mission.fade;
    out.sounds[0] = ambient;
    return {};
}

template <class Sink>
Result<frame::Frame> World::begin_recorded_update(uint16_t pad, assets::Assets& assets, Sink& sink) {
    frame::Frame out;
    MORVEK_TRY(begin_recorded_update(out, pad, assets, sink));
    return out;
}

template <class Sink>
Status World::step(frame::Frame& out, uint16_t pad, assets::Assets& assets, Sink& sink) {
    MORVEK_TRY(begin_recorded_update(out, pad, assets, sink));
    return finish_recorded_update(assets, step::kNativeBudget, step::kNativeCadence);
}

template <class Sink>
Result<frame::Frame> World::step(uint16_t pad, assets::Assets& assets, Sink& sink) {
    frame::Frame out;
    MORVEK_TRY(step(out, pad, assets, sink));
    return out;
}

}  // namespace morvek_core::morvek2::world
