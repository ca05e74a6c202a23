/*
 * Sorts one update's events into lists of sound requests, wounds, gunshots and melee hits, and
 * writes vibration straight into the session's borrowed feedback record. Both emit overloads pick
 * a case by the event's variant type; actor events go through voice() and rumble(), and stage
 * events share rumble(). An actor event also replaces the stored listener, so a later stage sound
 * is stamped with that one, or with the constructor's if no actor event came first. Rumble fields
 * are overwritten rather than queued, so the last rumble of an update wins. Unhandled kinds end in
 * report().
 */
#include "pc/morvek2/native/output.h"

#include <array>
#include <type_traits>
#include <utility>
#include <variant>

#include "assets/wrap.h"
#include "core/morvek2/world/move_bodies/driver_definitions.h"
#include "pc/startup/select.h"

namespace morvek_pc::morvek2::native {

namespace controls = morvek_core::morvek2::world::controls;
namespace environment = morvek_core::morvek2::environment;
namespace attack = morvek_core::morvek2::control::attack;
namespace w = morvek_assets::wrap;
using morvek_assets::audio::voice::Dialect;
using morvek_core::effects::RumbleAction;

namespace {

// Programs of voices 6 to 15 in a main-game set.
constexpr std::array<uint8_t, 10> kDravelPrograms = {15, 12, 13, 14, 9, 10, 11, 6, 8, 8};

// The name is a static member of the type held at run time, so an alternative without a
// variant_name does not compile here.
template <class Variant>
std::string_view variant_name_of(const Variant& event) {
    return std::visit([](const auto& e) { return std::decay_t<decltype(e)>::variant_name; }, event);
}

}  // namespace

morvek_core::morvek2::audio::Listener Listener::hearing() const {
    return {position, range, int16_t(angle)};
}

// Only Dravel sets are remapped, and only for voices 6 to 15, which keeps the table index within 0
// to 9. Voice 6 gives index 0 and program 15; voices 14 and 15 both give program 8. Any other
// voice is its own program number.
uint8_t voice_program(const VoiceSet& set, uint8_t voice) {
    if (set.dialect != Dialect::Dravel || voice < kHighDonorVoice || voice >= kGroupVoices) return voice;
    return kDravelPrograms[voice - kHighDonorVoice];
}

Output::Output(morvek_core::morvek2::feedback::Feedback& feedback_, const Voices& voices_,
               std::set<std::string>& reported_events_, size_t player_, const VoiceSet* donor_high_,
               const VoiceSet* donor_low_, const Listener& listener_)
    : feedback(feedback_),
      voices(voices_),
      reported_events(reported_events_),
      player(player_),
      donor_high(donor_high_),
      donor_low(donor_low_),
      listener(listener_) {}

void Output::report(std::string_view name) {
    // The insertion doubles as the test: it fails for a name already in the session's set, and
    // nothing is printed.
    if (!reported_events.emplace(name).second) return;
    startup::print_line(stderr, std::string(kPendingReport) + std::string(name));
}

// Replaces the whole vibration request. The products are formed in 64 bits, so they cannot
// overflow before being narrowed to the field widths. Level 3 for 4 units gives motor_a 1, motor_b
// 189 and 20 frames; level 2 leaves motor_a at 0 and gives motor_b 126.
void Output::rumble(int32_t level, int32_t duration, std::optional<RumbleAction> action) {
    feedback.motor_a = level >= kRumbleMotorLevel ? 1 : 0;
    feedback.motor_b = w::to_u8(int64_t(level) * kRumbleStrength);
    feedback.frames = w::to_i16(int64_t(duration) * kRumbleFrames);
    feedback.action = action;
}

// Queues at most one request, keeping the placement and listener of `at`. A voice from 16 on is
// queued as that bare sound number with no bank. Below 16 the bank comes from the actor's
// registered set or, for an unregistered player, from a donor; with neither, the bank stays empty.
void Output::voice(const controls::Emitter& emitter, uint8_t v, const SoundRequest& at) {
    SoundRequest request = at;
    if (v >= kGroupVoices) {
        request.sound = v;
        sounds.push_back(std::move(request));
        return;
    }
    // Voices come in groups of 16 sound numbers: group 3, voice 5 is sound 53.
    request.sound = w::to_u8(int32_t(emitter.voice) * kGroupVoices + v);
    const auto entry = voices.find(emitter.index);
    if (entry != voices.end()) {
        // A registered actor without a set is mute.
        if (!entry->second || !*entry->second) return;
        // The first dereference opens the optional and the second the shared pointer; the test
        // above has ruled out both being empty.
        const VoiceSet& set = **entry->second;
        request.bank = set.bank;
        request.program = voice_program(set, v);
        request.actor_voice = true;
        request.actor_code = uint16_t(emitter.actor.definition_kind());
    } else if (emitter.index == player) {
        // Reached only when the player has no entry in the map, so a registered set, even a mute
        // one, takes precedence over the donors. The actor_voice flag stays false here, which
        // leaves donor voices unthrottled.
        const VoiceSet* donor = v < kHighDonorVoice ? donor_low : donor_high;
        if (donor) {
            request.bank = donor->bank;
            request.program = voice_program(*donor, v);
        }
    }
    sounds.push_back(std::move(request));
}

Status Output::emit(const controls::Emitter& emitter, const controls::Event& event, morvek_core::random::Random&) {
    listener = {emitter.listener_actor, emitter.listener.position, emitter.listener.range,
                uint16_t(emitter.listener.yaw)};
    // The default placement: at the emitter, unless it is the listener.
    SoundRequest placed;
    placed.listener = listener;
    // An event from the listening actor itself is not placed in the world, and its position stays
    // zero.
    placed.positional = emitter.index != listener.actor;
    if (placed.positional) placed.position = emitter.actor.position;
    // The starting point for sounds that have no place at the emitter; SoundPosition adds a place
    // of its own.
    SoundRequest plain;
    plain.listener = listener;
    const bool from_player = emitter.index == player;

    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            namespace ev = controls::event;
            if constexpr (std::is_same_v<E, ev::Voice>) {
                voice(emitter, e.voice, placed);
            } else if constexpr (std::is_same_v<E, ev::Sound>) {
                plain.sound = e.sound;
                sounds.push_back(plain);
            } else if constexpr (std::is_same_v<E, ev::SoundVolume>) {
                plain.sound = e.id;
                plain.has_volume = true;
                plain.volume = e.volume;
                sounds.push_back(plain);
            } else if constexpr (std::is_same_v<E, ev::ItemSound>) {
                placed.sound = kItemSound;
                // Only the empty-inventory sound keeps its place at the emitter; the other item
                // sounds are heard without one.
                if (e.sound != morvek_core::morvek2::control::item::ItemSound::EmptyInventory)
                    placed.positional = false;
                sounds.push_back(placed);
            } else if constexpr (std::is_same_v<E, ev::Rumble>) {
                if (from_player) rumble(e.kind, e.strength, e.action);
            } else if constexpr (std::is_same_v<E, ev::DrowningRumble>) {
                // This bypasses rumble(): the strength goes to motor_b without the factor of 63,
                // and the length is fixed at 5 frames.
                if (from_player) {
                    feedback.motor_a = 1;
                    feedback.motor_b = w::to_u8(e.strength);
                    feedback.frames = kRumbleFrames;
                    feedback.action = RumbleAction::Drowning;
                }
            } else if constexpr (std::is_same_v<E, ev::Landing> || std::is_same_v<E, ev::WallJump> ||
                                 std::is_same_v<E, ev::ShowHealth> || std::is_same_v<E, ev::Pickup> ||
                                 std::is_same_v<E, ev::StealthTint>) {
                // Shown or played elsewhere.
            } else if constexpr (std::is_same_v<E, ev::Combat>) {
                if (const auto* cue = std::get_if<attack::cue::Voice>(&e.cue)) {
                    voice(emitter, cue->voice, placed);
                } else if (const auto* shake = std::get_if<attack::cue::Rumble>(&e.cue)) {
                    if (from_player) rumble(shake->kind, shake->strength, RumbleAction::Attack);
                } else {
                    // The name is the event's, not the cue's, so all unhandled cue kinds share a
                    // single line per session.
                    report(E::variant_name);
                }
            } else if constexpr (std::is_same_v<E, ev::DeathMusic>) {
                // The disc's music table holds no death theme: the player's
                // death is heard as its death cry.
                voice(emitter, ev::kDeathVoice, placed);
            } else if constexpr (std::is_same_v<E, ev::SoundPosition>) {
                // The event carries its own position, so the sound is placed even when the emitter
                // is the listener.
                plain.sound = e.id;
                plain.positional = true;
                plain.position = e.position;
                sounds.push_back(plain);
            } else if constexpr (std::is_same_v<E, ev::SoundAt>) {
                placed.sound = e.id;
                // The event can only take the placement away. A positional event from the listener
                // itself still stays unplaced.
                if (!e.positional) placed.positional = false;
                sounds.push_back(placed);
            } else {
                // An event kind without a branch above compiles as long as it has a variant_name,
                // and shows up only as this report.
                report(E::variant_name);
            }
        },
        event);
    return {};
}

void Output::blood(size_t actor, size_t node, const Vector3<int32_t>& position) {
    wounds.push_back({actor, node, position});
}

void Output::gunshot(const Vector3<int32_t>& from, const Vector3<int32_t>& to, uint8_t flag) {
    gunshots.push_back({from, to, flag});
}

// The list is a set, so several hits on one actor in an update count once.
void Output::melee_hit(size_t actor) { melee.insert(actor); }

Status Output::emit(const environment::Event& event) {
    namespace ev = environment::event;
    if (const auto* sound = std::get_if<ev::Sound>(&event)) {
        SoundRequest request;
        request.positional = true;
        request.position = sound->position;
        request.listener = listener;
        request.sound = sound->id;
        sounds.push_back(std::move(request));
    } else if (const auto* shake = std::get_if<ev::Rumble>(&event)) {
        // Rumbles caused by other actors are dropped, as in the actor events.
        if (shake->actor == player) rumble(shake->kind, shake->frames, shake->action);
    } else if (std::holds_alternative<ev::Pickup>(event) || std::holds_alternative<ev::Debris>(event)) {
        // The world lays the pickup down and throws the debris itself.
    } else {
        report(variant_name_of(event));
    }
    return {};
}

}  // namespace morvek_pc::morvek2::native

// The move-control driver over the native session's sink, compiled here once.
template struct morvek_core::morvek2::world::controls::Driver<morvek_pc::morvek2::native::Output>;
