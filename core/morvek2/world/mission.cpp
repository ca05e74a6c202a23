#include <cstdlib>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;
namespace w = morvek_assets::wrap;

namespace {

// Actor flag bit that marks a suspicious layout program; an ending clears it.
constexpr uint32_t kSuspicious = 0x10;
// The alarm cue: one frame in three of its beats, a note of 33 to 36, on
// the rotating effect voices 4 to 23.
constexpr int32_t kAlarmOdds = 3;
constexpr uint8_t kAlarmNote = 36;
constexpr uint8_t kFirstEffectVoice = 4;
constexpr uint8_t kLastEffectVoice = 23;
constexpr uint8_t kAlarmVolume = 127;
constexpr uint8_t kAlarmSecondVolume = 47;

}  // namespace

std::optional<mission::Input> World::mission_input() const {
    const actor::Actor* hero = player();
    if (!hero) return std::nullopt;
    mission::Input input;
    input.now = int32_t(tick);
    input.position = hero->position;
    for (size_t i = 0; i < mission::kTargets; ++i) {
        // A tracked slot outside the actors has no vitals, as an absent one.
        const std::optional<size_t>& target = mission.targets[i];
        if (!target || *target >= agents.size()) continue;
        const actor::Actor& a = agents[*target].actor;
        input.targets[i] = mission::Vitals{a.health, a.max_health};
    }
    input.health = hero->health;
    input.death = hero->motion.loops;
    input.state = hero->state.value();
    input.killed = statistics.killed;
    input.detections = ai.detections;
    return input;
}

Result<std::optional<audio::Sound>> World::advance_mission(const assets::Assets& assets) {
    const std::optional<mission::Input> input = mission_input();
    if (!input) return fail("Missing Morvek 2 player");
    return apply_mission_flags(mission.update(*input), assets);
}

Result<std::optional<audio::Sound>> World::apply_mission_flags(const mission::Flags& flags,
                                                               const assets::Assets& assets) {
    const math::Math& math = assets.resources.math;
    // The spotter faces the player and takes the camera. A restored state
    // may name a spotter past the actors.
    if (flags.spotted && ai.last_spotter) {
        const uint64_t spotter = *ai.last_spotter;
        const actor::Actor* hero = player();
        if (spotter >= agents.size() || spotter >= instances.size()) return fail("Missing Morvek 2 last spotter");
        if (!hero) return fail("Missing Morvek 2 player");
        actor::Actor& a = agents[spotter].actor;
        const int16_t toward = MORVEK_TRY(math.atan2(w::sub32(hero->position.x, a.position.x),
                                                     w::sub32(hero->position.z, a.position.z)));
        a.rotation.y = w::add16(a.rotation.y, activation::fold_angle(int32_t(toward) - a.rotation.y));
        controls.camera_actor = size_t(spotter);
        MORVEK_TRY(update_camera(assets, true));
    }
    // The ending clears the suspicious marks.
    if (flags.ended) {
        if (player_id < agents.size()) agents[player_id].behavior.has_suspicious_program = false;
        for (ai::runtime::Agent& agent : agents) agent.actor.flags &= ~kSuspicious;
    }
    // The alarm's beat, now and then.
    if (!flags.alarm) return std::optional<audio::Sound>();
    const int32_t beat = random.next();
    if (beat % kAlarmOdds != 0) return std::optional<audio::Sound>();
    random.next();
    const uint8_t pitch_drop = uint8_t((random.seed >> 16) & 3);
    const int16_t t = math.tables().sin_cos.empty() ? 0 : math.tables().sin_cos[0][0];
    // A slot outside the effect voices (a fresh state's 0) starts them.
    const uint8_t voice =
        audio.next_voice < kFirstEffectVoice || audio.next_voice > kLastEffectVoice ? kFirstEffectVoice : audio.next_voice;
    audio::Sound sound;
    sound.sound = uint8_t(kAlarmNote - pitch_drop);
    sound.voice = voice;
    sound.note = w::to_u8(kAlarmVolume + std::abs(w::sar32(int32_t(t) * kAlarmVolume, 12)));
    sound.left = kAlarmVolume;
    sound.right = kAlarmSecondVolume;
    audio.next_voice = voice == kLastEffectVoice ? kFirstEffectVoice : uint8_t(voice + 1);
    audio.last_ambient = int32_t(tick);
    return std::optional<audio::Sound>(sound);
}

}  // namespace morvek_core::morvek2::world
