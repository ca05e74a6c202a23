/*
 * Pulls packets from a container, decodes each into a buffer and gathers the buffers into one
 * stereo 16-bit clip. The rules on rates, channels and length are kept in the loop at the top;
 * below it stands the libsndfile implementation of the container, decoder and facility. In that
 * implementation a packet carries no samples: reading the next packet fills the container's own
 * list, and the decoder hands out a view of it. A buffer must therefore be used up before the next
 * packet is read, and a decoder must not outlive its container.
 */
#include "pc/level_editor/custom/audio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "assets/format.h"

namespace morvek_pc::level_editor::custom::audio {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;

// Any failure drops the frames gathered so far, so a caller gets a whole clip or an error.
Result<Clip> decode(const SharedBytes& bytes, const Facility& facility) {
    if (!bytes) return fail("Open audio (WAV, Ogg/Vorbis, MP3 or FLAC): no data");
    std::unique_ptr<Container> container =
        MORVEK_TRY_CONTEXT("Open audio (WAV, Ogg/Vorbis, MP3 or FLAC): ", facility.probe(bytes));
    const std::optional<Track> track = container->default_track();
    if (!track) return fail("No audio track");
    if (!track->audio_codec) return fail("No audio codec");
    std::unique_ptr<Decoder> decoder = MORVEK_TRY(container->decoder(*track));

    Clip clip;
    std::optional<uint32_t> rate;
    std::vector<int16_t> scratch;
    while (true) {
        const std::optional<Packet> packet = MORVEK_TRY_CONTEXT("Read audio: ", container->next_packet());
        if (!packet) break;
        // Packets of other tracks are skipped before decoding, so they neither add frames nor trip
        // the rate and channel checks.
        if (packet->track != track->id) continue;
        const Buffer buffer = MORVEK_TRY_CONTEXT("Decode audio: ", decoder->decode(*packet));
        if (buffer.rate < kMinRate || buffer.rate > kMaxRate || !buffer.channels ||
            (*buffer.channels != 1 && *buffer.channels != 2))
            return fail("Use mono or stereo audio at 8–96 kHz");
        // The first buffer sets the clip's rate, and each later one has to match it, since a clip
        // has a single rate.
        if (!rate) rate = buffer.rate;
        if (buffer.rate != *rate) return fail("Audio sample rate changes within the file");
        // Dividing the limit avoids a product that could wrap: for stereo, a buffer passes with up
        // to 2097152 / 2 = 1048576 frames. With that bound met, the sum in the second test cannot
        // wrap either.
        const uint64_t channels = *buffer.channels;
        // Checked before multiplying: a scripted or damaged frame count may
        // be anything.
        if (buffer.frames > kMaxBufferSamples / channels ||
            clip.frames.size() + buffer.frames > kMaxFrames)
            return fail("Decoded audio exceeds 64 MiB; shorten or resample the track");
        const size_t n = size_t(buffer.frames * channels);
        // Zeroed first, so samples a buffer lacks become silence. Four stereo frames with only 6
        // samples give n = 8, and the last two stay 0; samples beyond n are ignored.
        scratch.assign(n, 0);
        std::copy_n(buffer.samples.begin(), std::min(n, buffer.samples.size()), scratch.begin());
        // For mono, channels - 1 is 0 and both sides take the same sample; for stereo the second
        // index is the right-hand one.
        for (size_t at = 0; at + channels <= n; at += channels)
            clip.frames.push_back({scratch[at], scratch[at + channels - 1]});
    }
    if (clip.frames.empty()) return fail("Audio contains no samples");
    // Frames are added only after the rate is set, so a clip that is not empty has one here.
    clip.rate = *rate;
    return clip;
}

namespace {

// Frames per read: one chunk is one buffer.
constexpr sf_count_t kChunkFrames = 4096;

// The shared bytes as libsndfile's virtual file; nothing is copied.
struct Cursor {
    // A share of the bytes, which keeps them alive for as long as the library may read them.
    SharedBytes bytes;
    sf_count_t at = 0;
};

sf_count_t length(void* user) { return sf_count_t(static_cast<Cursor*>(user)->bytes->size()); }

// With 100 bytes and the position at 40, a SEEK_CUR of 70 exceeds the 60 left and lands on 100,
// while one of -50 returns -1 and leaves the position alone.
sf_count_t seek(sf_count_t offset, int whence, void* user) {
    Cursor& c = *static_cast<Cursor*>(user);
    const sf_count_t size = sf_count_t(c.bytes->size());
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? c.at : size;
    // Offsets from the file are untrusted: clamp instead of overflowing.
    if (offset < -base) return -1;
    c.at = offset > size - base ? size : base + offset;
    return c.at;
}

sf_count_t read(void* out, sf_count_t count, void* user) {
    Cursor& c = *static_cast<Cursor*>(user);
    const sf_count_t size = sf_count_t(c.bytes->size());
    // Gives what is left when more is asked for: at 96 of 100 bytes, a request for 10 returns 4.
    // At the end it returns 0.
    const sf_count_t n = std::clamp<sf_count_t>(std::min(count, size - c.at), 0, size);
    if (n > 0) std::copy_n(c.bytes->data() + c.at, n, static_cast<uint8_t*>(out));
    c.at += n;
    return n;
}

sf_count_t write(const void*, sf_count_t, void*) { return 0; }

sf_count_t tell(void* user) { return static_cast<Cursor*>(user)->at; }

// The initializer is positional, so the functions must stay in the order of the struct's fields:
// length, seek, read, write, tell.
SF_VIRTUAL_IO virtual_io() { return SF_VIRTUAL_IO{length, seek, read, write, tell}; }

class SndfileContainer;

class SndfileDecoder final : public Decoder {
public:
    explicit SndfileDecoder(SndfileContainer& container) : container_(container) {}
    Result<Buffer> decode(const Packet& packet) override;

private:
    SndfileContainer& container_;
};

class SndfileContainer final : public Container {
public:
    SndfileContainer(std::unique_ptr<Cursor> cursor, SNDFILE* file, const SF_INFO& info)
        : cursor_(std::move(cursor)), file_(file), info_(info) {}
    // This body runs before the members are destroyed, so the cursor is still there if libsndfile
    // calls back while closing.
    ~SndfileContainer() override { sf_close(file_); }

    std::optional<Track> default_track() override { return Track{0, info_.channels > 0}; }

    Result<std::unique_ptr<Decoder>> decoder(const Track&) override {
        if (info_.channels <= 0 || info_.channels > 64)
            return fail(format("Unsupported channel count {}", info_.channels));
        // The lists are sized here, so a decoder has to be asked for before the first packet is
        // read.
        chunk_.resize(size_t(kChunkFrames) * size_t(info_.channels));
        samples_.resize(chunk_.size());
        return std::unique_ptr<Decoder>(std::make_unique<SndfileDecoder>(*this));
    }

    Result<std::optional<Packet>> next_packet() override {
        if (!float_data()) {
            // Integer samples: libsndfile's own conversion, exact for 16 bits.
            read_ = sf_readf_short(file_, samples_.data(), kChunkFrames);
        } else {
            // Float data (Vorbis, MP3, float WAV) at full scale, 1.0 being
            // 32768, clipped: neither stretched to the file's peak, as the
            // library's scaling would, nor truncated, as its plain integer
            // read of float data is.
            read_ = sf_readf_float(file_, chunk_.data(), kChunkFrames);
            const size_t n = read_ > 0 ? size_t(read_) * size_t(info_.channels) : 0;
            for (size_t i = 0; i < n; ++i) {
                const float v = chunk_[i];
                // NaN, the one value unequal to itself, becomes 0. A sample of 0.5 becomes 16384,
                // and 1.0 gives 32768, which is clipped to 32767.
                samples_[i] = v != v ? 0 : int16_t(std::clamp(std::lrint(double(v) * 32768.0), -32768L, 32767L));
            }
        }
        // A read of 0 frames can mean the end of the file or a failure; only the library's error
        // state tells them apart.
        if (read_ < 0 || (read_ == 0 && sf_error(file_) != SF_ERR_NO_ERROR)) return fail(sf_strerror(file_));
        if (read_ == 0) return std::optional<Packet>();
        return std::optional<Packet>(Packet{0});
    }

    Buffer buffer() const {
        const size_t samples = size_t(read_) * size_t(info_.channels);
        // A negative sample rate becomes 0, which decode then refuses as out of range.
        return Buffer{uint32_t(std::max(info_.samplerate, 0)), uint32_t(info_.channels), uint64_t(read_),
                      std::span<const int16_t>(samples_.data(), samples)};
    }

private:
    bool float_data() const {
        // The encoding decides, not the container: a WAV file may take either path.
        switch (info_.format & SF_FORMAT_SUBMASK) {
            case SF_FORMAT_FLOAT:
            case SF_FORMAT_DOUBLE:
            case SF_FORMAT_VORBIS:
            case SF_FORMAT_OPUS:
            case SF_FORMAT_MPEG_LAYER_I:
            case SF_FORMAT_MPEG_LAYER_II:
            case SF_FORMAT_MPEG_LAYER_III: return true;
            default: return false;
        }
    }

    std::unique_ptr<Cursor> cursor_;
    SNDFILE* file_;
    SF_INFO info_;
    std::vector<float> chunk_;
    std::vector<int16_t> samples_;
    sf_count_t read_ = 0;
};

Result<Buffer> SndfileDecoder::decode(const Packet&) { return container_.buffer(); }

class SndfileFacility final : public Facility {
public:
    Result<std::unique_ptr<Container>> probe(const SharedBytes& bytes) const override {
        // Kept on the heap because libsndfile holds the raw pointer: moving the owner into the
        // container leaves the cursor's address unchanged.
        auto cursor = std::make_unique<Cursor>(Cursor{bytes, 0});
        SF_VIRTUAL_IO io = virtual_io();
        SF_INFO info{};
        SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, cursor.get());
        // No handle exists after a failed open, so the message is asked for with null.
        if (!file) return fail(sf_strerror(nullptr));
        return std::unique_ptr<Container>(std::make_unique<SndfileContainer>(std::move(cursor), file, info));
    }
};

}  // namespace

const Facility& system_facility() {
    static const SndfileFacility facility;
    return facility;
}

}  // namespace morvek_pc::level_editor::custom::audio
