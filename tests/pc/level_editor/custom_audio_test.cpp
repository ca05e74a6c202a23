// Imported sound files decoded to stereo 16-bit clips: real WAV, FLAC, Ogg
// Vorbis and MP3 files made by sox and ffmpeg, compared with those tools'
// own decoded samples, and a scripted decoder facility for the rules that no
// real file shows (a rate change, an oversized buffer, an unknown layout).
#include "pc/level_editor/custom/audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/sox_checks.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::level_editor::custom::audio {
namespace {

using morvek_assets::Bytes;
using morvek_test::run;
using morvek_test::TempDir;

// A path that can't be opened gives an empty buffer, not a failure here; the test then sees it as
// whatever decode says about empty input. Binary mode keeps bytes that look like line ends
// unchanged.
SharedBytes file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<const Bytes>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A success turns into the text "decoded", so a test that expects a refusal fails with a readable
// mismatch when the clip is accepted.
std::string message_of(const morvek_assets::Result<Clip>& clip) { return clip.ok() ? "decoded" : clip.error(); }

// Interleaved signed 16-bit samples as a tool decodes them to raw.
std::vector<int16_t> raw_samples(const std::string& out) {
    // The division drops an odd trailing byte. The copy takes the host's byte order as it is,
    // which matches the little-endian output asked of both tools.
    std::vector<int16_t> samples(out.size() / 2);
    std::memcpy(samples.data(), out.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> sox_decoded(const std::filesystem::path& path) {
    // -D turns dithering off; with it on, the reduction of deeper files to 16 bits would add noise
    // and the reference would differ from run to run.
    const auto r = run({"sox", "-D", path.string(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    return raw_samples(r.out);
}

// The rate and channels lead the arguments; they are the null input's, so
// that a length in samples counts output samples and nothing is resampled.
void sox(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"sox", "-D"};
    size_t at = 0;
    // The loop stops at the first argument that is neither -r nor -c. For {-r 22050 -c 1 -b 16
    // x.wav synth ...} it takes four, giving "sox -D -r 22050 -c 1 -n -b 16 x.wav synth ...", so
    // -b applies to the output file.
    for (; at + 1 < args.size() && (args[at] == "-r" || args[at] == "-c"); at += 2)
        argv.insert(argv.end(), {args[at], args[at + 1]});
    argv.push_back("-n");
    argv.insert(argv.end(), args.begin() + long(at), args.end());
    const auto r = run(argv);
    // ASSERT_EQ needs a function returning void and leaves only this helper; the calling test goes
    // on, with the failure recorded.
    ASSERT_EQ(r.status, 0) << r.err;
}

void ffmpeg(const std::vector<std::string>& args) {
    // -nostdin keeps ffmpeg from reading the test's own input, -y overwrites without asking, and
    // the log level leaves only errors in the text shown on failure.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = run(argv);
    ASSERT_EQ(r.status, 0) << r.err;
}

// The largest difference between the clip and the tool's samples, over the
// whole clip, both sides; the lengths must agree.
int worst_difference(const Clip& clip, const std::vector<int16_t>& reference, size_t channels) {
    EXPECT_EQ(clip.frames.size() * channels, reference.size());
    int worst = 0;
    // A length mismatch is recorded above but doesn't stop the comparison, so the bound also keeps
    // the index inside a shorter reference.
    for (size_t i = 0; i < clip.frames.size() && (i + 1) * channels <= reference.size(); ++i) {
        // With one channel both indexes are i, so the two sides are held against the same sample;
        // with two they are 2i and 2i + 1.
        const int16_t left = reference[i * channels], right = reference[i * channels + channels - 1];
        worst = std::max({worst, std::abs(clip.frames[i][0] - left), std::abs(clip.frames[i][1] - right)});
    }
    return worst;
}

// This returns a bool and leaves the skip to each test, because GTEST_SKIP returns only from the
// function it stands in.
bool have_tools() { return morvek_test::have_tool("sox") && morvek_test::have_tool("ffmpeg"); }

TEST(CustomAudio, MonoWavCopiesEachSampleToBothSides) {
    if (!have_tools()) GTEST_SKIP() << "sox or ffmpeg is not installed";
    TempDir dir;
    sox({"-r", "22050", "-c", "1", "-b", "16", (dir / "mono.wav").string(), "synth", "1000s", "sine", "440", "vol",
         "0.7"});
    const Clip clip = decode(file_bytes(dir / "mono.wav")).value();
    EXPECT_EQ(clip.rate, 22050u);
    ASSERT_EQ(clip.frames.size(), 1000u);
    const std::vector<int16_t> reference = sox_decoded(dir / "mono.wav");
    EXPECT_EQ(worst_difference(clip, reference, 1), 0);
    // Rules out a match of silence with silence: frame 10 of a 440 Hz sine at 22,050 Hz and volume
    // 0.7 is near 21,800.
    EXPECT_GT(std::abs(clip.frames[10][0]), 1000);
    for (const auto& frame : clip.frames) ASSERT_EQ(frame[0], frame[1]);
}

TEST(CustomAudio, RealFilesDecodeToTheToolsSamples) {
    if (!have_tools()) GTEST_SKIP() << "sox or ffmpeg is not installed";
    TempDir dir;
    // Left and right differ, so a swapped or mixed pair shows.
    const std::vector<std::string> tones = {"synth", "0.5", "sine", "440", "sine", "1250", "vol", "0.6"};
    struct Case {
        const char* name;
        uint32_t rate;
        const char* bits;  // of the file's samples; none for Vorbis
        int tolerance;     // 16-bit samples come back exactly; deeper ones and lossy codecs round
    };
    // 8,000 and 96,000 Hz are the ends of the accepted range; the refusal test below takes the
    // rates one step outside them.
    const Case cases[] = {{"stereo.wav", 44100, "16", 0}, {"stereo.flac", 48000, "16", 0}, {"stereo.ogg", 32000, "", 1},
                          {"low.wav", 8000, "16", 0},     {"high.flac", 96000, "16", 0},   {"deep.flac", 44100, "24", 1},
                          {"float.wav", 22050, "32", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-r", std::to_string(c.rate), "-c", "2"};
        // Format options must come before the output name and effects after it, so the order in
        // which these arguments are appended matters.
        if (std::string_view(c.name) == "float.wav") args.insert(args.end(), {"-e", "floating-point"});
        if (*c.bits) args.insert(args.end(), {"-b", c.bits});
        args.push_back((dir / c.name).string());
        args.insert(args.end(), tones.begin(), tones.end());
        sox(args);
        const auto clip = decode(file_bytes(dir / c.name));
        // A failure here ends the whole test, not just this case, and guards the dereferences of
        // clip below.
        ASSERT_TRUE(clip.ok()) << clip.error();
        EXPECT_EQ(clip->rate, c.rate);
        EXPECT_LE(worst_difference(*clip, sox_decoded(dir / c.name), 2), c.tolerance);
        // Shows that the two tones really reached separate sides; without it, a file with equal
        // channels would match its reference and prove nothing about their order.
        EXPECT_NE(clip->frames[100][0], clip->frames[100][1]);
    }
    // MP3, from ffmpeg, against ffmpeg's own decoding.
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.5", "-ac", "2", "-b:a", "192k",
            (dir / "tone.mp3").string()});
    // The sine source is mono and is spread over two channels, so this case has no check that left
    // and right differ.
    const auto mp3 = decode(file_bytes(dir / "tone.mp3"));
    ASSERT_TRUE(mp3.ok()) << mp3.error();
    EXPECT_EQ(mp3->rate, 44100u);
    const auto decoded = run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", (dir / "tone.mp3").string(), "-f",
                              "s16le", "-"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    // The length check inside worst_difference counts here too: the clip must treat the silence
    // that an MP3 encoder adds at the ends just as ffmpeg does.
    EXPECT_LE(worst_difference(*mp3, raw_samples(decoded.out), 2), 2);
}

TEST(CustomAudio, RatesAndChannelsOutsideTheRangeAreRefused) {
    if (!have_tools()) GTEST_SKIP() << "sox or ffmpeg is not installed";
    TempDir dir;
    for (const char* rate : {"7999", "96001"}) {
        const auto path = dir / (std::string(rate) + ".wav");
        sox({"-r", rate, "-c", "1", "-b", "16", path.string(), "synth", "100s", "sine", "300"});
        EXPECT_EQ(message_of(decode(file_bytes(path))), "Use mono or stereo audio at 8–96 kHz") << rate;
    }
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=0.1", "-af",
            "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", (dir / "surround.flac").string()});
    // The rate, 48 kHz, is within range, so the six channels alone cause the refusal.
    EXPECT_EQ(message_of(decode(file_bytes(dir / "surround.flac"))), "Use mono or stereo audio at 8–96 kHz");
}

TEST(CustomAudio, FilesThatAreNotSoundOrHoldNoSamples) {
    TempDir dir;
    const std::string prefix = "Open audio (WAV, Ogg/Vorbis, MP3 or FLAC): ";
    const std::string text = "These are the notes for the second level.\n";
    const std::string refused = message_of(decode(std::make_shared<const Bytes>(text.begin(), text.end())));
    EXPECT_TRUE(refused.starts_with(prefix)) << refused;
    // Some reason must follow the prefix; the test leaves its wording open.
    EXPECT_GT(refused.size(), prefix.size()) << refused;
    const std::string empty = message_of(decode(std::make_shared<const Bytes>()));
    EXPECT_TRUE(empty.starts_with(prefix)) << empty;
    // A whole WAV header and no frames.
    ASSERT_TRUE(morvek_test::write_wav(dir / "silent.wav", 44100, 2, {}));
    EXPECT_EQ(message_of(decode(file_bytes(dir / "silent.wav"))), "Audio contains no samples");
    // Damaged: a WAV cut inside its header.
    ASSERT_TRUE(morvek_test::write_wav(dir / "cut.wav", 44100, 2, std::vector<float>(64, 0.25f)));
    SharedBytes whole = file_bytes(dir / "cut.wav");
    // The smallest WAV header takes 44 bytes, so 30 leave it incomplete and no sample data
    // follows.
    const auto cut = std::make_shared<const Bytes>(whole->begin(), whole->begin() + 30);
    EXPECT_TRUE(message_of(decode(cut)).starts_with(prefix)) << message_of(decode(cut));
}

// A facility that hands out the buffers it is given.
struct Scripted {
    // The default differs from the facility's track 5, so a script that should reach the decoder
    // must set it.
    uint32_t track = 0;
    uint32_t rate = 44100;
    std::optional<uint32_t> channels = 2;
    // Kept apart from samples, so a buffer can claim more frames than it holds data for.
    uint64_t frames = 0;
    std::vector<int16_t> samples;
    std::string decode_error;
    // Empty means no error, as for decode_error. A read error strikes before the packet is handed
    // out, a decode error only once the packet is given to the decoder.
    std::string read_error;
};

Scripted buffer(uint32_t track, uint32_t rate, std::optional<uint32_t> channels, uint64_t frames,
                std::vector<int16_t> samples = {}) {
    Scripted s;
    s.track = track;
    s.rate = rate;
    s.channels = channels;
    s.frames = frames;
    s.samples = std::move(samples);
    return s;
}

class ScriptedFacility final : public Facility {
public:
    std::optional<Track> track = Track{5, true};
    std::string decoder_error;
    std::deque<Scripted> packets;

    // The bytes are ignored. Each probe starts a new container on its own copy of the packets, so
    // one facility can be decoded repeatedly; the container refers back to the facility, which
    // must outlive it.
    morvek_assets::Result<std::unique_ptr<Container>> probe(const SharedBytes&) const override {
        return std::unique_ptr<Container>(std::make_unique<ScriptedContainer>(*this));
    }

private:
    class ScriptedDecoder final : public Decoder {
    public:
        // Takes a reference to the container's pointer, not its value: the decoder may be made
        // before the first packet is read and still sees each later one. It must not outlive the
        // container.
        explicit ScriptedDecoder(const Scripted*& current) : current_(current) {}
        morvek_assets::Result<Buffer> decode(const Packet&) override {
            if (!current_->decode_error.empty()) return morvek_assets::fail(current_->decode_error);
            return Buffer{current_->rate, current_->channels, current_->frames, current_->samples};
        }

    private:
        const Scripted*& current_;
    };
    class ScriptedContainer final : public Container {
    public:
        explicit ScriptedContainer(const ScriptedFacility& f) : f_(f), left_(f.packets) {}
        std::optional<Track> default_track() override { return f_.track; }
        morvek_assets::Result<std::unique_ptr<Decoder>> decoder(const Track&) override {
            if (!f_.decoder_error.empty()) return morvek_assets::fail(f_.decoder_error);
            return std::unique_ptr<Decoder>(std::make_unique<ScriptedDecoder>(current_));
        }
        morvek_assets::Result<std::optional<Packet>> next_packet() override {
            // An empty optional inside a success marks the end of the packets, as distinct from a
            // read error.
            if (left_.empty()) return std::optional<Packet>();
            // Copied before the pop, because current_ needs an entry that stays alive until the
            // next call replaces it.
            held_ = left_.front();
            left_.pop_front();
            if (!held_.read_error.empty()) return morvek_assets::fail(held_.read_error);
            current_ = &held_;
            return std::optional<Packet>(Packet{held_.track});
        }

    private:
        const ScriptedFacility& f_;
        std::deque<Scripted> left_;
        Scripted held_;
        // Null until a packet has been read, so decoding before next_packet would dereference
        // null.
        const Scripted* current_ = nullptr;
    };
};

TEST(CustomAudio, ScriptedFacilityRules) {
    const auto bytes = std::make_shared<const Bytes>(Bytes{1});
    const Scripted stereo = buffer(5, 44100, 2, 2, {1, -1, 2, -2});
    struct Case {
        const char* what;
        std::function<void(ScriptedFacility&)> script;
        std::string expected;
    };
    // Expected texts are whole messages: read and decode errors gain a prefix, the decoder's
    // creation error passes unchanged. 2,097,153 is one over the full buffer accepted in the last
    // test. The overflowing count is 2^63 frames; times two channels it wraps to 0 in 64 bits, so
    // a limit tested on the plain product would let it through.
    const Case cases[] = {
        {"no track", [](ScriptedFacility& f) { f.track.reset(); }, "No audio track"},
        {"no codec", [](ScriptedFacility& f) { f.track->audio_codec = false; }, "No audio codec"},
        {"no decoder", [](ScriptedFacility& f) { f.decoder_error = "Unsupported codec opus"; }, "Unsupported codec opus"},
        {"read error", [&](ScriptedFacility& f) { f.packets = {stereo, Scripted{.read_error = "short read"}}; },
         "Read audio: short read"},
        {"decode error", [&](ScriptedFacility& f) { f.packets = {Scripted{.track = 5, .decode_error = "bad frame"}}; },
         "Decode audio: bad frame"},
        {"rate change", [&](ScriptedFacility& f) { f.packets = {stereo, buffer(5, 48000, 2, 2, {1, 2, 3, 4})}; },
         "Audio sample rate changes within the file"},
        {"unknown layout", [&](ScriptedFacility& f) { f.packets = {buffer(5, 44100, std::nullopt, 2, {})}; },
         "Use mono or stereo audio at 8–96 kHz"},
        {"2,097,153 samples in one buffer", [&](ScriptedFacility& f) { f.packets = {buffer(5, 44100, 1, 2097153, {})}; },
         "Decoded audio exceeds 64 MiB; shorten or resample the track"},
        {"a frame count that overflows", [&](ScriptedFacility& f) { f.packets = {buffer(5, 44100, 2, ~uint64_t{0} / 2 + 1)}; },
         "Decoded audio exceeds 64 MiB; shorten or resample the track"},
        {"only another track", [&](ScriptedFacility& f) { f.packets = {buffer(6, 44100, 2, 2, {1, 1, 1, 1})}; },
         "Audio contains no samples"},
    };
    for (const Case& c : cases) {
        // A new facility for each case keeps one script's changes out of the next.
        ScriptedFacility f;
        c.script(f);
        EXPECT_EQ(message_of(decode(bytes, f)), c.expected) << c.what;
    }
    // Packets of another track are skipped; samples that a buffer lacks read
    // as silence.
    ScriptedFacility f;
    // The middle packet has another rate and channel count, so it would show as a rate change if
    // it weren't skipped first. The last claims two frames, or four samples, but holds two, hence
    // the closing {0, 0}.
    f.packets = {stereo, buffer(9, 8000, 1, 1, {7}), buffer(5, 44100, 2, 2, {3, -3})};
    const Clip clip = decode(bytes, f).value();
    EXPECT_EQ(clip.rate, 44100u);
    EXPECT_EQ(clip.frames, (std::vector<std::array<int16_t, 2>>{{1, -1}, {2, -2}, {3, -3}, {0, 0}}));
}

TEST(CustomAudio, SixtyFourMebibytesOfFramesAndNotOneMore) {
    const auto bytes = std::make_shared<const Bytes>(Bytes{1});
    ScriptedFacility f;
    // Eight full buffers of 2,097,152 mono frames are 16,777,216 frames.
    for (int i = 0; i < 8; ++i) f.packets.push_back(buffer(5, 8000, 1, 2097152, {}));
    const auto full = decode(bytes, f);
    ASSERT_TRUE(full.ok()) << full.error();
    // A frame is two 16-bit sides, 4 bytes, even from mono input: 16,777,216 × 4 is 67,108,864
    // bytes, exactly 64 MiB.
    EXPECT_EQ(full->frames.size(), kMaxFrames);
    // One more frame crosses the total while its own buffer is tiny, so the running sum must be
    // what refuses it.
    f.packets.push_back(buffer(5, 8000, 1, 1, {}));
    EXPECT_EQ(message_of(decode(bytes, f)), "Decoded audio exceeds 64 MiB; shorten or resample the track");
}

}  // namespace
}  // namespace morvek_pc::level_editor::custom::audio
