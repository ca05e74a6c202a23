// XA audio cues and their decoded form: a cue is one channel of an
// interleaved XA file between two sector marks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/audio/adpcm.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::disc {
class Disc;
}

namespace morvek_assets::audio::stream {

inline constexpr uint32_t kFullRate = 37800;
inline constexpr uint32_t kHalfRate = 18900;
inline constexpr uint8_t kMaxChannel = 31;

struct Track {
    // The file on the disc, "/"-separated, without a version suffix.
    std::string path;
    uint8_t channel = 0;
    // Sector offsets from the file's first sector; `end` is one past the cue.
    uint32_t start = 0;
    uint32_t end = 0;
    // Music loops; voice cues do not.
    bool repeat = false;

    // The range and channel rules of the cue tables.
    Status validate() const;
    bool operator==(const Track&) const = default;
    MORVEK_FIELDS(path, channel, start, end, repeat)
};

// Track { path: "MORVEK/XA/M1.XA", channel: 3, start: 0, end: 150, repeat: true }
std::string describe(const Track& track);

struct Clip {
    uint32_t rate = kFullRate;
    std::vector<adpcm::StereoFrame> frames;

    // The whole cue, decoded.
    static Result<Clip> load(const disc::Disc& disc, const Track& track);

    bool operator==(const Clip&) const = default;
    MORVEK_FIELDS(rate, frames)
};

// An open cue, decoded sector by sector. Only audio sectors of file number 1
// on the cue's channel are used; the predictors and the coding carry over
// from sector to sector.
class Stream {
public:
    static Result<Stream> open(const disc::Disc& disc, const Track& track);
    // The next used sector of the cue as a clip, or none at the cue's end.
    Result<std::optional<Clip>> next(const disc::Disc& disc);

private:
    Stream(uint32_t next, uint32_t end, uint8_t channel) : next_(next), end_(end), channel_(channel) {}

    std::array<adpcm::Predictor, 2> predictors_{};
    uint32_t next_;
    uint32_t end_;
    uint8_t channel_;
    bool coding_seen_ = false;
    uint8_t coding_ = 0;
};

}  // namespace morvek_assets::audio::stream
