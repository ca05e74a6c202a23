// The main executable's tables of music and voice cues, and the game's rules
// for picking a cue by music number or by sound event.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/audio/stream.h"
#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::audio::catalog {

using stream::Track;

inline constexpr size_t kMusicCount = 19;
inline constexpr size_t kMaxVoiceRecords = 256;

inline constexpr uint32_t kMusicTable = 0x80012980;
inline constexpr uint32_t kMusicNumbersTable = 0x8008EA2C;
inline constexpr uint32_t kStageVoiceTables = 0x800134E0;
inline constexpr uint32_t kVoiceFileNames = 0x80097C98;
inline constexpr uint32_t kLowVoiceTable = 0x8008E82C;
inline constexpr uint32_t kHighVoiceTable = 0x8008E930;
inline constexpr uint32_t kSharedVoiceTable = 0x80012CBC;

// (key, cue) in table order.
using Voices = std::vector<std::pair<uint8_t, Track>>;

class Catalog {
public:
    Catalog(std::vector<Track> music, std::array<uint8_t, kMusicCount> music_numbers, Voices stage_voices,
            Voices low_voices, Voices high_voices, Voices shared_voices);

    // Reads the cue tables of one sound stage from the main executable.
    static Result<Catalog> load(const executable::Executable& main, uint8_t sound_stage);

    // The cue a sound event plays.
    std::optional<Track> event(int16_t number) const;
    // The cue of a music number.
    std::optional<Track> music(int32_t number) const;
    // Every cue: music, stage, low, high and shared voices.
    std::vector<Track> tracks() const;

    // Music numbers 0 to 18.
    const std::vector<Track>& music() const { return music_; }
    // Entry i: the event number (minus 100) that selects music track i.
    const std::array<uint8_t, kMusicCount>& music_numbers() const { return music_numbers_; }
    const Voices& stage_voices() const { return stage_voices_; }
    const Voices& low_voices() const { return low_voices_; }
    const Voices& high_voices() const { return high_voices_; }
    const Voices& shared_voices() const { return shared_voices_; }

private:
    std::vector<Track> music_;
    std::array<uint8_t, kMusicCount> music_numbers_{};
    Voices stage_voices_;
    Voices low_voices_;
    Voices high_voices_;
    Voices shared_voices_;
};

// A BCD minutes and seconds mark as a sector offset (150 sectors a second).
Result<uint32_t> time(uint8_t minutes, uint8_t seconds);

// A cue from its file path and its five record bytes: channel, start minutes,
// start seconds, end minutes, end seconds.
Result<Track> track(std::string_view path, std::span<const uint8_t, 5> record, bool repeat);

// The 6-byte voice records at `address`, up to the key 255.
Result<Voices> voices(const executable::Executable& exe, uint32_t address, std::string_view path);

}  // namespace morvek_assets::audio::catalog
