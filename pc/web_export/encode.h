// The web export's encoders, in process through the ffmpeg libraries:
// streamed audio as Opus in Ogg, movies as VP9 and Opus in WebM, with the
// settings the export always used (Opus 128 kb/s; VP9 at 320 x 240, constant
// quality 15, "good" deadline, speed 4). A movie's pictures are encoded in
// segments that start where the encoder puts a keyframe anyway, so that
// they can run side by side and still join into the stream one run makes.
// Its sound is encoded in segments too, each after the first begun a little
// before its start so that the encoder has settled on the sound there: the
// joined stream has the unsplit one's length and times, and decodes to
// sound that differs from it less than either differs from the source.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_pc::web_export::encode {

// Asked to stop, checked before every frame: by the user (`cancel`, which a
// signal handler may set) or because a stream beside this one failed
// (`failed`). A stopped encode fails with os_error ECANCELED.
struct Stop {
    const std::atomic<bool>* cancel = nullptr;
    const std::atomic<bool>* failed = nullptr;
    bool operator()() const;
};
// The error a stopped encode returns.
morvek_assets::Error stopped();

// Frames between the encoder's own keyframes (libvpx's longest keyframe
// distance), and so the length of a movie's segments.
inline constexpr size_t kSegmentFrames = 128;
// Opus frames (20 ms each) in a segment of a movie's sound: 5 s.
inline constexpr size_t kSoundSegmentFrames = 250;
// The frames before a sound segment that its encoder is given first, their
// packets dropped. Measured against the unsplit encode: with 32 (0.64 s)
// plucked notes come out packet for packet the same, a sine or a sweep 64 to
// 76 dB under the sound (17 to 36 dB with none), noise and the kit's movie
// sound 23 to 38 dB, each under the encoder's own error against its source
// and no seam louder than that; more gains little.
inline constexpr size_t kSoundPreRollFrames = 32;

// Interleaved 16-bit samples at `rate` as Ogg Opus.
morvek_assets::Result<morvek_assets::Bytes> ogg_opus(std::span<const int16_t> samples, int rate, int channels,
                                                     const Stop& stop);

// A movie read from its raw sectors (sync pattern, mode 2, each sector as
// read), its packets held until every part is encoded. Its sound is decoded
// once (`decode_sound`) before its segments are known. `picture` and `sound`
// may run side by side, each part once; `webm` joins them afterwards.
class Movie {
public:
    static morvek_assets::Result<Movie> open(morvek_assets::ByteSpan raw);
    Movie(Movie&&) noexcept;
    Movie& operator=(Movie&&) noexcept;
    ~Movie();

    bool has_sound() const;
    // The pictures' segments; the sound's, once decoded (none before, or
    // for a silent movie).
    size_t segments() const;
    size_t sound_segments() const;
    morvek_assets::Status decode_sound(const Stop& stop);
    morvek_assets::Status picture(size_t segment, const Stop& stop);
    morvek_assets::Status sound(size_t segment, const Stop& stop);
    // Once, after every part; the packets go into the file.
    morvek_assets::Result<morvek_assets::Bytes> webm();

private:
    struct State;
    explicit Movie(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace morvek_pc::web_export::encode
