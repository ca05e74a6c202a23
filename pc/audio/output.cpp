/*
 * Carries commands from the sending threads to a mixer on the audio thread and writes the mixed
 * frames in the device's sample format. send prepares a command and puts it in a ring, or in a
 * waiting list while the ring is full. The device callback runs Playback::render, which alternates
 * between applying commands and rendering frames, so a Delay can split a buffer. Handles the mixer
 * gives up return through a second ring and are dropped by a later send or collect. The device is
 * stopped before the playback it calls is destroyed.
 */
#include "pc/audio/output.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

#include "assets/audio/stream.h"
#include "assets/format.h"

namespace morvek_pc::audio::output {

using morvek_assets::fail;
namespace thunder = morvek_audio::thunder;

namespace {

// One flag per thread: a sender asking during a callback still reads false.
thread_local bool t_in_callback = false;

// Joins the lambdas in apply into one visitor. std::visit needs an overload for each alternative,
// so a new Command kind without a lambda there does not compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

bool in_data_callback() { return t_in_callback; }

// A clap that is already built is kept. A missing cue, or an intensity that is not above 0, leaves
// the clap empty, and apply passes that on as silence.
void prepare(Command& command, uint32_t rate) {
    auto* start = std::get_if<StartThunder>(&command);
    if (!start || start->clap) return;
    if (start->cue && start->cue->intensity > 0.0f) start->clap = thunder::Thunder::make(*start->cue, rate);
}

std::optional<Delay> update_delay(uint32_t rate, uint32_t percent, uint32_t factor) {
    // An update is a thirtieth of a second of game time.
    const uint64_t pace = uint64_t(percent) * factor;
    // Also keeps the division below from a zero divisor.
    if (pace == 0) return std::nullopt;
    // At 48,000 Hz, 100 percent and factor 1 this is 4,800,000 / 3,000 = 1,600 frames; factor 2
    // gives 800. The product is taken in 64 bits, since a rate times 100 can pass 32, and the
    // remainder is dropped.
    return Delay{uint32_t(std::min<uint64_t>(uint64_t(rate) * 100 / (30 * pace), UINT32_MAX))};
}

// ---------------------------------------------------------------------------
// Writers

size_t sample_bytes(SampleFormat format) {
    // S24 counts as 4 bytes because to_s24 gives an int32_t and all of it is written.
    switch (format) {
        case SampleFormat::S16:
        case SampleFormat::U16:
            return 2;
        case SampleFormat::F64:
            return 8;
        case SampleFormat::S24:
        case SampleFormat::S32:
        case SampleFormat::U32:
        case SampleFormat::F32:
            break;
    }
    return 4;
}

namespace {

// v x scale truncated toward zero, saturating at the 32-bit limits.
int32_t saturate32(float v, double scale) {
    // Converting a NaN or an out-of-range double to int32_t is undefined, so both are dealt with
    // before the cast. At a scale of 2^31, 1.0 gives 2,147,483,648 and becomes the maximum
    // 2,147,483,647, while -1.0 lands exactly on the minimum.
    if (std::isnan(v)) return 0;
    const double x = std::trunc(double(v) * scale);
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(x);
}

}  // namespace

float to_f32(float v) { return v; }
double to_f64(float v) { return double(v); }

int16_t to_s16(float v) {
    // std::clamp lets a NaN through, so it is caught first. Otherwise 1.0 gives 32,768 and is held
    // at 32,767, 0.5 gives 16,384 and -1.0 gives -32,768.
    if (std::isnan(v)) return 0;
    return int16_t(std::clamp(v * 32768.0f, -32768.0f, 32767.0f));
}

// Flipping the top bit moves silence from 0 to 32,768, the lowest sample to 0 and the highest to
// 65,535.
uint16_t to_u16(float v) { return uint16_t(uint16_t(to_s16(v)) ^ 0x8000u); }
int32_t to_s32(float v) { return saturate32(v, 2147483648.0); }
uint32_t to_u32(float v) { return uint32_t(to_s32(v)) ^ 0x80000000u; }
int32_t to_s24(float v) { return saturate32(v, 8388608.0); }

// A range of 1,024 to 4,096 gives 1,024, 64 to 256 gives 256, and 128 to 2,048 gives 512.
std::optional<uint32_t> buffer_frames(const std::optional<BufferRange>& range) {
    if (!range) return std::nullopt;
    const auto [min, max] = *range;
    if (min > kBufferFrames) return min;
    if (max < kBufferFrames) return max;
    return kBufferFrames;
}

// ---------------------------------------------------------------------------
// Playback

Playback::Playback(uint32_t rate, uint32_t channels, SampleFormat format, Channel& channel, Observer* observer)
    : mixer(Mixer::make(rate, this)), channels(channels), format(format), channel_(channel), observer_(observer) {}

void Playback::release(Released&& handle) {
    // A failed push leaves the handle as it was, so it can still be moved out and dropped below,
    // on this thread, after being counted.
    if (channel_.released.push(std::move(handle))) return;
    channel_.overflows.fetch_add(1, std::memory_order_relaxed);
    Released gone = std::move(handle);
}

// The delay is tested before the pop, so the command behind a Delay stays in the ring until the
// delay has run out.
void Playback::update() {
    while (delayed_ == 0 && channel_.commands.pop(scratch_)) apply(std::move(scratch_));
}

void Playback::apply(Command&& command) {
    // The observer comes first, because the visit moves banks, clips and claps out of the command.
    if (observer_) observer_->applied(command);
    Mixer& m = mixer;
    std::visit(Overloaded{
                   [&](SetBank& c) { m.set_bank(std::move(c.bank)); },
                   [&](Play& c) {
                       if (c.bank) m.play_from(std::move(c.bank), c.tone, c.velocity, c.pan);
                       else m.play(c.tone, c.velocity, c.pan);
                   },
                   [&](PlayAt& c) {
                       // Left goes in the low byte and right in the high byte: left 127 and right
                       // 64 give 0x407F.
                       const uint16_t levels = uint16_t(c.left | c.right << 8);
                       if (c.bank) m.play_at_from(std::move(c.bank), c.slot, c.tone, levels, c.note);
                       else m.play_at(c.slot, c.tone, levels, c.note);
                   },
                   [&](PlayUi& c) { m.play_ui(c.tone, 127, 64); },
                   [&](SetMusic& c) { m.music_clip(std::move(c.clip), c.looping); },
                   [&](PlayClip& c) { m.play_clip(std::move(c.clip), c.volume, c.pan, c.looping); },
                   [&](PreviewClip& c) { m.preview_clip(std::move(c.clip)); },
                   [&](PreviewEffect& c) { m.preview_effect(c.tone); },
                   [&](PreviewFrom& c) {
                       if (c.bank) m.preview_from(std::move(c.bank), c.tone, c.velocity, c.pan);
                   },
                   [&](SeekMusic& c) {
                       if (!m.music) return;
                       // The position counts the clip's own frames, not output frames: 2.5 seconds
                       // into a 37,800 Hz clip is 94,500. A NaN passes through std::max and is
                       // turned into 0 by the test below.
                       const double at = double(m.music->clip->rate) * std::max(c.seconds, 0.0);
                       m.music->position = std::isfinite(at) ? at : 0.0;
                   },
                   [&](ClearEffects&) { m.clear_effects(); },
                   [&](Pause& c) {
                       m.paused = c.paused;
                       m.music_while_paused = c.music_while_paused;
                   },
                   [&](SetVolume& c) { volume = float(std::min<uint16_t>(c.percent, 100)) / 100.0f; },
                   [&](SetMix& c) {
                       // 96 is full level and 48 is half; a value above 96 amplifies, as nothing
                       // caps it here.
                       m.music_volume = float(c.music) / 96.0f;
                       m.effects_volume = float(c.effects) / 96.0f;
                       m.stereo = c.stereo;
                   },
                   [&](PlayNote& c) { m.play_note(c.tone, 127, 64, 48); },
                   [&](StartThunder& c) {
                       // A cue that reached here unprepared (the offline
                       // replays) is built in place.
                       if (!c.clap && c.cue && c.cue->intensity > 0.0f)
                           c.clap = thunder::Thunder::make(*c.cue, m.rate);
                       m.thunder_clap(std::move(c.clap));
                       // A moved-from optional still counts as filled. The reset empties it, so
                       // that scratch_ does not keep a clap between commands.
                       c.clap.reset();
                   },
                   [&](SetAmbience& c) { m.ambience(c.levels); },
                   [&](SetSoundscape& c) { m.morvek2_ambience(std::move(c.soundscape)); },
                   [&](Delay& c) { delayed_ = c.frames; },
               },
               command);
}

namespace {

template <class T>
void put(uint8_t* at, T value) {
    // Copied bytewise, since the buffer is plain bytes with no promise of alignment for T.
    std::memcpy(at, &value, sizeof value);
}

// The format is a template argument, so the choice is made at compile time and not for each
// sample.
template <SampleFormat F>
void write(uint8_t* at, float v) {
    if constexpr (F == SampleFormat::F32) put(at, to_f32(v));
    else if constexpr (F == SampleFormat::F64) put(at, to_f64(v));
    else if constexpr (F == SampleFormat::S16) put(at, to_s16(v));
    else if constexpr (F == SampleFormat::U16) put(at, to_u16(v));
    else if constexpr (F == SampleFormat::S32) put(at, to_s32(v));
    else if constexpr (F == SampleFormat::U32) put(at, to_u32(v));
    else put(at, to_s24(v));
}

template <SampleFormat F>
void render_frames(Playback& p, std::span<uint8_t> buffer) {
    // Must agree with sample_bytes, which render uses to cut the buffer into parts; a mismatch
    // would shift the samples.
    constexpr size_t kBytes = F == SampleFormat::S16 || F == SampleFormat::U16 ? 2 : F == SampleFormat::F64 ? 8 : 4;
    const size_t frame_bytes = kBytes * p.channels;
    const size_t frames = buffer.size() / frame_bytes;
    uint8_t* at = buffer.data();
    // Read once, because commands apply between parts and so the gain cannot change inside one.
    const float g = p.volume;
    for (size_t f = 0; f < frames; ++f, at += frame_bytes) {
        const morvek_audio::Stereo s = p.mixer.frame();
        if (p.channels == 1) {
            // Mono takes the mean of both sides: 0.5 and 0.25 give 0.375 before the gain.
            write<F>(at, g * ((s[0] + s[1]) * 0.5f));
            continue;
        }
        write<F>(at, s[0] * g);
        write<F>(at + kBytes, s[1] * g);
        // Channels past the second get silence through the writer and not as zero bytes, since
        // silence in U16 is 32,768.
        for (size_t c = 2; c < p.channels; ++c) write<F>(at + c * kBytes, 0.0f);
    }
}

}  // namespace

// With a Delay of 200 queued between two sounds, a 512-frame buffer is rendered as 200 frames,
// then the second sound is applied, then 312 frames follow. A longer delay carries over: 1,600
// frames use up three such buffers and end 64 frames into the fourth.
void Playback::render(std::span<uint8_t> buffer) {
    const size_t frame_bytes = sample_bytes(format) * channels;
    const size_t frames = buffer.size() / frame_bytes;
    size_t done = 0;
    // The body runs at least once, so even a buffer without a whole frame applies the queued
    // commands. While frames remain, run is at least 1 and the loop moves on.
    do {
        update();
        // Up to the end of a running delay, where the commands behind it apply.
        size_t run = frames - done;
        if (delayed_ != 0) run = size_t(std::min<uint64_t>(delayed_, run));
        const std::span<uint8_t> part = buffer.subspan(done * frame_bytes, run * frame_bytes);
        switch (format) {
            case SampleFormat::S16: render_frames<SampleFormat::S16>(*this, part); break;
            case SampleFormat::S24: render_frames<SampleFormat::S24>(*this, part); break;
            case SampleFormat::S32: render_frames<SampleFormat::S32>(*this, part); break;
            case SampleFormat::U16: render_frames<SampleFormat::U16>(*this, part); break;
            case SampleFormat::U32: render_frames<SampleFormat::U32>(*this, part); break;
            case SampleFormat::F32: render_frames<SampleFormat::F32>(*this, part); break;
            case SampleFormat::F64: render_frames<SampleFormat::F64>(*this, part); break;
        }
        // The minimum keeps the unsigned count from wrapping below 0 when no delay is running.
        delayed_ -= std::min<uint64_t>(delayed_, run);
        done += run;
        if (observer_) observer_->rendered(run);
    } while (done < frames);
}

// ---------------------------------------------------------------------------
// The stream and its sender

struct Output::Stream final : Callback {
    // The format must be present, which make checks before it builds a Stream.
    Stream(const DeviceConfig& config, std::unique_ptr<Device> d, Observer* observer)
        : device(std::move(d)), playback(config.rate, config.channels, *config.format, channel, observer) {}
    ~Stream() {
        // No callback may run while the playback goes.
        device->stop();
    }
    void render(std::span<uint8_t> buffer) override {
        t_in_callback = true;
        playback.render(buffer);
        t_in_callback = false;
    }

    // Declared before the playback, which keeps a reference to it, so it is destroyed after it.
    Channel channel;
    std::unique_ptr<Device> device;
    Playback playback;
    bool reported = false;
};

struct Output::Sender {
    // The rings allow one pushing and one popping thread. This lock makes all senders count as
    // one; the audio thread does not take it.
    std::mutex lock;
    // Commands that found the ring full, oldest first.
    std::deque<Command> held;
    uint32_t rate = 0;

    // Drops the returned handles and moves held commands into the ring,
    // oldest first, as far as it has room.
    void flush(Channel& channel) {
        // Assigning an empty Released drops each handle here, on the sending side. A push that
        // fails leaves the front command intact, so it stays in the list for the next flush.
        Released gone;
        while (channel.released.pop(gone)) gone = Released{};
        while (!held.empty() && channel.commands.push(std::move(held.front()))) held.pop_front();
    }
};

Output::Output(std::unique_ptr<Stream> stream, std::unique_ptr<Sender> sender)
    : stream_(std::move(stream)), sender_(std::move(sender)) {}
// Defaulted here and not in the header, because unique_ptr needs Stream and Sender to be complete
// types to destroy them.
Output::Output(Output&&) noexcept = default;
Output& Output::operator=(Output&&) noexcept = default;
Output::~Output() = default;

Result<Output> Output::make() { return make(sdl_device()); }

Result<Output> Output::make(std::unique_ptr<Device> device, Observer* observer) {
    const DeviceConfig config = MORVEK_TRY(device->default_config());
    // Mixer rates and frame walks need both to be positive.
    if (config.rate == 0 || config.channels == 0)
        return fail(morvek_assets::format("Unsupported output configuration: {} Hz, {} channels", config.rate,
                                          config.channels));
    if (!config.format) return fail("Unsupported output sample format " + config.format_name);
    // Qualified, as the member function of the same name would hide it.
    const std::optional<uint32_t> frames = output::buffer_frames(config.buffer_range);
    // Built on the heap before opening, because the device keeps its address as the callback and
    // Output may be moved later. If opening or starting fails, the early return destroys it and so
    // stops the device.
    auto stream = std::make_unique<Stream>(config, std::move(device), observer);
    MORVEK_TRY(stream->device->open(config, frames, *stream));
    MORVEK_TRY(stream->device->start());
    const std::string id = stream->device->identifier();
    std::printf("Audio output: %s\n", id.c_str());
    std::fflush(stdout);
    auto sender = std::make_unique<Sender>();
    // Must be the rate the mixer was made with, as claps are built for it on the sending thread.
    sender->rate = config.rate;
    return Output(std::move(stream), std::move(sender));
}

void Output::send(Command command) {
    if (!stream_ || !sender_) return;
    // Done before taking the lock, so building a clap does not hold up other senders.
    prepare(command, sender_->rate);
    std::lock_guard<std::mutex> guard(sender_->lock);
    sender_->flush(stream_->channel);
    // Goes straight to the ring only when nothing is held back, or it would overtake older
    // commands. The ring takes 1,024; the next one finds it full, is left unchanged by the failed
    // push and joins the list.
    if (sender_->held.empty() && stream_->channel.commands.push(std::move(command))) return;
    sender_->held.push_back(std::move(command));
}

void Output::collect() {
    if (!stream_ || !sender_) return;
    std::lock_guard<std::mutex> guard(sender_->lock);
    // Without this, commands held back after a burst would wait for the next send.
    sender_->flush(stream_->channel);
}

void Output::device_event(const SDL_Event& event) {
    if (!stream_ || stream_->reported || !stream_->device->removed(event)) return;
    stream_->reported = true;
    std::fprintf(stderr, "Audio device: device removed\n");
}

// A moved-from Output has neither stream nor sender, and these queries then give 0.
uint32_t Output::rate() const { return sender_ ? sender_->rate : 0; }
uint32_t Output::buffer_frames() const { return stream_ ? stream_->device->frames() : 0; }
uint32_t Output::channels() const { return stream_ ? stream_->playback.channels : 0; }
uint64_t Output::overflows() const { return stream_ ? stream_->channel.overflows.load() : 0; }

// ---------------------------------------------------------------------------
// SDL2

namespace {

// The SYS constants are in the machine's own byte order. Others, such as 8-bit or byte-swapped
// samples, give none, and make then fails with the format's name.
std::optional<SampleFormat> from_sdl(SDL_AudioFormat f) {
    switch (f) {
        case AUDIO_S16SYS: return SampleFormat::S16;
        case AUDIO_U16SYS: return SampleFormat::U16;
        case AUDIO_S32SYS: return SampleFormat::S32;
        case AUDIO_F32SYS: return SampleFormat::F32;
        default: return std::nullopt;
    }
}

SDL_AudioFormat to_sdl(SampleFormat f) {
    switch (f) {
        case SampleFormat::S16: return AUDIO_S16SYS;
        case SampleFormat::U16: return AUDIO_U16SYS;
        case SampleFormat::S32: return AUDIO_S32SYS;
        default: return AUDIO_F32SYS;
    }
}

std::string sdl_format_name(SDL_AudioFormat f) {
    switch (f) {
        case AUDIO_U8: return "U8";
        case AUDIO_S8: return "S8";
        case AUDIO_S16LSB: return "S16LSB";
        case AUDIO_S16MSB: return "S16MSB";
        case AUDIO_U16LSB: return "U16LSB";
        case AUDIO_U16MSB: return "U16MSB";
        case AUDIO_S32LSB: return "S32LSB";
        case AUDIO_S32MSB: return "S32MSB";
        case AUDIO_F32LSB: return "F32LSB";
        case AUDIO_F32MSB: return "F32MSB";
        default: return morvek_assets::format("0x{:04X}", unsigned(f));
    }
}

void sdl_callback(void* user, Uint8* stream, int len) {
    // The pointer went in as a Callback* in open, so it must come back as exactly that type. SDL
    // gives the length in bytes, not samples.
    static_cast<Callback*>(user)->render(std::span<uint8_t>(stream, size_t(len)));
}

class SdlDevice final : public Device {
public:
    explicit SdlDevice(std::optional<DeviceConfig> request) : request_(std::move(request)) {}
    ~SdlDevice() override {
        // The device is closed before its subsystem goes. SDL counts initialisations, so the quit
        // is made only if this object's own succeeded.
        stop();
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    Result<DeviceConfig> default_config() override {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
        initialised_ = true;
        // SDL returns -1 when it cannot list the devices; that is not taken as having none.
        if (SDL_GetNumAudioDevices(0) == 0) return fail("No audio output device");
        char* name = nullptr;
        SDL_AudioSpec spec{};
        DeviceConfig config;
        if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
            if (name) name_ = name;
            // SDL allocates the name for the caller, who must free it; name_ holds its own copy.
            SDL_free(name);
            // A negative frequency becomes 0, which make rejects.
            config.rate = uint32_t(std::max(spec.freq, 0));
            config.channels = spec.channels;
            config.format = from_sdl(spec.format);
            config.format_name = sdl_format_name(spec.format);
        } else {
            // The dummy and disk drivers report none.
            config.rate = 48000;
            config.channels = 2;
            config.format = SampleFormat::F32;
            config.format_name = "F32";
        }
        // Comes after the query, so that the subsystem is up and name_ is filled for a custom
        // request too.
        if (request_) return *request_;
        return config;
    }

    Status open(const DeviceConfig& config, std::optional<uint32_t> frames, Callback& callback) override {
        SDL_AudioSpec want{};
        want.freq = int(config.rate);
        want.format = to_sdl(*config.format);
        want.channels = Uint8(config.channels);
        // SDL reports no range: the device is asked for 512 frames.
        want.samples = Uint16(frames.value_or(kBufferFrames));
        want.callback = sdl_callback;
        want.userdata = &callback;
        SDL_AudioSpec have{};
        // The null name asks for the default device. Only the buffer size may differ from the
        // request; SDL converts the rest itself, so the callback can keep to the wanted layout.
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        if (id_ == 0) return fail(SDL_GetError());
        // The size SDL settled on, which may not be the one asked for.
        granted_ = have.samples;
        return {};
    }

    Status start() override {
        // SDL opens a device paused, so no callback comes before this call.
        SDL_PauseAudioDevice(id_, 0);
        return {};
    }

    std::string identifier() override {
        if (!name_.empty()) return name_;
        const char* driver = SDL_GetCurrentAudioDriver();
        return driver ? driver : "unknown";
    }

    uint32_t frames() const override { return granted_; }

    void stop() override {
        // Closing waits for a running callback to end. Clearing the id makes a second call do
        // nothing, as when ~Stream has already stopped the device and the destructor follows.
        if (id_ != 0) SDL_CloseAudioDevice(id_);
        id_ = 0;
    }

    bool removed(const SDL_Event& event) const override {
        // Recording devices send the same event type, so they are ruled out before the id is
        // compared.
        return event.type == SDL_AUDIODEVICEREMOVED && !event.adevice.iscapture && event.adevice.which == id_;
    }

private:
    std::optional<DeviceConfig> request_;
    bool initialised_ = false;
    SDL_AudioDeviceID id_ = 0;
    std::string name_;
    uint16_t granted_ = 0;
};

}  // namespace

std::unique_ptr<Device> sdl_device(std::optional<DeviceConfig> request) {
    return std::make_unique<SdlDevice>(std::move(request));
}

}  // namespace morvek_pc::audio::output
