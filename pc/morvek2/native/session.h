// One playable second-game mission area: the World built for the area, the
// assets it came from, the area's sound bank and voices, the training
// narration of the training area, the optional director of a hosted
// main-game stage, and what the host reads after every 30 Hz update (the
// last frame, the display and contact histories, the vibration request).
// A step returns the update's sounds; it depends only on the session and
// the pad word, so a run replays exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "core/game/sheathing.h"
#include "core/input.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/campaign.h"
#include "core/morvek2/feedback.h"
#include "core/morvek2/input.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/dravel.h"
#include "pc/morvek2/native/models.h"
#include "pc/morvek2/native/output.h"
#include "pc/morvek2/native/spawning.h"
#include "pc/morvek2/native/tutorial.h"
#include "pc/navigation/navigation.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_core::math {
class Math;
}
namespace morvek_assets::game {
class GameAssets;
}

namespace morvek_pc::morvek2::native {

using morvek_assets::Result;
using morvek_assets::morvek2::DiscInput;

// Who plays a sequence outside a campaign: the first hero up to this
// sequence, the second up to kSecondHeroLast, the third after it.
inline constexpr size_t kFirstHeroLast = 100;
inline constexpr size_t kSecondHeroLast = 184;
inline constexpr uint8_t kStandaloneDifficulty = 2;
// The carried count of item 0 a stand-alone area starts with.
inline constexpr uint8_t kStandaloneFirstCount = 255;
// Registered voices speak from this group.
inline constexpr uint8_t kRegisteredVoiceGroup = 4;
// While the player is spotted, a heartbeat every this many ticks.
inline constexpr uint32_t kHeartbeatTicks = 30;
inline constexpr morvek_core::morvek2::feedback::Feedback kHeartbeat{
    1, 189, 5, morvek_core::effects::RumbleAction::Detection};
inline constexpr uint8_t kLandingSound = 29;
inline constexpr uint8_t kTrainingSound = 2;
inline constexpr uint8_t kFullVolume = 127;
// The death ending's countdown held while the death screen shows.
inline constexpr uint16_t kDeathHold = 100;
// Pad bits that `CircleAction::Crouch` exchanges: R1 and Circle.
using morvek_core::morvek2::input::kCircle;
using morvek_core::morvek2::input::kR1;

// One sound of an update: played from `bank` when it has one (a voice line),
// else from the area bank.
struct Sourced {
    morvek_core::morvek2::audio::Sound sound;
    std::shared_ptr<const Bank> bank;

    bool operator==(const Sourced&) const = default;
};
using Sounds = std::vector<Sourced>;

// The listener of the World's focus actor.
Listener focus_listener(const morvek_core::morvek2::world::World& world);

// Steps of `Session::step_world`, each on what it reads and writes.
// The pad after the circle action: `Crouch` exchanges R1 and Circle.
uint16_t circle_pad(morvek_core::input::CircleAction action, uint16_t pad);
// A request for each place a blood drop landed, heard by `listener`.
void add_landings(const morvek_core::morvek2::effects::Frame& effects, const Listener& listener,
                  std::vector<SoundRequest>& requests);
// The requests in order through their listener, the voice throttle of the
// World's audio (by speaker code, from `t0`) and its audio rules.
morvek_assets::Status play_requests(morvek_core::morvek2::world::World& world, const morvek_core::math::Math& math,
                                    const std::vector<SoundRequest>& requests, uint32_t t0, Sounds& sounds);
// Actors from `first` on that a caller with a voice called in speak with
// the caller's voice.
void inherit_voices(morvek_core::morvek2::world::World& world, Voices& voices, size_t first);
// A narration the frame started, and the training sound it asks for.
void narrate(tutorial::Training& training, morvek_core::morvek2::world::World& world,
             const morvek_core::morvek2::world::frame::Frame& frame, const morvek_core::math::Math& math,
             Sounds& sounds);

struct Session {
    morvek_core::morvek2::world::World world;
    morvek_core::morvek2::world::assets::Assets assets;  // read only while stepping
    morvek_core::morvek2::world::frame::Frame frame;     // of the last world step
    contact::History contacts;
    std::shared_ptr<const Bank> bank = std::make_shared<const Bank>();
    Voices voices;
    std::set<std::string> reported_events;
    std::optional<tutorial::Training> training;  // only in the training area
    std::optional<visuals::interpolation::History> interpolation;
    std::optional<dravel::Scene> director;  // only for a hosted main-game stage
    models::Override player_model;

    // Plain fields, written by the host.
    std::optional<::morvek_pc::navigation::NativeInput> navigation;
    morvek_core::morvek2::feedback::Feedback feedback;
    morvek_core::input::CircleAction circle_action = morvek_core::input::CircleAction::Moveset;

    // The area of the run's current gameplay sequence with the run's carry
    // written into it; nothing of a failed build is returned.
    static Result<Session> for_run(const DiscInput& disc, const morvek_core::morvek2::campaign::Run& run);
    // One sequence outside a campaign, on a run made for it.
    static Result<Session> load(const DiscInput& disc, size_t sequence, uint32_t seed);
    // A session around a World built elsewhere.
    static Session from_parts(morvek_core::morvek2::world::World world,
                              morvek_core::morvek2::world::assets::Assets assets, std::shared_ptr<const Bank> bank);

    // One update; a finished mission only clears the vibration request.
    Result<Sounds> step(uint16_t pad);
    // One update while the death screen holds: the World goes on, the
    // mission's phase and fade are put back afterwards.
    Result<Sounds> observe_death();
    // The update itself. A failure after the World stepped leaves it stepped.
    Result<Sounds> step_world(uint16_t pad, bool observing);
    // The voice of an actor spawned or replaced: none forgets its entry;
    // a voice (a set, or none to mute it) moves it to the registered group.
    void actor_voice(size_t index, std::optional<std::optional<std::shared_ptr<const VoiceSet>>> voice);

    // Display interpolation on or off; switching it on starts the history
    // with the current snapshot.
    morvek_assets::Status interpolate(bool enabled);
    // Both entries of the history the current snapshot, when there is one.
    morvek_assets::Status reset_interpolation();
    Result<visuals::interpolation::Snapshot> snapshot() const;

    // Player options (configure.cpp). A failure leaves the player and the
    // attack table as they were; clips already collected stay in the map.
    morvek_assets::Status configure_walking(const DiscInput& source, bool enabled);
    morvek_assets::Status configure_brennomar(const DiscInput& source,
                                              const morvek_core::game::sheathing::Settings& settings);
    morvek_assets::Status configure_murreth(const morvek_assets::game::GameAssets& assets,
                                            const morvek_core::game::sheathing::Settings& settings);

    // Actors of either disc (spawning.cpp). `library` is absent until the
    // appearance library has loaded.
    Result<spawning::Prepared> prepare_actor(const DiscInput& source, const spawning::Source& choice,
                                             const spawning::Library* library);
    // The new actor's index.
    Result<size_t> spawn_actor(const DiscInput& source, const spawning::Request& request,
                               const spawning::Library* library);
    morvek_assets::Status replace_actor(const DiscInput& source, size_t index, std::string_view text,
                                        const spawning::Library* library);
};

}  // namespace morvek_pc::morvek2::native
