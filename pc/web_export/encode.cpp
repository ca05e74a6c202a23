/*
 * Turns 16-bit samples into Ogg Opus and PlayStation movies into WebM (VP9 and Opus), wholly in
 * memory through the ffmpeg libraries. A movie is first demuxed into packets by open; picture then
 * encodes one run of pictures at a time, while decode_sound must come before any call of sound,
 * because it prepares the samples and the list of sound segments. Each part leaves its packets in
 * its own slot of the shared State, and webm joins the slots in order once all are filled. Library
 * errors come back as Status or Result values, and the longer loops ask a Stop between steps.
 */
#include "pc/web_export/encode.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "assets/format.h"
#include "pc/host/jobs.h"

namespace morvek_pc::web_export::encode {

using morvek_assets::Bytes;
using morvek_assets::ByteSpan;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;

// A null pointer counts as a flag that is not set. Relaxed loads are enough because the flags only
// say "give up" and no other data is read on the strength of them.
bool Stop::operator()() const {
    return (cancel && cancel->load(std::memory_order_relaxed)) || (failed && failed->load(std::memory_order_relaxed));
}

// ECANCELED lets a caller tell a stopped encode from one that failed; the same error comes back
// whichever of the two flags was set.
morvek_assets::Error stopped() { return morvek_assets::Error{jobs::kExportCancelled, ECANCELED}; }

namespace {

// The encoders' settings, as the option names ffmpeg's own tool takes.
constexpr std::pair<const char*, const char*> kOpusOptions[] = {{"b", "128k"}};
// With libvpx, a bit rate of 0 beside crf selects constant quality, so size follows content. One
// thread is also what open_decoder sets for the decoders.
constexpr std::pair<const char*, const char*> kVp9Options[] = {
    {"crf", "15"}, {"b", "0"}, {"deadline", "good"}, {"cpu-used", "4"}, {"threads", "1"}};
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// The muxers' write buffer.
constexpr int kIoBuffer = 1 << 16;

template <auto Free>
struct Freed {
    template <class T>
    void operator()(T* p) const {
        // These ffmpeg functions take the address of a pointer and null it. Here that is the local
        // copy, which is enough because unique_ptr forgets its own pointer.
        Free(&p);
    }
};
using CodecContext = std::unique_ptr<AVCodecContext, Freed<avcodec_free_context>>;
using Frame = std::unique_ptr<AVFrame, Freed<av_frame_free>>;
using Packet = std::unique_ptr<AVPacket, Freed<av_packet_free>>;
using Resampler = std::unique_ptr<SwrContext, Freed<swr_free>>;
using Parameters = std::unique_ptr<AVCodecParameters, Freed<avcodec_parameters_free>>;
// sws_freeContext takes the plain pointer, so it does not fit the Freed template.
struct ScalerFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;

std::string reason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Only negative codes are errors in ffmpeg. Counts and sizes pass as success, so callers can check
// a result first and then use it as a number.
Status check(int code, std::string_view what) {
    if (code >= 0) return {};
    return fail(format("{}: {}", what, reason(code)));
}

// The libraries' own log lines stay off the terminal: every failure comes
// back as a message.
void quiet() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

Packet packet() { return Packet(av_packet_alloc()); }
Frame frame() { return Frame(av_frame_alloc()); }

// A seekable file in memory, as the muxers write one (they go back to fill
// in sizes and the cue list).
struct Sink {
    Bytes data;
    size_t at = 0;
};

int write_sink(void* opaque, uint8_t* bytes, int size) {
    auto& sink = *static_cast<Sink*>(opaque);
    // Overwrites what lies under the position and grows the data only for the part beyond its end:
    // 4 bytes written at 10 into 12 held bytes make 14.
    const size_t end = sink.at + size_t(size);
    if (end > sink.data.size()) sink.data.resize(end);
    std::memcpy(sink.data.data() + sink.at, bytes, size_t(size));
    sink.at = end;
    return size;
}

// Shared by the sink and the source. A position past the end is accepted: the reader then reports
// the end of the file, and the writer grows its data at the next write.
int64_t seek_in(size_t size, size_t& at, int64_t offset, int whence) {
    // A question for the size, not a move, so the position must stay as it is.
    if (whence & AVSEEK_SIZE) return int64_t(size);
    whence &= ~AVSEEK_FORCE;
    int64_t base = 0;
    if (whence == SEEK_CUR) base = int64_t(at);
    else if (whence == SEEK_END) base = int64_t(size);
    else if (whence != SEEK_SET) return AVERROR(EINVAL);
    // Refuses a position before the start and a sum that would overflow. With 100 bytes and
    // SEEK_END, offset -8 gives 92, while -101 is an error.
    if (offset < -base || offset > std::numeric_limits<int64_t>::max() - base) return AVERROR(EINVAL);
    at = size_t(base + offset);
    return int64_t(at);
}

int64_t seek_sink(void* opaque, int64_t offset, int whence) {
    auto& sink = *static_cast<Sink*>(opaque);
    return seek_in(sink.data.size(), sink.at, offset, whence);
}

struct Source {
    ByteSpan data;
    size_t at = 0;
};

int read_source(void* opaque, uint8_t* bytes, int size) {
    auto& source = *static_cast<Source*>(opaque);
    // The position may lie past the end after a seek, where a plain subtraction would wrap round
    // to a huge count.
    const size_t left = source.at < source.data.size() ? source.data.size() - source.at : 0;
    const size_t n = std::min(left, size_t(size));
    // The end must be reported as AVERROR_EOF; the libraries do not take a return of 0 as the end
    // of the file.
    if (n == 0) return AVERROR_EOF;
    std::memcpy(bytes, source.data.data() + source.at, n);
    source.at += n;
    return int(n);
}

int64_t seek_source(void* opaque, int64_t offset, int whence) {
    auto& source = *static_cast<Source*>(opaque);
    return seek_in(source.data.size(), source.at, offset, whence);
}

void free_io(AVIOContext*& io) {
    if (!io) return;
    // Freed through the context, not through the pointer first allocated, since libavformat may
    // have replaced the buffer. avio_context_free does not release it.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

// An output file in memory: a muxer over a sink.
class Muxer {
public:
    // The object lives on the heap and cannot be copied, because the I/O context keeps the address
    // of sink_. The order of use is create, add for each stream, begin, write, end.
    static Result<std::unique_ptr<Muxer>> create(const char* name) {
        auto m = std::unique_ptr<Muxer>(new Muxer);
        MORVEK_TRY(check(avformat_alloc_output_context2(&m->out_, nullptr, name, nullptr), "Muxer"));
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
        if (!buffer) return fail("Out of memory");
        m->io_ = avio_alloc_context(buffer, kIoBuffer, 1, &m->sink_, nullptr, write_sink, seek_sink);
        if (!m->io_) {
            // The context did not come into being, so the buffer has no owner yet and free_io
            // would not find it.
            av_free(buffer);
            return fail("Out of memory");
        }
        m->out_->pb = m->io_;
        // The same disc makes the same files: no random stream serial or
        // segment identity, no library version in the headers.
        m->out_->flags |= AVFMT_FLAG_BITEXACT;
        return m;
    }
    ~Muxer() {
        // Freeing the format context leaves a caller's I/O context alone, so that one is released
        // separately. Both calls accept null, as left by a create that failed halfway.
        avformat_free_context(out_);
        free_io(io_);
    }
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    // Tells whether the container keeps codec headers apart from the packets. An encoder has to
    // know this before it is opened.
    bool global_header() const { return (out_->oformat->flags & AVFMT_GLOBALHEADER) != 0; }
    // A stream with an encoder's parameters; its index.
    Result<int> add(const AVCodecParameters& parameters, AVRational time_base) {
        AVStream* stream = avformat_new_stream(out_, nullptr);
        if (!stream) return fail("Out of memory");
        MORVEK_TRY(check(avcodec_parameters_copy(stream->codecpar, &parameters), "Muxer"));
        stream->time_base = time_base;
        // Holds because the video time base used here is the length of one picture: a base of 1/15
        // gives 15 pictures a second.
        if (parameters.codec_type == AVMEDIA_TYPE_VIDEO) stream->avg_frame_rate = av_inv_q(time_base);
        // Kept in step with the stream indexes, so write can look up the encoder's base by index.
        times_.push_back(time_base);
        return stream->index;
    }
    Status begin() { return check(avformat_write_header(out_, nullptr), "Muxer"); }
    // Writes `p` (its times in its encoder's base) to stream `index`.
    Status write(int index, AVPacket& p) {
        // Writing the header may change a stream's time base, so the target is read from the
        // stream at each write and not taken from add.
        av_packet_rescale_ts(&p, times_[size_t(index)], out_->streams[index]->time_base);
        p.stream_index = index;
        // The muxer takes over the packet's data and leaves the packet blank, so a packet can be
        // written only once.
        return check(av_interleaved_write_frame(out_, &p), "Muxer");
    }
    Result<Bytes> end() {
        // The trailer may seek back to fill in earlier fields, so the bytes are complete only
        // after it and the flush. The I/O error is then checked separately, and the data is moved
        // out, which ends the muxer's use.
        MORVEK_TRY(check(av_write_trailer(out_), "Muxer"));
        avio_flush(io_);
        if (io_->error < 0) return check(io_->error, "Muxer").take_error();
        return std::move(sink_.data);
    }

private:
    Muxer() = default;
    Sink sink_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* out_ = nullptr;
    std::vector<AVRational> times_;
};

Result<CodecContext> open_encoder(const char* name, const std::pair<const char*, const char*>* options, size_t count,
                                  const std::function<void(AVCodecContext&)>& configure) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return fail(format("The ffmpeg libraries have no {} encoder", name));
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context) return fail("Out of memory");
    // Runs before the codec is opened, since size, rate, formats and time base are fixed from then
    // on.
    configure(*context);
    AVDictionary* settings = nullptr;
    for (size_t i = 0; i < count; ++i) av_dict_set(&settings, options[i].first, options[i].second, 0);
    const int opened = avcodec_open2(context.get(), codec, &settings);
    // Freed before the result is checked, so a failed open does not leak the dictionary.
    av_dict_free(&settings);
    MORVEK_TRY(check(opened, name));
    return context;
}

Result<CodecContext> open_decoder(const AVCodecParameters& parameters) {
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) return fail("The ffmpeg libraries have no decoder for this stream");
    CodecContext context(avcodec_alloc_context3(codec));
    if (!context) return fail("Out of memory");
    // Brings over the stream's format and any codec header, which the decoder needs before its
    // first packet.
    MORVEK_TRY(check(avcodec_parameters_to_context(context.get(), &parameters), "Decoder"));
    context->thread_count = 1;
    MORVEK_TRY(check(avcodec_open2(context.get(), codec, nullptr), "Decoder"));
    return context;
}

// Every packet the encoder has ready, appended to `out`.
Status drain(AVCodecContext& encoder, std::vector<Packet>& out) {
    for (;;) {
        // A new packet for each turn, because the finished ones are kept in the list.
        Packet p = packet();
        if (!p) return fail("Out of memory");
        const int got = avcodec_receive_packet(&encoder, p.get());
        // EAGAIN means that the encoder wants more input, EOF that it has been flushed. Neither is
        // a failure, so one helper serves during the encode and at its end.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return {};
        MORVEK_TRY(check(got, "Encoder"));
        out.push_back(std::move(p));
    }
}

// Frames the decoder has ready, each handed to `use`.
Status decoded(AVCodecContext& decoder, AVFrame& into, const std::function<Status(AVFrame&)>& use) {
    for (;;) {
        const int got = avcodec_receive_frame(&decoder, &into);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return {};
        MORVEK_TRY(check(got, "Decoder"));
        // The outcome is held back until the frame is released, so that an error from `use` does
        // not leave the frame's data referenced.
        Status used = use(into);
        av_frame_unref(&into);
        MORVEK_TRY(std::move(used));
    }
}

// The sample rate an encoder takes nearest to `rate`, as ffmpeg's tool
// chooses it (37,800 Hz becomes 48,000 for Opus).
int nearest_rate(const AVCodec& codec, int rate) {
    // No list means that the encoder takes any rate. A list ends with 0, and on a tie the rate
    // listed first wins.
    if (!codec.supported_samplerates) return rate;
    int best = codec.supported_samplerates[0];
    for (const int* r = codec.supported_samplerates; *r; ++r)
        if (std::abs(*r - rate) < std::abs(best - rate)) best = *r;
    return best;
}

// A channel layout held by value (a layout of custom order owns its map).
struct Layout {
    AVChannelLayout value{};
    Layout() = default;
    // Declaring the copy operations leaves the type without implicit moves, so moving a Pcm still
    // copies its layout, and each Layout releases its own.
    Layout(const Layout& o) { (void)av_channel_layout_copy(&value, &o.value); }
    Layout& operator=(const Layout& o) {
        if (this != &o) (void)av_channel_layout_copy(&value, &o.value);
        return *this;
    }
    ~Layout() { av_channel_layout_uninit(&value); }
};

// Sound at the Opus encoder's rate as interleaved 16-bit samples, resampled
// whole before any of it is encoded, so that an encode may start anywhere.
struct Pcm {
    std::vector<int16_t> samples;
    int rate = 0;
    Layout layout;
    // Never 0, so an empty layout cannot cause a division by zero in frames().
    size_t channels() const { return size_t(std::max(layout.value.nb_channels, 1)); }
    // Counts samples per channel: 9,600 stored samples in stereo are 4,800 frames. These are not
    // the Opus frames that opus_frames counts.
    size_t frames() const { return samples.size() / channels(); }
};

// Sound resampled into a Pcm as it comes.
class OpusInput {
public:
    // From `rate` in `layout` and `format` to the rate Opus takes nearest.
    static Result<std::unique_ptr<OpusInput>> create(int rate, const AVChannelLayout& layout, AVSampleFormat format) {
        const AVCodec* codec = avcodec_find_encoder_by_name("libopus");
        if (!codec) return fail("The ffmpeg libraries have no libopus encoder");
        auto r = std::unique_ptr<OpusInput>(new OpusInput);
        // The rate is settled here and later given to the encoder by open_opus, so the samples and
        // the encoder agree. The layout is the same on both sides: nothing is mixed up or down.
        r->pcm_.rate = nearest_rate(*codec, rate);
        MORVEK_TRY(check(av_channel_layout_copy(&r->pcm_.layout.value, &layout), "Resampler"));
        SwrContext* swr = nullptr;
        // The 5.1 libraries take the layouts without const; they only read them.
        MORVEK_TRY(check(swr_alloc_set_opts2(&swr, const_cast<AVChannelLayout*>(&layout), AV_SAMPLE_FMT_S16,
                                             r->pcm_.rate, const_cast<AVChannelLayout*>(&layout), format, rate, 0,
                                             nullptr),
                         "Resampler"));
        // Owned before swr_init is tried, so a failed start still frees it.
        r->resampler_.reset(swr);
        MORVEK_TRY(check(swr_init(swr), "Resampler"));
        return r;
    }

    // `count` samples per channel, planes as `data`.
    Status push(const uint8_t* const* data, int count) {
        // An upper bound that includes samples the resampler still holds from earlier calls;
        // convert trims the buffer to what really came out.
        const int most = swr_get_out_samples(resampler_.get(), count);
        MORVEK_TRY(check(most, "Resampler"));
        return convert(data, count, most);
    }
    // The resampler's tail; the sound made.
    Result<Pcm> finish() {
        // Null input makes the resampler give up the samples it held back. The Pcm is then moved
        // out, so this is the last call on the object.
        MORVEK_TRY(convert(nullptr, 0, swr_get_out_samples(resampler_.get(), 0)));
        return std::move(pcm_);
    }

private:
    OpusInput() = default;
    Status convert(const uint8_t* const* data, int count, int most) {
        if (most <= 0) return {};
        const size_t at = pcm_.samples.size();
        pcm_.samples.resize(at + size_t(most) * pcm_.channels());
        // Taken after the resize, which may have moved the storage. One pointer is enough because
        // interleaved samples form a single plane.
        auto* out = reinterpret_cast<uint8_t*>(pcm_.samples.data() + at);
        const int got = swr_convert(resampler_.get(), &out, most, const_cast<const uint8_t**>(data), count);
        MORVEK_TRY(check(got, "Resampler"));
        pcm_.samples.resize(at + size_t(got) * pcm_.channels());
        return {};
    }

    Resampler resampler_;
    Pcm pcm_;
};

Result<CodecContext> open_opus(const Pcm& pcm, bool global_header) {
    return open_encoder("libopus", kOpusOptions, std::size(kOpusOptions), [&](AVCodecContext& c) {
        c.sample_rate = pcm.rate;
        c.sample_fmt = AV_SAMPLE_FMT_S16;
        (void)av_channel_layout_copy(&c.ch_layout, &pcm.layout.value);
        // Time is counted in samples, so a frame's stamp is simply the index of its first sample.
        c.time_base = AVRational{1, c.sample_rate};
        if (global_header) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    });
}

// Samples per channel in one Opus packet of `encoder`.
int opus_frame(const AVCodecContext& encoder) { return encoder.frame_size > 0 ? encoder.frame_size : 960; }

// Frames `first` to `end` of `pcm` (each `opus_frame` samples a channel, the
// last one shorter) through `encoder`, each stamped with its first sample;
// with `last` the encoder's delay is drained after them. Packets stamped
// before frame `keep` are dropped.
Status encode_frames(AVCodecContext& encoder, const Pcm& pcm, size_t first, size_t end, size_t keep, bool last,
                     const Stop& stop, std::vector<Packet>& out) {
    const size_t size = size_t(opus_frame(encoder));
    const size_t channels = pcm.channels();
    // The encoder stamps its packets earlier by its padding, so the limit shifts with them. With
    // 960-sample frames, padding of 312 and `keep` 2, packets from 1920 - 312 = 1608 on are kept;
    // with `keep` 0 the first one, at -312, still passes.
    const int64_t kept_from = int64_t(keep * size) - encoder.initial_padding;
    std::vector<Packet> made;
    const auto take = [&]() -> Status {
        MORVEK_TRY(drain(encoder, made));
        for (Packet& p : made)
            if (p->pts >= kept_from) out.push_back(std::move(p));
        // Also frees the packets that were not kept. Those came from frames encoded just to bring
        // the encoder's state up to date.
        made.clear();
        return {};
    };
    for (size_t k = first; k < end; ++k) {
        if (stop()) return stopped();
        const size_t at = k * size;
        // `end` must not exceed opus_frames(), or this subtraction would wrap. For 2,000 samples a
        // channel in frames of 960, frame 2 starts at 1,920 and holds 80.
        const size_t count = std::min(size, pcm.frames() - at);
        Frame f = frame();
        if (!f) return fail("Out of memory");
        f->nb_samples = int(count);
        f->format = encoder.sample_fmt;
        f->sample_rate = encoder.sample_rate;
        MORVEK_TRY(check(av_channel_layout_copy(&f->ch_layout, &encoder.ch_layout), "libopus"));
        MORVEK_TRY(check(av_frame_get_buffer(f.get(), 0), "libopus"));
        std::memcpy(f->data[0], pcm.samples.data() + at * channels, count * channels * sizeof(int16_t));
        f->pts = int64_t(at);
        MORVEK_TRY(check(avcodec_send_frame(&encoder, f.get()), "libopus"));
        MORVEK_TRY(take());
    }
    // Flushing in the middle of the sound would make one more packet, covering the time of the
    // next segment's first one.
    if (!last) return {};
    MORVEK_TRY(check(avcodec_send_frame(&encoder, nullptr), "libopus"));
    return take();
}

// The Opus frames `pcm` makes.
size_t opus_frames(const Pcm& pcm, const AVCodecContext& encoder) {
    const size_t size = size_t(opus_frame(encoder));
    // Rounds up, so a partial frame at the end counts: 2,000 samples at 960 a frame give 3. No
    // samples give 0.
    return (pcm.frames() + size - 1) / size;
}

// Must be given an opened encoder, since opening it is what produces the header data that the
// muxer writes.
Result<Parameters> parameters_of(const AVCodecContext& context) {
    Parameters p(avcodec_parameters_alloc());
    if (!p) return fail("Out of memory");
    MORVEK_TRY(check(avcodec_parameters_from_context(p.get(), &context), "Encoder"));
    return p;
}

// The sound's packets decoded and resampled for Opus.
Result<Pcm> decode(const AVCodecParameters& parameters, const std::vector<Packet>& packets) {
    CodecContext decoder = MORVEK_TRY(open_decoder(parameters));
    auto resampler = MORVEK_TRY(OpusInput::create(decoder->sample_rate, decoder->ch_layout, decoder->sample_fmt));
    Frame in = frame();
    if (!in) return fail("Out of memory");
    const auto push = [&](AVFrame& samples) -> Status {
        return resampler->push(samples.extended_data, samples.nb_samples);
    };
    for (const Packet& p : packets) {
        MORVEK_TRY(check(avcodec_send_packet(decoder.get(), p.get()), "Movie sound"));
        MORVEK_TRY(decoded(*decoder, *in, push));
    }
    // A null packet tells the decoder that the input is over, so that it hands out frames it still
    // holds.
    MORVEK_TRY(check(avcodec_send_packet(decoder.get(), nullptr), "Movie sound"));
    MORVEK_TRY(decoded(*decoder, *in, push));
    return resampler->finish();
}

// Whether WebM wants its streams' headers apart (it does); asked once.
bool webm_global_header() {
    const AVOutputFormat* webm = av_guess_format("webm", nullptr, nullptr);
    return webm && (webm->flags & AVFMT_GLOBALHEADER) != 0;
}

}  // namespace

Result<Bytes> ogg_opus(std::span<const int16_t> samples, int rate, int channels, const Stop& stop) {
    quiet();
    if (channels < 1 || channels > 2 || rate <= 0) return fail("Unsupported audio layout");
    auto muxer = MORVEK_TRY(Muxer::create("ogg"));
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    auto resampler = MORVEK_TRY(OpusInput::create(rate, layout, AV_SAMPLE_FMT_S16));
    // A tenth of a second at a time, the stop asked between.
    const size_t step = size_t(rate / 10 + 1) * size_t(channels);
    for (size_t at = 0; at < samples.size(); at += step) {
        if (stop()) return stopped();
        const size_t n = std::min(step, samples.size() - at);
        const uint8_t* planes[] = {reinterpret_cast<const uint8_t*>(samples.data() + at)};
        MORVEK_TRY(resampler->push(planes, int(n / size_t(channels))));
    }
    const Pcm pcm = MORVEK_TRY(resampler->finish());
    CodecContext opus = MORVEK_TRY(open_opus(pcm, muxer->global_header()));
    std::vector<Packet> packets;
    // The whole sound is one run here: nothing is dropped at the start, and the encoder is flushed
    // at the end.
    MORVEK_TRY(encode_frames(*opus, pcm, 0, opus_frames(pcm, *opus), 0, true, stop, packets));
    const Parameters parameters = MORVEK_TRY(parameters_of(*opus));
    const int index = MORVEK_TRY(muxer->add(*parameters, opus->time_base));
    MORVEK_TRY(muxer->begin());
    for (Packet& p : packets) MORVEK_TRY(muxer->write(index, *p));
    return muxer->end();
}

struct Movie::State {
    // The demuxed packets of the first picture and the first sound stream.
    Parameters video;
    // Null for a movie without sound; has_sound and the other methods go by this.
    Parameters audio;
    AVRational video_time{};  // 1 / frame rate: the encoder's time base
    AVRational video_packets_time{};
    std::vector<Packet> pictures;
    std::vector<Packet> sounds;
    // The sound at the encoder's rate, once decoded; its encoder's
    // parameters (the same for every segment's encoder).
    std::optional<Pcm> sound;
    // Counted in Opus frames, the unit in which the sound is cut into segments.
    size_t sound_frames = 0;
    Parameters sound_parameters;
    AVRational sound_time{};
    // What each part made; a sound segment's flag is set when it is done.
    std::vector<std::vector<Packet>> segments;
    // An entry is set as the last step of picture, so a null one means that its segment is not
    // finished.
    std::vector<Parameters> segment_parameters;
    std::vector<std::vector<Packet>> sound_segments;
    // Whole bytes instead of the packed bits of vector<bool>, so marking one segment does not
    // touch the flag of another.
    std::vector<uint8_t> sound_done;
};

Movie::Movie(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete State to
// destroy it.
Movie::Movie(Movie&&) noexcept = default;
Movie& Movie::operator=(Movie&&) noexcept = default;
Movie::~Movie() = default;

Result<Movie> Movie::open(ByteSpan raw) {
    quiet();
    const AVInputFormat* psx = av_find_input_format("psxstr");
    if (!psx) return fail("The ffmpeg libraries cannot read PlayStation movies");
    // Only read while this function runs: packets are gathered before it returns, and `input`,
    // declared later, is destroyed first.
    Source source{raw};
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBuffer));
    if (!buffer) return fail("Out of memory");
    AVIOContext* io = avio_alloc_context(buffer, kIoBuffer, 0, &source, read_source, nullptr, seek_source);
    if (!io) {
        av_free(buffer);
        return fail("Out of memory");
    }
    struct Input {
        AVIOContext* io;
        AVFormatContext* in = nullptr;
        ~Input() {
            // A failed open has already freed the context and nulled `in`, which this call
            // accepts. With custom I/O the I/O context stays ours, so it is freed next.
            avformat_close_input(&in);
            free_io(io);
        }
    } input{io};
    input.in = avformat_alloc_context();
    if (!input.in) return fail("Out of memory");
    input.in->pb = io;
    input.in->flags |= AVFMT_FLAG_CUSTOM_IO;
    MORVEK_TRY(check(avformat_open_input(&input.in, nullptr, psx, nullptr), "Movie"));

    // Streams appear as their first sector is read; every packet is kept by
    // its stream until the first of each kind is known.
    std::vector<std::vector<Packet>> held;
    for (;;) {
        Packet p = packet();
        if (!p) return fail("Out of memory");
        const int read = av_read_frame(input.in, p.get());
        // The reader says "input/output error" when its last sector ends the data.
        if (read == AVERROR_EOF || (read == AVERROR(EIO) && source.at >= raw.size())) break;
        MORVEK_TRY(check(read, "Movie"));
        if (p->stream_index < 0) continue;
        if (held.size() <= size_t(p->stream_index)) held.resize(size_t(p->stream_index) + 1);
        held[size_t(p->stream_index)].push_back(std::move(p));
    }
    auto state = std::make_unique<State>();
    std::optional<unsigned> video, audio;
    for (unsigned i = 0; i < input.in->nb_streams; ++i) {
        const AVMediaType type = input.in->streams[i]->codecpar->codec_type;
        // Further streams of the same kind are ignored.
        if (type == AVMEDIA_TYPE_VIDEO && !video) video = i;
        if (type == AVMEDIA_TYPE_AUDIO && !audio) audio = i;
    }
    if (!video || held.size() <= *video || held[*video].empty()) return fail("Movie has no pictures");
    const AVStream& pictures = *input.in->streams[*video];
    state->video.reset(avcodec_parameters_alloc());
    if (!state->video) return fail("Out of memory");
    MORVEK_TRY(check(avcodec_parameters_copy(state->video.get(), pictures.codecpar), "Movie"));
    const AVRational rate = pictures.r_frame_rate.num > 0 ? pictures.r_frame_rate : pictures.avg_frame_rate;
    // Falls back to the packets' own base if the reader gives no usable rate. At 15 pictures a
    // second the base is 1/15, so stamps count pictures.
    state->video_time = rate.num > 0 && rate.den > 0 ? av_inv_q(rate) : pictures.time_base;
    state->video_packets_time = pictures.time_base;
    state->pictures = std::move(held[*video]);
    // A sound stream that brought no packets is treated as no sound at all, so nothing later waits
    // for it.
    if (audio && held.size() > *audio && !held[*audio].empty()) {
        state->audio.reset(avcodec_parameters_alloc());
        if (!state->audio) return fail("Out of memory");
        MORVEK_TRY(check(avcodec_parameters_copy(state->audio.get(), input.in->streams[*audio]->codecpar), "Movie"));
        state->sounds = std::move(held[*audio]);
    }
    // Rounds up, so one picture beyond a full segment makes another segment. There is at least
    // one, since a movie without pictures was refused above.
    const size_t segments = (state->pictures.size() + kSegmentFrames - 1) / kSegmentFrames;
    state->segments.resize(segments);
    state->segment_parameters.resize(segments);
    return Movie(std::move(state));
}

size_t Movie::segments() const { return state_->segments.size(); }
bool Movie::has_sound() const { return state_->audio != nullptr; }
size_t Movie::sound_segments() const { return state_->sound_segments.size(); }

Status Movie::decode_sound(const Stop& stop) {
    State& s = *state_;
    // A silent movie succeeds and keeps an empty list of sound segments.
    if (!s.audio) return {};
    if (s.sound) return fail("Movie sound already decoded");
    if (stop()) return stopped();
    Pcm pcm = MORVEK_TRY(decode(*s.audio, s.sounds));
    // An encoder opened once for what every segment's encoder shares.
    const CodecContext opus = MORVEK_TRY(open_opus(pcm, webm_global_header()));
    s.sound_frames = opus_frames(pcm, *opus);
    s.sound_parameters = MORVEK_TRY(parameters_of(*opus));
    s.sound_time = opus->time_base;
    // At least one part, even when the sound came out empty.
    const size_t parts = std::max<size_t>(1, (s.sound_frames + kSoundSegmentFrames - 1) / kSoundSegmentFrames);
    s.sound_segments.resize(parts);
    s.sound_done.resize(parts, 0);
    // Set after the counts and lists, because sound and webm take its presence as the sign that
    // they are ready. The source packets are dropped next, which is why a second call is refused.
    s.sound = std::move(pcm);
    s.sounds.clear();
    return {};
}

// Segments do not depend on one another: PlayStation pictures are each coded alone, so decoding
// can start at any of them, and a new VP9 encoder begins with a key frame. Packets are appended to
// the segment's list, so call this once for each segment.
Status Movie::picture(size_t segment, const Stop& stop) {
    State& s = *state_;
    if (segment >= s.segments.size()) return fail("No such movie segment");
    const size_t first = segment * kSegmentFrames;
    const size_t last = std::min(first + kSegmentFrames, s.pictures.size());
    CodecContext decoder = MORVEK_TRY(open_decoder(*s.video));
    CodecContext encoder =
        MORVEK_TRY(open_encoder("libvpx-vp9", kVp9Options, std::size(kVp9Options), [&](AVCodecContext& c) {
            c.width = kWidth;
            c.height = kHeight;
            c.pix_fmt = AV_PIX_FMT_YUV420P;
            c.sample_aspect_ratio = AVRational{1, 1};
            c.color_range = AVCOL_RANGE_MPEG;
            c.time_base = s.video_time;
            c.framerate = av_inv_q(s.video_time);
            if (webm_global_header()) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }));
    Frame in = frame(), out = frame();
    if (!in || !out) return fail("Out of memory");
    out->format = AV_PIX_FMT_YUV420P;
    out->width = kWidth;
    out->height = kHeight;
    MORVEK_TRY(check(av_frame_get_buffer(out.get(), 0), "Scaler"));
    Scaler scaler;
    std::vector<Packet>& made = s.segments[segment];
    // Stands in for a missing time stamp, counting from the segment's first picture, and shows
    // after the loop whether anything was decoded.
    int64_t number = int64_t(first);
    const auto encode = [&](AVFrame& picture) -> Status {
        // Pictures to 320 x 240 in the encoder's studio-range 4:2:0, as the
        // scale filter before it made them.
        scaler.reset(sws_getCachedContext(scaler.release(), picture.width, picture.height,
                                          AVPixelFormat(picture.format), kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                          SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler) return fail("Scaler: unsupported picture");
        // The encoder may still refer to the picture sent before, so the frame gets new storage if
        // it is shared.
        MORVEK_TRY(check(av_frame_make_writable(out.get()), "Scaler"));
        MORVEK_TRY(check(sws_scale(scaler.get(), picture.data, picture.linesize, 0, picture.height, out->data,
                                   out->linesize),
                         "Scaler"));
        const int64_t stamp = picture.best_effort_timestamp;
        // Stamps run from the start of the movie, not of the segment, so webm can join segments
        // without shifting them. A stamp of 6,000 in a base of 1/90,000 becomes picture 1 at a
        // base of 1/15.
        out->pts = stamp == AV_NOPTS_VALUE ? number : av_rescale_q(stamp, s.video_packets_time, s.video_time);
        ++number;
        MORVEK_TRY(check(avcodec_send_frame(encoder.get(), out.get()), "libvpx-vp9"));
        return drain(*encoder, made);
    };
    for (size_t i = first; i < last; ++i) {
        if (stop()) return stopped();
        MORVEK_TRY(check(avcodec_send_packet(decoder.get(), s.pictures[i].get()), "Movie picture"));
        MORVEK_TRY(decoded(*decoder, *in, encode));
    }
    MORVEK_TRY(check(avcodec_send_packet(decoder.get(), nullptr), "Movie picture"));
    MORVEK_TRY(decoded(*decoder, *in, encode));
    if (number == int64_t(first)) return fail("Movie picture: nothing decoded");
    // The VP9 encoder may hold pictures back to look ahead, so the segment's last packets come
    // only after this flush.
    MORVEK_TRY(check(avcodec_send_frame(encoder.get(), nullptr), "libvpx-vp9"));
    MORVEK_TRY(drain(*encoder, made));
    s.segment_parameters[segment] = MORVEK_TRY(parameters_of(*encoder));
    return {};
}

// Needs decode_sound first, and one call for each segment, since packets are appended. It reads
// the shared samples without changing them.
Status Movie::sound(size_t segment, const Stop& stop) {
    State& s = *state_;
    if (!s.sound || segment >= s.sound_segments.size()) return fail("No such movie segment");
    CodecContext opus = MORVEK_TRY(open_opus(*s.sound, webm_global_header()));
    const size_t first = segment * kSoundSegmentFrames;
    const size_t end = std::min(first + kSoundSegmentFrames, s.sound_frames);
    // Starts a little early so that the new encoder has settled by the first packet it keeps. The
    // min stops the subtraction at 0: with a pre-roll of 10 frames, a segment at 3,000 starts from
    // 2,990 and the first segment from 0.
    const size_t from = first - std::min(first, kSoundPreRollFrames);
    MORVEK_TRY(
        encode_frames(*opus, *s.sound, from, end, first, end == s.sound_frames, stop, s.sound_segments[segment]));
    // Reached only after the encode succeeded, so a stopped or failed segment stays unmarked.
    s.sound_done[segment] = 1;
    return {};
}

// Call this after all segments are done. Writing empties the stored packets, so it can produce the
// file once.
Result<Bytes> Movie::webm() {
    State& s = *state_;
    if (s.segments.empty() || !s.segment_parameters[0]) return fail("Movie pictures not encoded");
    for (const Parameters& p : s.segment_parameters)
        if (!p) return fail("Movie pictures not encoded");
    if (s.audio && !s.sound) return fail("Movie sound not encoded");
    for (const uint8_t done : s.sound_done)
        if (!done) return fail("Movie sound not encoded");
    // The sound's segments in order, each following on from the one before
    // without a gap or an overlap.
    std::vector<AVPacket*> sounds;
    for (auto& segment : s.sound_segments) {
        // A packet at 1,608 that lasts 960 must be followed by one at 2,568. Empty segments are
        // passed over, and the next one is compared with the last packet found.
        if (!sounds.empty() && !segment.empty() &&
            segment.front()->pts != sounds.back()->pts + sounds.back()->duration)
            return fail("Movie sound: its segments do not join");
        for (Packet& p : segment) sounds.push_back(p.get());
    }
    auto muxer = MORVEK_TRY(Muxer::create("webm"));
    // The first segment's parameters serve for the whole stream, because all segments are encoded
    // with the same settings.
    const int video = MORVEK_TRY(muxer->add(*s.segment_parameters[0], s.video_time));
    // The index -1 is never used, since a silent movie has no sound packets to write.
    const int audio = s.audio ? MORVEK_TRY(muxer->add(*s.sound_parameters, s.sound_time)) : -1;
    MORVEK_TRY(muxer->begin());
    // The segments in order, the sound interleaved by time.
    std::vector<AVPacket*> pictures;
    for (auto& segment : s.segments)
        for (Packet& p : segment) pictures.push_back(p.get());
    size_t v = 0, a = 0;
    while (v < pictures.size() || a < sounds.size()) {
        // The two stamps are in different bases, so they are compared as times. On a tie the
        // picture goes first: sound at 3,200 in 1/48,000 equals picture 1 in 1/15.
        const bool sound_first =
            a < sounds.size() &&
            (v == pictures.size() || av_compare_ts(sounds[a]->dts, s.sound_time, pictures[v]->dts, s.video_time) < 0);
        if (sound_first) MORVEK_TRY(muxer->write(audio, *sounds[a++]));
        else MORVEK_TRY(muxer->write(video, *pictures[v++]));
    }
    return muxer->end();
}

}  // namespace morvek_pc::web_export::encode
