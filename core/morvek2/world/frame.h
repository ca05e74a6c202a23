// What one world step hands its host besides the events it reported: the
// training outcome, the scenery and effects to draw, the aim and item state,
// the mission's fade and the step's ambient sound. Its binary form is the
// fields in declaration order, as rewind frames and the native session keep
// it. Also how the World reports events: `World::emit`, and the AI's voice
// queue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/environment/scenery.h"
#include "core/morvek2/world/move_bodies/events.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world::frame {

struct Frame {
    std::optional<uint16_t> lesson_cue;     // narration cue of a lesson item begun this step
    std::optional<size_t> course_entered;   // training course (0 to 3) whose start the player entered
    bool new_lesson = false;                // the lesson item changed this step
    bool lesson_flag = false;               // some lesson kinds; resets the global alert timer
    environment::scenery::Frame scenery;
    effects::Frame effects;                 // item quads ahead of the effect quads
    std::optional<std::pair<int16_t, bool>> reticle;  // none when the items did not run
    std::optional<uint8_t> item_byte;       // none when the items did not run
    std::optional<uint8_t> fade;            // the mission's fade request
    std::array<std::optional<audio::Sound>, 1> sounds{};  // the ambient request of the step's start

    MORVEK_FIELDS(lesson_cue, course_entered, new_lesson, lesson_flag, scenery, effects, reticle, item_byte, fade,
                  sounds)
    bool operator==(const Frame&) const = default;

    // The binary form after what `out` holds already.
    void append_to(std::vector<uint8_t>& out) const;
    // The binary form on its own; the same bytes as `append_to` an empty vector.
    std::vector<uint8_t> encode() const;
    // Reads a frame that takes all of `bytes`.
    static morvek_assets::Result<Frame> decode(std::span<const uint8_t> bytes);
};

// The AI decision's sink: voices wait in order until the decision is over,
// motions start at once.
struct Voices {
    const actor::Resources& resources;
    std::vector<uint8_t> queue;

    void voice(actor::Actor&, uint8_t voice) { queue.push_back(voice); }
    // Starts the motion with its clip's velocity; false when no clip plays it.
    morvek_assets::Result<bool> action(actor::Actor& actor, uint16_t motion);
    // The queued voices, in order, as `Voice` events of the actor at `slot`;
    // the queue is empty afterwards, even after a failure.
    template <class Sink>
    morvek_assets::Status flush(World& world, size_t slot, Sink& sink);
};
static_assert(ai::behavior::Events<Voices>);

template <class Sink>
morvek_assets::Status Voices::flush(World& world, size_t slot, Sink& sink) {
    const std::vector<uint8_t> voices = std::move(queue);
    queue.clear();
    for (const uint8_t v : voices) MORVEK_TRY(world.emit(slot, controls::event::Voice{v}, sink));
    return {};
}

}  // namespace morvek_core::morvek2::world::frame

namespace morvek_core::morvek2::world {

template <class Sink>
Status World::emit(size_t slot, const controls::Event& event, Sink& sink) {
    static_assert(controls::Events<Sink>);
    if (slot >= agents.size() || slot >= instances.size()) return morvek_assets::fail("Missing Morvek 2 event actor");
    if (controls.camera_actor >= agents.size()) return morvek_assets::fail("Missing Morvek 2 sound listener");
    const actor::Actor& actor = agents[slot].actor;
    controls.observe(slot, actor, event);
    const actor::Actor& listener = agents[controls.camera_actor].actor;
    const Instance& instance = instances[slot];
    const controls::Emitter emitter{actor,
                                    instance,
                                    scene,
                                    audio::Listener{listener.position, view_distance >> 4, listener.rotation.y},
                                    controls.camera_actor,
                                    slot,
                                    instance.cast_slot};
    return sink.emit(emitter, event, random);
}

}  // namespace morvek_core::morvek2::world
