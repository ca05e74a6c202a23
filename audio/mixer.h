// The software synthesiser and mixer behind every sample the player hears:
// 24 effect voices on a rotating cursor, up to 16 one-shot clips, one music
// track, one preview, two thunder claps, the ambience bed and the second
// game's soundscape, mixed in floats one stereo frame at a time. Sources run
// at the mixer's rate: clips step at their rate over it, envelopes are
// clocked at exactly 44,100 Hz whatever the rate.
//
// The mixer knows nothing of threads. Its live owner runs it on the audio
// thread, where nothing may be freed: whatever shared bank, clip or rolling
// clap a source held when it ends, is stolen or replaced is handed to the
// release sink instead of being dropped where it runs. Without a sink (the
// video export's mixer) it is dropped at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "audio/ambience.h"
#include "audio/morvek2.h"
#include "audio/thunder.h"
#include "audio/voice.h"

namespace morvek_assets::audio::stream {
struct Clip;
}

namespace morvek_audio {

using Bank = morvek_assets::audio::bank::Bank;
using Clip = morvek_assets::audio::stream::Clip;
using Stereo = std::array<float, 2>;

inline constexpr size_t kVoices = 24;
inline constexpr size_t kClips = 16;
inline constexpr uint32_t kEnvelopeRate = 44100;
inline constexpr float kMaster = 0.5f;

// A handle a source let go of.
using Released = std::variant<std::shared_ptr<const Bank>, std::shared_ptr<const Clip>, thunder::Thunder>;

class ReleaseSink {
public:
    virtual void release(Released&& handle) = 0;

protected:
    ~ReleaseSink() = default;
};

// A playing position in a clip (music, track preview, clip voices).
struct ClipCursor {
    std::shared_ptr<const Clip> clip;
    double position = 0.0;
    double step = 0.0;  // clip rate / mixer rate
    bool looping = false;

    // The frame at the position into `out`, then one step on; false once a
    // clip that does not loop has been passed. Looping clips loop whole.
    bool read(Stereo& out);
    std::optional<Stereo> read() {
        Stereo out;
        if (!read(out)) return std::nullopt;
        return out;
    }
};

struct ClipVoice {
    Stereo gains{};
    ClipCursor cursor;
};

namespace preview {
struct Track {
    ClipCursor cursor;
};
struct Voice {
    voice::Voice voice;
};
struct Loop {
    ClipVoice clip;
};
}  // namespace preview
using Preview = std::variant<preview::Track, preview::Voice, preview::Loop>;

struct Mixer {
    std::vector<ClipVoice> clips;  // at most 16, in start order
    std::optional<ambience::Bed> bed;
    std::optional<thunder::Thunder> thunder;
    std::optional<thunder::Thunder> previous_thunder;
    std::optional<morvek2::Soundscape> soundscape;
    std::optional<ClipCursor> music;
    std::array<std::optional<voice::Voice>, kVoices> voices;
    std::optional<Preview> preview;
    std::shared_ptr<const Bank> bank;
    size_t cursor = 0;
    // Envelope clock remainders: [0] while running, [1] while paused.
    std::array<uint64_t, 2> tick_carry{};
    uint32_t rate = 0;
    float master = kMaster;
    float music_volume = 1.0f;
    float effects_volume = 1.0f;
    bool paused = false;
    bool music_while_paused = false;
    bool stereo = true;
    // Where released handles go; none drops them at once.
    ReleaseSink* sink = nullptr;

    // A rate of 0 is a programming error: callers pass a checked rate.
    static Mixer make(uint32_t rate, ReleaseSink* sink = nullptr);

    void set_bank(std::shared_ptr<const Bank> next);
    // Everything but the music.
    void clear_effects();
    // The next rotating slot (the cursor moves first, always), note 36.
    void play(uint16_t tone, uint8_t velocity, uint8_t pan);
    void play_ui(uint16_t tone, uint8_t velocity, uint8_t pan);
    void play_note(uint16_t tone, uint8_t velocity, uint8_t pan, uint8_t note);
    void play_from(std::shared_ptr<const Bank> from, uint16_t tone, uint8_t velocity, uint8_t pan);
    // A fixed slot; above 23 ignored. Levels: left low byte, right high byte.
    void play_at(size_t slot, uint16_t tone, uint16_t levels, uint8_t note);
    void play_at_from(std::shared_ptr<const Bank> from, size_t slot, uint16_t tone, uint16_t levels, uint8_t note);
    // A looping clip becomes the preview; the 17th one-shot evicts the oldest.
    void play_clip(std::shared_ptr<const Clip> clip, uint8_t volume, uint8_t pan, bool looping);
    void music_clip(std::shared_ptr<const Clip> clip, bool looping);
    void preview_clip(std::shared_ptr<const Clip> clip);
    void preview_effect(uint16_t tone);
    void preview_from(std::shared_ptr<const Bank> from, uint16_t tone, uint8_t velocity, uint8_t pan);
    // No cue, or intensity not above 0, silences both claps.
    void thunder_cue(const std::optional<thunder::ThunderCue>& cue);
    // The same with the clap already built (none silences both).
    void thunder_clap(std::optional<thunder::Thunder> clap);
    void ambience(const ambience::Levels& levels);
    void morvek2_ambience(morvek2::Settings settings);

    Stereo frame();

private:
    void release(std::shared_ptr<const Bank>&& b);
    void release(std::shared_ptr<const Clip>&& c);
    void release(thunder::Thunder&& t);
    void drop(std::optional<voice::Voice>& slot);
    void drop(std::optional<ClipCursor>& c);
    void drop_preview();
    void drop_thunder(std::optional<thunder::Thunder>& t);
    void drop_soundscape();
    void place(size_t slot, std::optional<voice::Voice> v, std::shared_ptr<const Bank>& from);
    void rotate(std::shared_ptr<const Bank> from, uint16_t tone, uint8_t velocity, uint8_t pan, uint8_t note, bool ui);
    ClipCursor cursor_for(std::shared_ptr<const Clip> clip, bool looping) const;
};

}  // namespace morvek_audio
