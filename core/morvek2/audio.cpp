#include "core/morvek2/audio.h"

#include <cstdlib>

#include "assets/wrap.h"
#include "core/math/math.h"

namespace morvek_core::morvek2::audio {

namespace w = morvek_assets::wrap;

namespace {

constexpr uint8_t kFullVolume = 127;
constexpr uint8_t kNote = 36;
// Effect voices; 0 to 3 are the ambient cues'.
constexpr uint8_t kFirstEffectVoice = 4;
constexpr uint8_t kEndEffectVoice = 24;
// Offsets beyond a 16-bit square (and half that in height) are not heard.
constexpr int64_t kReach = 32767;
constexpr int64_t kHeightReach = 16383;
// A limited sound or clip is not restarted within this many frames.
constexpr int32_t kRepeatWindow = 29;

// Sounds 80 and above whose low four bits are 6 to 9, and spoken clips of
// those kinds, are the ones limited on repeats.
bool limited_kind(uint32_t kind) { return kind >= 6 && kind <= 9; }

// Ambient cues.
constexpr size_t kAmbientGroup = 2;
constexpr uint16_t kRandomKind = 0x8000;
constexpr uint32_t kRandomPeriod = 30;  // frames between the random kind's draws
constexpr int32_t kRandomOdds = 10;
constexpr int32_t kRareOdds = 300;
constexpr uint8_t kRegularSound = 42;
constexpr uint8_t kRareSound = 43;
constexpr uint8_t kRareSoundHigh = 44;  // on bit 16 of the second further draw
constexpr uint8_t kRareSoundCave = 47;
constexpr uint8_t kRareVolume = 63;

// The two areas whose rare cue may end one draw early with its own sound.
bool cave_area(uint64_t area) { return area == 21 || area == 23; }

int64_t magnitude(int32_t v) { return std::abs(int64_t(v)); }

}  // namespace

morvek_assets::Result<std::optional<std::pair<int32_t, uint8_t>>> Listener::parameters(
    const std::optional<math::Vector3<int32_t>>& at, const math::Math& math) const {
    using Heard = std::optional<std::pair<int32_t, uint8_t>>;
    if (!at) return Heard(std::pair<int32_t, uint8_t>{0, kFullVolume});
    const math::Vector3<int32_t> d{w::sub32(at->x, position.x), w::sub32(at->y, position.y),
                                   w::sub32(at->z, position.z)};
    if (magnitude(d.x) > kReach || magnitude(d.y) > kHeightReach || magnitude(d.z) > kReach) return Heard();
    // The length's root before its final unsigned shift by 12, shifted by
    // 16: the distance in 16ths, the sum of squares wrapping as it does.
    const int32_t r = math.length(d) >> 4;
    if (r >= range) return Heard();
    const int16_t angle = MORVEK_TRY(math.atan2(-d.x, -d.z));
    const int32_t pan = (int32_t(angle) - int32_t(yaw)) >> 4;
    // 5. 0 <= r < range, so the quotient lies below 127.
    const uint32_t fall = uint32_t(r) * 127u / uint32_t(range);
    return Heard(std::pair<int32_t, uint8_t>{pan, uint8_t(kFullVolume - fall)});
}

std::optional<Sound> Audio::play(uint8_t sound, int32_t pan, uint8_t volume, uint32_t frame,
                                 const math::Math& math) {
    const size_t group = sound / kSoundGroups;
    const int32_t now = w::to_i32(frame);
    if (sound > 79 && limited_kind(sound & 0xFu) && w::sub32(now, last_played[group]) <= kRepeatWindow)
        return std::nullopt;
    // The table sine of the 16-bit pan, negated for a negative one.
    const int32_t s = math.pair(w::to_i16(pan)).first;
    const int32_t cut = (s * int32_t(volume)) >> 12;
    const uint8_t a = w::to_u8(int32_t(volume) - std::abs(cut));
    const uint8_t voice = next_voice;
    const uint8_t after = w::to_u8(next_voice + 1);
    next_voice = after == kEndEffectVoice ? kFirstEffectVoice : after;
    last_played[group] = now;
    if ((pan & 0x800) == 0) return Sound{sound, voice, kNote, a, volume};
    return Sound{sound, voice, kNote, volume, a};
}

bool Audio::extra_voice_ready(int16_t key, uint8_t kind, uint32_t frame) {
    const int32_t now = w::to_i32(frame);
    const auto found = extra_voices.find(key);
    const int32_t last = found == extra_voices.end() ? 0 : found->second;
    // A refusal leaves a missing entry missing: nothing changes.
    if (key >= 3 && limited_kind(kind) && w::sub32(now, last) <= kRepeatWindow) return false;
    extra_voices[key] = now;
    return true;
}

std::optional<Sound> Audio::ambient(uint64_t area, int16_t interval, uint32_t frame, random::Random& random,
                                    const math::Math&) {
    if (interval == 0) return std::nullopt;
    const int32_t now = w::to_i32(frame);
    bool regular = false;
    if ((uint16_t(interval) & kRandomKind) != 0) {
        if (frame % kRandomPeriod == 0) {
            const int32_t chance = random.next();
            regular = chance % kRandomOdds == 0;
        }
    } else {
        // A frame counter that ran backwards restarts the timer.
        const int32_t since = w::sub32(now, last_ambient);
        if (since >= interval || since <= 0) {
            last_ambient = now;
            regular = true;
        }
    }
    Sound cue;
    if (!regular) {
        const int32_t chance = random.next();
        if (chance % kRareOdds != 0) return std::nullopt;
        const uint8_t old_toggle = rare_toggle;
        rare_toggle = w::to_u8(rare_toggle ^ 1);
        // The generator continues from whichever further value the cue ends
        // at, so its step count follows the draws actually kept.
        random::Random g = random;
        const int32_t g_high = g.next();
        random::Random f = g;
        (void)f.next();
        cue.sound = (f.seed & 0x10000u) != 0 ? kRareSoundHigh : kRareSound;
        cue.note = kNote;
        if (cave_area(area) && g_high % 3 == 0) {
            cue.sound = kRareSoundCave;
            random = g;
        } else {
            if (!cave_area(area)) cue.note = w::to_u8(kNote - (g_high & 3));
            random = f;
        }
        cue.voice = w::to_u8(3 - old_toggle);
        cue.left = cue.right = kRareVolume;
    } else {
        ambient_toggle = w::to_u8(ambient_toggle ^ 1);
        cue = Sound{kRegularSound, ambient_toggle, kNote, kFullVolume, kFullVolume};
    }
    last_played[kAmbientGroup] = now;
    return cue;
}

}  // namespace morvek_core::morvek2::audio
