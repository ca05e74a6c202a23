// The audio output checked as a player hears it. A manual device renders one
// buffer when a test asks; a command log (the playback's observer) notes the
// frame at which each command took effect; the capture reads back what SDL's
// disk driver wrote and renders the same script through an offline playback
// with the commands at the same frames, for a sample-by-sample comparison.
//
//     auto device = std::make_unique<ManualDevice>(config);
//     ManualDevice* manual = device.get();
//     auto out = Output::make(std::move(device), &manual->log);
//     out->send(PlayUi{3});
//     std::vector<float> frames = manual->render_f32(512);
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "pc/audio/output.h"

namespace morvek_test {

namespace output = morvek_pc::audio::output;

// The kinds of output commands, as CommandLog::Entry::kind numbers them.
namespace command {
inline constexpr size_t kSetBank = 0, kPlay = 1, kPlayAt = 2, kPlayUi = 3, kSetMusic = 4, kPlayClip = 5, kSeekMusic = 9,
                        kClearEffects = 10,
                        kPause = 11, kSetMix = 13, kPlayNote = 14, kThunder = 15, kAmbience = 16, kDelay = 18;
}  // namespace command

// Every command applied (its kind and the frame it took effect at) and every
// buffer rendered; safe to read while the audio thread writes.
class CommandLog final : public output::Observer {
public:
    void applied(const output::Command& command) override;
    void rendered(size_t frames) override;

    struct Entry {
        size_t kind;
        uint64_t frame;
        // SeekMusic: seconds; SetMusic: the clip's frames (-1 without one);
        // SetVolume: the percent; Pause: 1 paused; SetAmbience: the levels'
        // sum; Delay: its frames.
        double value = 0;
        // Play: tone, velocity, pan; PlayNote: tone; PlayClip: volume, pan,
        // looping; SetMix: music, effects, stereo.
        std::array<int64_t, 3> detail{};
    };
    std::vector<Entry> entries() const;
    uint64_t frames() const { return frames_.load(); }
    uint64_t buffers() const { return buffers_.load(); }

private:
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    std::atomic<uint64_t> frames_{0};
    std::atomic<uint64_t> buffers_{0};
};

class ManualDevice final : public output::Device {
public:
    explicit ManualDevice(output::DeviceConfig config) : config_(std::move(config)) {}
    // A device whose configuration cannot be read.
    static std::unique_ptr<ManualDevice> failing(std::string error);

    morvek_assets::Result<output::DeviceConfig> default_config() override;
    morvek_assets::Status open(const output::DeviceConfig& config, std::optional<uint32_t> frames,
                               output::Callback& callback) override;
    morvek_assets::Status start() override;
    std::string identifier() override { return "manual"; }
    uint32_t frames() const override { return frames_; }
    void stop() override { callback_ = nullptr; }
    bool removed(const SDL_Event&) const override { return removed_; }

    // One buffer of `frames` frames of raw device bytes (none before start).
    std::vector<uint8_t> render(size_t frames);
    // The same for a 32-bit float device, as samples.
    std::vector<float> render_f32(size_t frames);

    CommandLog log;
    bool removed_ = false;
    std::optional<uint32_t> requested_frames;

private:
    output::DeviceConfig config_;
    std::optional<std::string> error_;
    output::Callback* callback_ = nullptr;
    bool started_ = false;
    uint32_t frames_ = 0;
};

// One command as it was applied: its kind (the variant's index) and the
// payload of the music, bank and voice commands; the rest stays zero.
struct Sent {
    size_t kind = 0;
    const void* bank = nullptr;  // SetBank, Play, PlayAt
    const void* clip = nullptr;  // SetMusic
    bool looping = false;        // SetMusic
    double seconds = 0;          // SeekMusic
    uint16_t tone = 0;           // Play, PlayAt
    uint8_t velocity = 0, pan = 0;                     // Play
    uint8_t slot = 0, note = 0, left = 0, right = 0;  // PlayAt
};

// Every command applied, in order.
class CommandRecorder final : public output::Observer {
public:
    void applied(const output::Command& command) override;
    void rendered(size_t) override {}
    std::vector<Sent> commands() const;

private:
    mutable std::mutex lock_;
    std::vector<Sent> commands_;
};

// An output over a manual device that keeps what it was sent: the
// commands of `Output::send`, in order, as the audio thread applied them.
//
//     RecordingOutput out;
//     content.start_audio(out.output());
//     const std::vector<Sent> sent = out.sent();
class RecordingOutput {
public:
    RecordingOutput();
    RecordingOutput(const RecordingOutput&) = delete;
    RecordingOutput& operator=(const RecordingOutput&) = delete;

    output::Output& output() { return *output_; }
    // One buffer rendered, so every command sent has been applied; those
    // since the last call.
    std::vector<Sent> sent();

private:
    CommandRecorder recorder_;
    ManualDevice* device_ = nullptr;
    std::optional<output::Output> output_;
    size_t seen_ = 0;
};

// Raw 32-bit float samples of a file the disk driver wrote.
std::vector<float> read_f32(const std::filesystem::path& path);

// The rendered part of a file SDL's disk driver wrote, `expected.size()`
// bytes: the file holds silence written before the stream started, then the
// rendered buffers, and possibly one silent buffer of `buffer_bytes` after
// them (closing the device can let its thread write one more buffer, silent,
// after the last callback). The part before that silent buffer is taken when
// it equals `expected`; otherwise the file's tail, for the caller to compare.
// Empty when the file is shorter than `expected`.
std::vector<uint8_t> disk_rendered(const std::vector<uint8_t>& file, const std::vector<uint8_t>& expected,
                                   size_t buffer_bytes);

// The script rendered offline: each command applied at the frame the log
// gave it (in order), `frames` frames in all, in the device's format.
std::vector<uint8_t> render_offline(const output::DeviceConfig& config,
                                    const std::function<std::vector<output::Command>()>& script,
                                    const std::vector<CommandLog::Entry>& applied, uint64_t frames);

}  // namespace morvek_test
