/*
 * Builds a playable mission from the disc and a campaign run, and advances it tick by tick. `step`
 * and `observe_death` both go through `step_world`, where a running cinematic may take the whole
 * update; otherwise the world steps into a frame and an output sink. What these collected then
 * becomes contact history, sounds, voices and narration, in that order. The sounds and the
 * listener rely on values taken before the world moved, and the interpolation snapshot is taken
 * last so that it sees the finished tick.
 */
#include "pc/morvek2/native/session.h"

#include <utility>
#include <variant>

#include "assets/morvek2/audio.h"
#include "assets/morvek2/campaign.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/tutorial.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/items/inventory.h"
#include "core/morvek2/mission.h"
#include "core/morvek2/tutorial.h"
#include "core/morvek2/world/step.h"
#include "pc/morvek2/native/interpolation.h"
#include "pc/morvek2/native/navigation.h"

namespace morvek_pc::morvek2::native {

namespace m2 = morvek_core::morvek2;
namespace mission = m2::mission;
using morvek_assets::fail;
using morvek_assets::Status;

namespace {

// The mission's death ending, or its finish after one.
std::optional<int32_t> death_finished_at(const mission::Phase& phase) {
    // Both the ending and the finished phase count, but only with the outcome `Dead`; another
    // result gives nothing, and `observe_death` then refuses.
    if (const auto* ending = std::get_if<mission::phase::Ending>(&phase))
        if (ending->outcome == mission::Outcome::Dead) return ending->finished_at;
    if (const auto* finished = std::get_if<mission::phase::Finished>(&phase))
        if (finished->outcome == mission::Outcome::Dead) return finished->finished_at;
    return std::nullopt;
}

}  // namespace

uint16_t circle_pad(morvek_core::input::CircleAction action, uint16_t pad) {
    if (action != morvek_core::input::CircleAction::Crouch) return pad;
    // Both buttons are read before either bit is cleared, so this is a true swap: R1 alone becomes
    // circle alone, circle alone becomes R1 alone, and both together stay both.
    const bool r1 = (pad & kR1) != 0, circle = (pad & kCircle) != 0;
    pad = uint16_t(pad & ~(kR1 | kCircle));
    if (r1) pad |= kCircle;
    if (circle) pad |= kR1;
    return pad;
}

void add_landings(const m2::effects::Frame& effects, const Listener& listener, std::vector<SoundRequest>& requests) {
    for (const auto& at : effects.landings) {
        // Landings join the step's own requests and so pass through the same hearing test and
        // voice allocation in `play_requests`.
        SoundRequest landing;
        landing.positional = true;
        landing.position = at;
        landing.listener = listener;
        landing.sound = kLandingSound;
        requests.push_back(std::move(landing));
    }
}

Status play_requests(m2::world::World& world, const morvek_core::math::Math& math,
                     const std::vector<SoundRequest>& requests, uint32_t t0, Sounds& sounds) {
    for (const SoundRequest& request : requests) {
        // A request without a position is passed as empty, so its default position is not mistaken
        // for a place in the world. No result means it is not heard, and the request is dropped.
        const auto heard = MORVEK_TRY(request.listener.hearing().parameters(
            request.positional ? std::optional(request.position) : std::nullopt, math));
        if (!heard) continue;
        if (request.actor_voice &&
            !world.audio.extra_voice_ready(int16_t(request.actor_code), uint8_t(request.sound & 0xF), t0))
            continue;
        // A volume given by the request replaces the one computed from hearing, but only after the
        // audibility test above; the pan still comes from hearing.
        const uint8_t volume = request.has_volume ? request.volume : heard->second;
        // The world's audio is asked with the request's own sound number, and the program is put
        // in afterwards. Swapping earlier would make it look up the program as a sound.
        std::optional<m2::audio::Sound> sound = world.audio.play(request.sound, heard->first, volume, t0, math);
        if (!sound) continue;
        // A voice line plays its program of the voice bank.
        if (request.bank) sound->sound = request.program;
        sounds.push_back({*sound, request.bank});
    }
    return {};
}

void inherit_voices(m2::world::World& world, Voices& voices, size_t first) {
    // `first` is the number of agents before the step, so with 12 before and 14 after, indices 12
    // and 13 are looked at. An agent nobody recruited, or whose recruiter has no entry, is left
    // without one.
    for (size_t index = first; index < world.agents.size(); ++index) {
        const std::optional<uint64_t> caller = world.agents[index].behavior.profile.recruited_by;
        if (!caller) continue;
        const auto entry = voices.find(size_t(*caller));
        if (entry == voices.end()) continue;
        // Copied out before the insertion below, so that nothing depends on `entry` staying valid
        // while `voices` grows.
        auto voice = entry->second;
        if (index < world.instances.size()) world.instances[index].cast_slot = kRegisteredVoiceGroup;
        voices[index] = std::move(voice);
    }
}

void narrate(tutorial::Training& training, m2::world::World& world, const m2::world::frame::Frame& frame,
             const morvek_core::math::Math& math, Sounds& sounds) {
    // A cue replaces the old request even when nothing is playing, in which case the request
    // becomes empty. Dropping the clip and setting `pending` keeps the previous narration from
    // being taken for the new one.
    if (frame.lesson_cue) {
        std::optional<tutorial::Request> request;
        if (world.training && world.training->playing)
            request = tutorial::Request{world.training->playing->cue, world.training->playing->start};
        training.request = request;
        training.pending = true;
        training.clip.reset();
    }
    if (frame.new_lesson) {
        // Timed to the narration's start if there is one, including a request set just above;
        // otherwise to the current tick.
        const uint32_t at = training.request ? training.request->start : world.tick;
        if (auto sound = world.audio.play(kTrainingSound, 0, kFullVolume, at, math))
            sounds.push_back({*sound, nullptr});
    }
}

Listener focus_listener(const m2::world::World& world) {
    Listener listener;
    listener.actor = world.controls.camera_actor;
    listener.range = world.view_distance >> 4;
    // A camera actor past the end leaves position and angle at their defaults, while the actor
    // index and range are still filled in.
    if (listener.actor < world.agents.size()) {
        const m2::actor::Actor& focus = world.agents[listener.actor].actor;
        listener.position = focus.position;
        listener.angle = uint16_t(focus.rotation.y);
    }
    return listener;
}

Result<Session> Session::for_run(const DiscInput& disc, const m2::campaign::Run& run) {
    m2::world::Start start;
    start.inventory = m2::inventory::Inventory::from_amounts(run.carry.inventory);
    start.hero = run.hero;
    start.seed = run.random.seed;
    start.difficulty = run.difficulty;
    // `layout` points into this list, which therefore has to live until the training check further
    // down.
    const auto layouts = MORVEK_TRY(morvek_assets::morvek2::layout::Layout::available(disc));
    const morvek_assets::morvek2::layout::Layout* layout = nullptr;
    // The first layout with the run's sequence is taken; without a match, the load ends with an
    // error before equipment or world are made.
    for (const auto& candidate : layouts)
        if (candidate.sequence == run.sequence) {
            layout = &candidate;
            break;
        }
    if (!layout) return fail("No Japanese Morvek 2 layout with that sequence");
    // 3 to 5.
    auto assets = MORVEK_TRY(m2::world::assets::Assets::equipped(disc, run.hero, *layout, run.carry.alternate));
    auto world = MORVEK_TRY(m2::world::World::create(*layout, start, assets));
    auto audio = MORVEK_TRY(
        morvek_assets::morvek2::audio::Audio::load(disc, uint32_t(run.hero), uint32_t(layout->map)));
    Session session =
        from_parts(std::move(world), std::move(assets), std::make_shared<const Bank>(std::move(audio.bank)));
    // The training area.
    if (layout->map == 0) {
        auto course = MORVEK_TRY(morvek_assets::morvek2::tutorial::Tutorial::load(disc));
        session.world.training =
            m2::tutorial::Training::make(std::make_shared<const m2::tutorial::Tutorial>(std::move(course)));
        session.training = tutorial::Training{};
    }
    // Runs last and on the session's own world and assets, since the local ones were moved away,
    // and with the training already attached.
    MORVEK_TRY(run.restore_area(session.world, session.assets, true));
    return session;
}

Result<Session> Session::load(const DiscInput& disc, size_t sequence, uint32_t seed) {
    const auto campaign = MORVEK_TRY(morvek_assets::morvek2::campaign::Campaign::load(disc));
    // The hero follows from the mission number: up to `kFirstHeroLast` it is 0, up to
    // `kSecondHeroLast` it is 1, and beyond that 2.
    const size_t hero = sequence <= kFirstHeroLast ? 0 : sequence <= kSecondHeroLast ? 1 : 2;
    auto run = MORVEK_TRY(m2::campaign::Run::create(campaign, hero, sequence, kStandaloneDifficulty, seed));
    MORVEK_TRY(run.prepare_area(campaign));
    // Set after the area is prepared, so this count is the one `for_run` passes on to the starting
    // inventory.
    run.carry.inventory[0] = kStandaloneFirstCount;
    return for_run(disc, run);
}

Session Session::from_parts(m2::world::World world, m2::world::assets::Assets assets,
                            std::shared_ptr<const Bank> bank) {
    Session session;
    session.world = std::move(world);
    session.assets = std::move(assets);
    session.bank = std::move(bank);
    return session;
}

Result<Sounds> Session::step(uint16_t pad) {
    if (std::holds_alternative<mission::phase::Finished>(world.mission.phase)) {
        // A finished mission no longer steps the world. Vibration is cleared here because the
        // countdown in `step_world` is not reached any more.
        feedback.clear();
        return Sounds{};
    }
    return step_world(pad, false);
}

Result<Sounds> Session::observe_death() {
    const std::optional<int32_t> finished_at = death_finished_at(world.mission.phase);
    if (!finished_at) return fail("The native player has not finished dying");
    // Phase and fade are saved because the world is stepped under a borrowed ending phase. The
    // result is held in a variable instead of returned on error, so both are put back after a
    // failed step too.
    const mission::Phase phase = world.mission.phase;
    const std::optional<uint8_t> fade = world.mission.fade;
    world.mission.phase = mission::phase::Ending{mission::Outcome::Dead, kDeathHold, *finished_at};
    world.mission.fade.reset();
    navigation.reset();
    Result<Sounds> result = step_world(0, true);
    world.mission.phase = phase;
    world.mission.fade = fade;
    return result;
}

Result<Sounds> Session::step_world(uint16_t pad, bool observing) {
    const auto& math = assets.resources.math;
    // The vibration countdown.
    if (feedback.frames > 0) {
        // Counted down before the world steps, so vibration started during this tick keeps its
        // full length until the next one. At zero both motors stop.
        --feedback.frames;
        if (feedback.frames == 0) feedback.motor_a = 0, feedback.motor_b = 0;
    }
    // A main-game cinematic freezes the World.
    if (director) {
        // Read before the update, since the update itself may end the cinematic, and that change
        // is what the check below looks for.
        const bool was_active = director->director.active();
        const bool active = MORVEK_TRY(director->director.update(world, assets, pad));
        if (active) {
            // While the cinematic runs, the world does not step and `frame` keeps its last
            // content; vibration and navigation are dropped so that neither carries over into
            // play.
            feedback.clear();
            MORVEK_TRY(director->audio.step(director->director, std::nullopt));
            navigation.reset();
            return Sounds{};
        }
        if (was_active) {
            // On the update in which the cinematic ends, old contacts are emptied and the
            // interpolation history restarts from the present world, so nothing blends across the
            // cut. The same update then goes on to a normal step.
            contacts = {};
            MORVEK_TRY(reset_interpolation());
        }
    }
    // The swap comes before navigation, which thus works on the final button layout; the director
    // above was given the pad as it came in.
    pad = circle_pad(circle_action, pad);
    pad = MORVEK_TRY(native::navigation::apply(*this, pad));
    // Tick, agent count and listener are taken before the step: sounds are timed and heard from
    // there, and the count later tells new agents from old.
    const uint32_t t0 = world.tick;
    const size_t actors = world.agents.size();
    const Listener listener = focus_listener(world);
    Output out(feedback, voices, reported_events, world.player_id, player_model.donor_high(),
               player_model.donor_low(), listener);
    // The step writes into the frame before the last, whose lists have
    // room for it; the last frame stays until the step has succeeded.
    thread_local m2::world::frame::Frame next;
    MORVEK_TRY(world.step(next, pad, assets, out));
    std::swap(frame, next);
    // The heartbeat.
    if (t0 % kHeartbeatTicks == 0 && std::holds_alternative<m2::ai::status::ki::Spotted>(world.ai.global.radar))
        feedback = kHeartbeat;
    if (director) {
        MORVEK_TRY(director->director.advance_ambient(world));
        // Asked for again because the step may have moved or turned the camera's actor; the
        // director's audio follows the new position.
        const Listener focus = focus_listener(world);
        MORVEK_TRY(director->audio.step(director->director, dravel::Hearing{focus.position, focus.angle}));
    }
    // The contact history.
    const uint64_t tick = world.tick;
    contacts.record(tick, frame.effects);
    contacts.record_player(world);
    // The wounds and melee lists are moved out of the sink, so they must not be read from `out`
    // below this point; its sounds are still needed.
    contacts.wounds = std::move(out.wounds);
    contacts.melee = std::move(out.melee);
    contacts.record_gunshots(tick, out.gunshots);
    // Where blood drops landed.
    add_landings(frame.effects, listener, out.sounds);
    Sounds sounds;
    if (frame.sounds[0]) sounds.push_back({*frame.sounds[0], nullptr});
    MORVEK_TRY(play_requests(world, math, out.sounds, t0, sounds));
    // Comes after the requests are played, so a recruit's inherited voice is in place from the
    // next tick on.
    inherit_voices(world, voices, actors);
    if (training) narrate(*training, world, frame, math, sounds);
    // While a death is observed the phase is a borrowed one, so the mission must not advance on
    // it, and the frame's fade is not taken from the mission.
    if (!observing) {
        if (auto sound = MORVEK_TRY(world.advance_mission(assets))) sounds.push_back({*sound, nullptr});
        frame.fade = world.mission.fade;
    }
    if (interpolation) {
        // The snapshot the record drops lends its nodes to the new one.
        auto& dropped = interpolation->previous;
        interpolation->record(MORVEK_TRY(native::interpolation::gameplay(world, assets, dropped ? &*dropped : nullptr)));
    }
    return sounds;
}

void Session::actor_voice(size_t index, std::optional<std::optional<std::shared_ptr<const VoiceSet>>> voice) {
    // The outer optional decides whether there is an entry, the inner one what it holds. An empty
    // outer value just removes the entry, while an empty inner one is stored as an entry without a
    // voice set.
    voices.erase(index);
    if (!voice) return;
    if (index < world.instances.size()) world.instances[index].cast_slot = kRegisteredVoiceGroup;
    voices[index] = std::move(*voice);
}

Status Session::interpolate(bool enabled) {
    if (!enabled) {
        interpolation.reset();
        return {};
    }
    // Switching on twice keeps the running history instead of starting it afresh.
    if (interpolation) return {};
    visuals::interpolation::History history;
    // The history is completed in a local first, so a failed snapshot leaves interpolation off and
    // not half set up.
    history.current = MORVEK_TRY(native::interpolation::gameplay(world, assets));
    interpolation = std::move(history);
    return {};
}

Status Session::reset_interpolation() {
    // Does nothing while interpolation is off, so `step_world` can call it without asking.
    if (interpolation) interpolation->reset_to(MORVEK_TRY(native::interpolation::gameplay(world, assets)));
    return {};
}

Result<visuals::interpolation::Snapshot> Session::snapshot() const {
    return native::interpolation::gameplay(world, assets);
}

}  // namespace morvek_pc::morvek2::native
