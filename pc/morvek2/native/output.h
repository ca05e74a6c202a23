// The native session's event sink: what the second game's logic wants heard,
// felt or recorded in one update, turned into sound requests, the vibration
// request and the update's blood, gunshot and melee records. Event kinds it
// does not handle yet are reported on standard error once per session. It
// never fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/audio/voice.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/feedback.h"
#include "core/morvek2/world/move_bodies/events.h"
#include "core/random.h"
#include "pc/morvek2/native/contact.h"

namespace morvek_pc::morvek2::native {

using morvek_assets::Status;
using morvek_assets::audio::bank::Bank;
using morvek_assets::audio::voice::VoiceSet;
using morvek_core::math::Vector3;

// Actor index to the voice it speaks with; an entry holding no set mutes it.
using Voices = std::map<size_t, std::optional<std::shared_ptr<const VoiceSet>>>;

// Voice numbers below this are the actor's own group's; from it on a voice
// number is a sound number of its own.
inline constexpr uint8_t kGroupVoices = 16;
// The first voice number a player's high donor speaks.
inline constexpr uint8_t kHighDonorVoice = 6;
// Strength per rumble level, frames per unit of a rumble's duration.
inline constexpr int32_t kRumbleStrength = 63;
inline constexpr int32_t kRumbleFrames = 5;
// From this level on a rumble runs the small motor too.
inline constexpr int32_t kRumbleMotorLevel = 3;
inline constexpr uint8_t kItemSound = 6;
inline constexpr std::string_view kPendingReport = "Native JP integration pending: ";

// Who hears: the World's focus actor, where it stands, how far it hears and
// its facing (4096 to the turn).
struct Listener {
    size_t actor = 0;
    Vector3<int32_t> position{};
    int32_t range = 0;
    uint16_t angle = 0;

    bool operator==(const Listener&) const = default;
    morvek_core::morvek2::audio::Listener hearing() const;
};

struct SoundRequest {
    bool positional = false;
    Vector3<int32_t> position{};          // meaningless when not positional
    std::shared_ptr<const Bank> bank;     // a voiced request's bank; none: the area bank
    uint8_t program = 0;                  // of `bank`
    Listener listener;                    // at the time of the event
    bool actor_voice = false;             // a registered actor's voice: throttled
    uint16_t actor_code = 0;              // the speaker's definition code, the throttle key
    bool has_volume = false;              // `volume` overrides the listener's
    uint8_t volume = 0;                   // 0 to 127
    uint8_t sound = 0;                    // for the World's audio rules

    bool operator==(const SoundRequest&) const = default;
};

// The program a voice number plays from a set: main-game sets order their
// voices 6 to 15 otherwise.
uint8_t voice_program(const VoiceSet& set, uint8_t voice);

// One update's sink. The session's vibration request, voices and reported
// names are borrowed; the lists are the update's own.
struct Output final : morvek_core::morvek2::environment::Events {
    std::vector<SoundRequest> sounds;
    std::vector<contact::Wound> wounds;  // the blood spilled: actor, node, node position
    std::vector<contact::Gunshot> gunshots;
    morvek_core::morvek2::feedback::Feedback& feedback;
    const Voices& voices;
    std::set<std::string>& reported_events;
    size_t player = 0;
    const VoiceSet* donor_high = nullptr;  // the player's voices 6 and above, when set
    const VoiceSet* donor_low = nullptr;   // the player's voices below 6
    Listener listener;
    std::set<size_t> melee;

    Output(morvek_core::morvek2::feedback::Feedback& feedback, const Voices& voices,
           std::set<std::string>& reported_events, size_t player, const VoiceSet* donor_high,
           const VoiceSet* donor_low, const Listener& listener);

    // The actor logic's events.
    Status emit(const morvek_core::morvek2::world::controls::Emitter& emitter,
                const morvek_core::morvek2::world::controls::Event& event, morvek_core::random::Random& random);
    void blood(size_t actor, size_t node, const Vector3<int32_t>& position);
    void gunshot(const Vector3<int32_t>& from, const Vector3<int32_t>& to, uint8_t flag);
    void melee_hit(size_t actor);
    // The stage's events.
    Status emit(const morvek_core::morvek2::environment::Event& event) override;

    // Writes the line for `name` unless the session reported it already.
    void report(std::string_view name);

private:
    void voice(const morvek_core::morvek2::world::controls::Emitter& emitter, uint8_t voice, const SoundRequest& at);
    void rumble(int32_t level, int32_t duration, std::optional<morvek_core::effects::RumbleAction> action);
};
static_assert(morvek_core::morvek2::world::controls::Events<Output>);

}  // namespace morvek_pc::morvek2::native
