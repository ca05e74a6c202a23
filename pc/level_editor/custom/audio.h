// Imported sound files (WAV, Ogg Vorbis, MP3, FLAC) decoded into stereo
// 16-bit clips at the file's own rate: no resampling, mixing or trimming.
// The container and codec work sits behind a small decoder facility, so the
// rules on its output (rates, channels, the size bound) are this module's
// own and hold for any facility.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "assets/audio/stream.h"
#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_pc::level_editor::custom::audio {

using Clip = morvek_assets::audio::stream::Clip;
using SharedBytes = std::shared_ptr<const morvek_assets::Bytes>;

inline constexpr uint32_t kMinRate = 8000, kMaxRate = 96000;
// 64 MiB of frames at 4 bytes each: about 380 seconds at 44.1 kHz.
inline constexpr uint64_t kMaxFrames = uint64_t{1} << 24;
// One decoded buffer's samples, so that a damaged header cannot make the
// scratch list larger than any real decoder's packet.
inline constexpr uint64_t kMaxBufferSamples = 2097152;

// What the facility offers, as the decoding asks for it.
struct Track {
    uint32_t id = 0;
    bool audio_codec = false;  // the track has audio codec parameters
};

// One decoded buffer. `channels` is none when the layout's count cannot be
// told; `samples` are interleaved and already signed 16-bit, and may be
// fewer than frames × channels (the missing ones read as silence).
struct Buffer {
    uint32_t rate = 0;
    std::optional<uint32_t> channels;
    uint64_t frames = 0;
    std::span<const int16_t> samples;
};

struct Packet {
    uint32_t track = 0;
};

class Decoder {
public:
    virtual ~Decoder() = default;
    // The buffer lasts until the next packet is read.
    virtual morvek_assets::Result<Buffer> decode(const Packet& packet) = 0;
};

class Container {
public:
    virtual ~Container() = default;
    virtual std::optional<Track> default_track() = 0;
    // A decoder for the track's codec; the error text is the facility's own.
    virtual morvek_assets::Result<std::unique_ptr<Decoder>> decoder(const Track& track) = 0;
    // The next packet in file order; none when no packets remain.
    virtual morvek_assets::Result<std::optional<Packet>> next_packet() = 0;
};

class Facility {
public:
    virtual ~Facility() = default;
    // Probes the container from the bytes alone, read in place.
    virtual morvek_assets::Result<std::unique_ptr<Container>> probe(const SharedBytes& bytes) const = 0;
};

// libsndfile over the shared bytes: one read chunk is one buffer; float
// data is converted at full scale.
const Facility& system_facility();

morvek_assets::Result<Clip> decode(const SharedBytes& bytes, const Facility& facility = system_facility());

}  // namespace morvek_pc::level_editor::custom::audio
