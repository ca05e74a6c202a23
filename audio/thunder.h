// Thunder is synthesised, never played from recordings; the style picks the
// generator of every clap and is a user setting stored by name. A cue is one
// clap request; the second game's saved environment carries cues in the
// shared binary form.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <variant>

#include "assets/fields.h"

namespace morvek_audio::thunder {

enum class ThunderStyle : uint8_t { Simple, Rolling, Retro, Natural };
MORVEK_ENUM_NAMES(ThunderStyle, "simple", "rolling", "retro", "natural")

using Stereo = std::array<float, 2>;

struct ThunderCue {
    uint32_t seed = 0;
    // Used limited to 0 ... 1; not above 0 silences thunder instead.
    float intensity = 0.0f;
    // -1 left ... 1 right.
    float pan = 0.0f;
    ThunderStyle style = ThunderStyle::Simple;

    bool operator==(const ThunderCue&) const = default;
    MORVEK_FIELDS(seed, intensity, pan, style)
};

// i x (1 - max(p, 0)), i x (1 + min(p, 0)) of the limited intensity and pan;
// not-a-number counts as 0 (silence, centre).
Stereo stereo_gains(const ThunderCue& cue);

// A noise draw in -1 ... 1 from a generator state.
inline float draw_value(uint32_t state) { return float(state >> 8) * 0x1p-23f - 1.0f; }

// One-pole low-pass coefficient and the gain that brings white noise through
// it back to the level of the raw noise.
float one_pole(float hz, uint32_t rate);
float noise_norm(float alpha);

// A short noise burst over a rumble: three low-passed noises.
struct Simple {
    Stereo gains{};
    uint32_t seed = 0;
    uint32_t count = 0;
    uint32_t rate = 1;
    std::array<float, 3> lows{};    // 65, 350, 1,800 Hz
    std::array<float, 3> alphas{};

    static Simple make(const ThunderCue& cue, uint32_t rate);
    Stereo frame();

    MORVEK_FIELDS(gains, seed, count, rate, lows, alphas)
};

namespace rolling {
struct Rolling;
}

// A clap as the mixer holds it: the simple one inline, the rolling one in
// its own allocation (its echo buffers).
class Thunder {
public:
    static Thunder make(const ThunderCue& cue, uint32_t rate);
    Thunder(Thunder&&) noexcept;
    Thunder& operator=(Thunder&&) noexcept;
    ~Thunder();

    Stereo frame();
    // The clap has run its fixed length (6 s simple, 10 s the others), after
    // which the mixer drops it.
    bool finished() const;
    bool simple() const { return std::holds_alternative<Simple>(clap_); }

private:
    explicit Thunder(Simple s);
    explicit Thunder(std::unique_ptr<rolling::Rolling> r);
    std::variant<Simple, std::unique_ptr<rolling::Rolling>> clap_;
};

inline constexpr uint32_t kSimpleSeconds = 6;
inline constexpr uint32_t kRollingSeconds = 10;

}  // namespace morvek_audio::thunder
