// The only road from the program to the speakers: the system's default
// output device in its own format, a mixer on the device's audio thread and
// a command channel to it. Every other part of the program talks to the
// mixer by sending commands; the audio thread applies all those queued
// before a buffer starts, then renders the buffer frame by frame.
//
// The audio thread never allocates, frees, locks or waits: commands arrive
// through a fixed ring only it pops (the senders keep what does not fit and
// move it in on their next send), a rolling clap arrives already built, and
// every shared bank, clip or clap the mixer lets go of travels back through
// a second ring to be dropped on the sending side.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "assets/result.h"
#include "audio/mixer.h"

union SDL_Event;

namespace morvek_pc::audio::output {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_audio::Bank;
using morvek_audio::Clip;
using morvek_audio::Mixer;
using morvek_audio::Released;

// ---------------------------------------------------------------------------
// Commands, in kind order 0 to 18. Tones are program x 16 + tone index;
// velocity and pan 0 to 127, 64 the centre.

struct SetBank {
    std::shared_ptr<const Bank> bank;
};
// The command's bank, else the mixer's; the next rotating slot, note 36.
struct Play {
    std::shared_ptr<const Bank> bank;
    uint16_t tone = 0;
    uint8_t velocity = 127;
    uint8_t pan = 64;
};
// A fixed slot (above 23 ignored), levels on a 0 to 127 scale.
struct PlayAt {
    std::shared_ptr<const Bank> bank;
    uint8_t slot = 0;
    uint8_t tone = 0;
    uint8_t left = 127;
    uint8_t right = 127;
    uint8_t note = 36;
};
// Velocity 127, pan 64; keeps sounding while paused.
struct PlayUi {
    uint16_t tone = 0;
};
// None or an empty clip stops the music.
struct SetMusic {
    std::shared_ptr<const Clip> clip;
    bool looping = false;
};
struct PlayClip {
    std::shared_ptr<const Clip> clip;
    uint8_t volume = 127;
    uint8_t pan = 64;
    bool looping = false;
};
struct PreviewClip {
    std::shared_ptr<const Clip> clip;
};
struct PreviewEffect {
    uint16_t tone = 0;
};
// Without a bank nothing happens.
struct PreviewFrom {
    std::shared_ptr<const Bank> bank;
    uint16_t tone = 0;
    uint8_t velocity = 127;
    uint8_t pan = 64;
};
// The music to clip rate x max(seconds, 0) frames; infinite or not a
// number: frame 0.
struct SeekMusic {
    double seconds = 0.0;
};
struct ClearEffects {};
struct Pause {
    bool paused = false;
    bool music_while_paused = false;
};
// Output gain min(percent, 100) / 100.
struct SetVolume {
    uint16_t percent = 100;
};
// Levels / 96.
struct SetMix {
    uint8_t music = 96;
    uint8_t effects = 96;
    bool stereo = true;
};
// Velocity 127, pan 64, note 48.
struct PlayNote {
    uint16_t tone = 0;
};
// None (or intensity not above 0) silences thunder. `send` builds the clap
// for the stream's rate on the sending thread (`prepare`).
struct StartThunder {
    std::optional<morvek_audio::thunder::ThunderCue> cue;
    std::optional<morvek_audio::thunder::Thunder> clap;
};
struct SetAmbience {
    morvek_audio::ambience::Levels levels{};
};
struct SetSoundscape {
    morvek_audio::morvek2::Settings soundscape;
};
// The commands sent after it wait until this many more frames have been
// rendered. A window that runs several updates in one frame sends one
// between them, so that each update's sounds start at its own time instead
// of all together at the frame's end.
struct Delay {
    uint32_t frames = 0;
};

using Command = std::variant<SetBank, Play, PlayAt, PlayUi, SetMusic, PlayClip, PreviewClip, PreviewEffect,
                             PreviewFrom, SeekMusic, ClearEffects, Pause, SetVolume, SetMix, PlayNote, StartThunder,
                             SetAmbience, SetSoundscape, Delay>;

// Builds what the audio thread must not: a thunder cue's clap at `rate`.
void prepare(Command& command, uint32_t rate);

// The wait between two updates of one frame at `rate` frames a second, the
// game running at `percent` x `factor` / 100 of its speed; none when it
// does not run in time (a speed of 0).
std::optional<Delay> update_delay(uint32_t rate, uint32_t percent, uint32_t factor);

// ---------------------------------------------------------------------------
// Sample formats and their writers

enum class SampleFormat : uint8_t { S16, S24, S32, U16, U32, F32, F64 };

size_t sample_bytes(SampleFormat format);

// Mixer values (already within -1 ... 1) in each format; not-a-number is 0
// in every integer format.
float to_f32(float v);
double to_f64(float v);
int16_t to_s16(float v);   // x 32,768, clamped, truncated
uint16_t to_u16(float v);  // s16 with the top bit inverted
int32_t to_s32(float v);   // x 2^31, truncated, saturating
uint32_t to_u32(float v);  // s32 + 2^31 modulo 2^32
int32_t to_s24(float v);   // x 2^23, truncated, saturating at the 32-bit limits

inline constexpr uint32_t kBufferFrames = 512;

// A device's buffer range [min, max] in frames.
using BufferRange = std::array<uint32_t, 2>;

// 512 frames clamped into the device's range (min when min > 512, max when
// max < 512); none leaves the size to the library.
std::optional<uint32_t> buffer_frames(const std::optional<BufferRange>& range);

// ---------------------------------------------------------------------------
// The device underneath

struct DeviceConfig {
    uint32_t rate = 0;
    uint32_t channels = 0;
    // None: a format the writers do not serve, named by `format_name`.
    std::optional<SampleFormat> format;
    std::string format_name;
    std::optional<BufferRange> buffer_range;
};

// The data callback: fills a buffer of interleaved samples of the opened
// format, on the device's audio thread.
class Callback {
public:
    virtual void render(std::span<uint8_t> buffer) = 0;

protected:
    ~Callback() = default;
};

class Device {
public:
    virtual ~Device() = default;
    // The default output configuration, or the library's error text.
    virtual Result<DeviceConfig> default_config() = 0;
    // A stream in exactly that format; `frames` none: the library's size.
    virtual Status open(const DeviceConfig& config, std::optional<uint32_t> frames, Callback& callback) = 0;
    virtual Status start() = 0;
    virtual std::string identifier() = 0;
    // Frames per buffer as the library granted them (0 before opening).
    virtual uint32_t frames() const = 0;
    // After this returns no callback runs.
    virtual void stop() = 0;
    // The main-thread event reports this stream's device as removed.
    virtual bool removed(const SDL_Event& event) const = 0;
};

// SDL2's audio. `request` replaces the default configuration (a format,
// rate or layout the device is asked for).
std::unique_ptr<Device> sdl_device(std::optional<DeviceConfig> request = std::nullopt);

// Sees every command the playback applies and every buffer it renders (in
// parts where a delay ends inside it), on the audio thread (the tests'
// manual device logs them).
class Observer {
public:
    virtual void applied(const Command& command) = 0;
    virtual void rendered(size_t frames) = 0;

protected:
    ~Observer() = default;
};

// ---------------------------------------------------------------------------
// The channel

// A fixed-capacity ring with one pushing and one popping thread.
template <class T>
class Ring {
public:
    explicit Ring(size_t capacity_log2) : slots_(size_t(1) << capacity_log2), mask_(slots_.size() - 1) {}
    // False when full; the value is then left as it was.
    bool push(T&& value) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == slots_.size()) return false;
        slots_[tail & mask_] = std::move(value);
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    bool pop(T& out) {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        out = std::move(slots_[head & mask_]);
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    size_t capacity() const { return slots_.size(); }

private:
    std::vector<T> slots_;
    size_t mask_;
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

// Commands to the audio thread, and what it lets go of back.
struct Channel {
    Ring<Command> commands{10};
    // Every handle the audio side holds came through `commands` or is one
    // of the mixer's few live sources: twice the command ring is ample.
    Ring<Released> released{11};
    // Handles dropped where they ran because `released` was full (never,
    // by the bound above).
    std::atomic<uint64_t> overflows{0};
};

// The callback's state on the audio thread.
class Playback final : public morvek_audio::ReleaseSink {
public:
    Playback(uint32_t rate, uint32_t channels, SampleFormat format, Channel& channel, Observer* observer = nullptr);
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Every queued command, in order, without waiting, up to a Delay that
    // has frames left to run.
    void update();
    void apply(Command&& command);
    // Whole frames of `channels` samples, the queued commands applied before
    // the first and again wherever a Delay ends; a trailing partial frame is
    // left untouched.
    void render(std::span<uint8_t> buffer);
    void release(Released&& handle) override;

    Mixer mixer;
    float volume = 1.0f;
    uint32_t channels;
    SampleFormat format;

private:
    Channel& channel_;
    Observer* observer_;
    Command scratch_;
    uint64_t delayed_ = 0;  // frames before the next command applies
};

// ---------------------------------------------------------------------------
// The stream

class Output {
public:
    // The default device through SDL; prints "Audio output: " and its
    // identifier.
    static Result<Output> make();
    static Result<Output> make(std::unique_ptr<Device> device, Observer* observer = nullptr);

    Output(Output&&) noexcept;
    Output& operator=(Output&&) noexcept;
    ~Output();

    // Never blocks and never fails visibly.
    void send(Command command);
    // Drops what the audio thread handed back (called from the audio
    // front's poll) and moves held commands into the ring.
    void collect();
    // A main-thread event: a removal of this stream's device is reported
    // once ("Audio device: device removed"); the stream is not reopened.
    void device_event(const SDL_Event& event);

    uint32_t rate() const;
    uint32_t channels() const;
    uint32_t buffer_frames() const;
    uint64_t overflows() const;

    struct Stream;
    struct Sender;

private:
    Output(std::unique_ptr<Stream> stream, std::unique_ptr<Sender> sender);
    std::unique_ptr<Stream> stream_;
    std::unique_ptr<Sender> sender_;
};

// Set on the audio thread while the data callback runs: the checks that the
// callback never allocates, frees or locks count only inside it.
bool in_data_callback();

}  // namespace morvek_pc::audio::output
