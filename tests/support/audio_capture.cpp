/*
 * Lets a test drive the audio output by hand and compare what came out. ManualDevice keeps the
 * callback given to open() and calls it only inside render(), so the test decides when a buffer is
 * made. Two observers copy applied commands into lists under a mutex. The frames that CommandLog
 * stamps on its entries let render_offline() replay the same script, and disk_rendered() cuts the
 * matching bytes out of a captured file.
 */
#include "tests/support/audio_capture.h"

#include "assets/audio/stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "assets/result.h"
#include "tests/support/files.h"

namespace morvek_test {

using morvek_assets::fail;

// A command holds one alternative, so the fields of the other kinds keep their zero defaults. Bank
// and clip are stored as bare addresses, good for comparing identity; a Sent does not keep the
// object alive.
void CommandRecorder::applied(const output::Command& command) {
    Sent sent;
    sent.kind = command.index();
    if (const auto* c = std::get_if<output::SetBank>(&command)) sent.bank = c->bank.get();
    if (const auto* c = std::get_if<output::SetMusic>(&command)) {
        sent.clip = c->clip.get();
        sent.looping = c->looping;
    }
    if (const auto* c = std::get_if<output::SeekMusic>(&command)) sent.seconds = c->seconds;
    if (const auto* c = std::get_if<output::Play>(&command)) {
        sent.bank = c->bank.get();
        sent.tone = c->tone;
        sent.velocity = c->velocity;
        sent.pan = c->pan;
    }
    if (const auto* c = std::get_if<output::PlayAt>(&command)) {
        sent.bank = c->bank.get();
        sent.tone = c->tone;
        sent.slot = c->slot;
        sent.note = c->note;
        sent.left = c->left;
        sent.right = c->right;
    }
    std::lock_guard<std::mutex> guard(lock_);
    commands_.push_back(sent);
}

std::vector<Sent> CommandRecorder::commands() const {
    std::lock_guard<std::mutex> guard(lock_);
    return commands_;
}

RecordingOutput::RecordingOutput() {
    auto device = std::make_unique<ManualDevice>(output::DeviceConfig{48000, 2, output::SampleFormat::F32, "F32", {}});
    // The raw pointer has to be taken before the device moves into make(). The output is also
    // given the address of recorder_, so recorder_ must stay declared ahead of output_ to be
    // destroyed after it.
    device_ = device.get();
    auto made = output::Output::make(std::move(device), &recorder_);
    if (!made.ok()) {
        std::fprintf(stderr, "Recording output: %s\n", made.error().c_str());
        std::abort();
    }
    output_.emplace(std::move(made).value());
}

std::vector<Sent> RecordingOutput::sent() {
    output_->collect();
    device_->render(64);
    std::vector<Sent> all = recorder_.commands();
    // seen_ counts the commands already returned, and the recorder's list only grows. With 3
    // returned before and 5 recorded now, the last 2 come back; with none added the result is
    // empty.
    std::vector<Sent> fresh(all.begin() + std::ptrdiff_t(seen_), all.end());
    seen_ = all.size();
    return fresh;
}

void CommandLog::applied(const output::Command& command) {
    std::lock_guard<std::mutex> guard(lock_);
    double value = 0;
    if (const auto* seek = std::get_if<output::SeekMusic>(&command)) value = seek->seconds;
    // -1 tells a SetMusic without a clip from one whose clip has 0 frames.
    if (const auto* music = std::get_if<output::SetMusic>(&command))
        value = music->clip ? double(music->clip->frames.size()) : -1.0;
    if (const auto* volume = std::get_if<output::SetVolume>(&command)) value = volume->percent;
    if (const auto* pause = std::get_if<output::Pause>(&command)) value = pause->paused ? 1 : 0;
    if (const auto* delay = std::get_if<output::Delay>(&command)) value = delay->frames;
    if (const auto* ambience = std::get_if<output::SetAmbience>(&command))
        for (const float level : ambience->levels) value += level;
    std::array<int64_t, 3> detail{};
    if (const auto* play = std::get_if<output::Play>(&command)) detail = {play->tone, play->velocity, play->pan};
    if (const auto* note = std::get_if<output::PlayNote>(&command)) detail = {note->tone, 0, 0};
    if (const auto* clip = std::get_if<output::PlayClip>(&command)) detail = {clip->volume, clip->pan, clip->looping};
    if (const auto* mix = std::get_if<output::SetMix>(&command)) detail = {mix->music, mix->effects, mix->stereo};
    // The stamp is the total that rendered() has added so far: after two buffers of 512 frames it
    // is 1024.
    entries_.push_back({command.index(), frames_.load(), value, detail});
}

void CommandLog::rendered(size_t frames) {
    frames_ += frames;
    ++buffers_;
}

std::vector<CommandLog::Entry> CommandLog::entries() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_;
}

std::unique_ptr<ManualDevice> ManualDevice::failing(std::string error) {
    auto d = std::make_unique<ManualDevice>(output::DeviceConfig{});
    d->error_ = std::move(error);
    return d;
}

morvek_assets::Result<output::DeviceConfig> ManualDevice::default_config() {
    if (error_) return fail(*error_);
    return config_;
}

morvek_assets::Status ManualDevice::open(const output::DeviceConfig&, std::optional<uint32_t> frames,
                                         output::Callback& callback) {
    // The request is kept as given, so an absent size can be told from an explicit one equal to
    // the default.
    requested_frames = frames;
    frames_ = frames.value_or(output::kBufferFrames);
    callback_ = &callback;
    return {};
}

morvek_assets::Status ManualDevice::start() {
    started_ = true;
    return {};
}

std::vector<uint8_t> ManualDevice::render(size_t frames) {
    // Before start(), and after stop() clears the callback, the buffer comes back zeroed at full
    // length. 64 stereo frames of 4-byte samples make 64 x 2 x 4 = 512 bytes. The config must have
    // its format set.
    std::vector<uint8_t> bytes(frames * config_.channels * output::sample_bytes(*config_.format), 0);
    if (started_ && callback_) callback_->render(bytes);
    return bytes;
}

std::vector<float> ManualDevice::render_f32(size_t frames) {
    const std::vector<uint8_t> bytes = render(frames);
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

std::vector<float> read_f32(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = read_bytes(path);
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

std::vector<uint8_t> disk_rendered(const std::vector<uint8_t>& file, const std::vector<uint8_t>& expected,
                                   size_t buffer_bytes) {
    const size_t n = expected.size();
    if (file.size() < n) return {};
    const auto tail = [&](size_t trail) {
        return std::vector<uint8_t>(file.end() - std::ptrdiff_t(n + trail), file.end() - std::ptrdiff_t(trail));
    };
    // Zeros at the end do not prove an extra buffer, since the expected audio may itself end in
    // silence, so the part before them must also match. With 1000 expected bytes, a 200-byte
    // buffer and a 1500-byte file, bytes 300 to 1300 are tried first, then 500 to 1500. The size
    // check keeps that first slice inside the file.
    if (buffer_bytes > 0 && file.size() >= n + buffer_bytes &&
        std::all_of(file.end() - std::ptrdiff_t(buffer_bytes), file.end(), [](uint8_t b) { return b == 0; })) {
        std::vector<uint8_t> before = tail(buffer_bytes);
        if (before == expected) return before;
    }
    return tail(0);
}

std::vector<uint8_t> render_offline(const output::DeviceConfig& config,
                                    const std::function<std::vector<output::Command>()>& script,
                                    const std::vector<CommandLog::Entry>& applied, uint64_t frames) {
    output::Channel channel;
    output::Playback playback(config.rate, config.channels, *config.format, channel);
    std::vector<output::Command> commands = script();
    const size_t frame_bytes = config.channels * output::sample_bytes(*config.format);
    std::vector<uint8_t> out(size_t(frames) * frame_bytes, 0);
    uint64_t at = 0;
    auto render_to = [&](uint64_t end) {
        // Commands logged at the same frame apply back to back with nothing rendered between them.
        // The test also keeps the unsigned subtraction below from wrapping.
        if (end <= at) return;
        playback.render(std::span<uint8_t>(out.data() + at * frame_bytes, size_t(end - at) * frame_bytes));
        at = end;
    };
    // Command k is paired with log entry k by position alone, so the script must produce the
    // commands in the logged order. With entries at frames 0 and 512 and 1024 frames in all, the
    // first applies before any audio, the second after 512 frames, and the final call renders the
    // remaining 512.
    for (size_t k = 0; k < commands.size() && k < applied.size(); ++k) {
        render_to(std::min(applied[k].frame, frames));
        playback.apply(std::move(commands[k]));
    }
    render_to(frames);
    return out;
}

}  // namespace morvek_test
