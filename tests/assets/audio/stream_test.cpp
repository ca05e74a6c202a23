/*
 * Builds small disc images in memory from seeded random XA sectors and checks that Stream and Clip
 * pick out one channel, decode it, and refuse bad cues and codings. The expected frames come from
 * decoded(), which runs the ADPCM group decoder over payloads set aside while the sectors were
 * laid out. A Stream is opened on a disc and is then handed that disc again for each next() call,
 * while Clip::load gives a whole cue at once. The last test compares samples with those of an
 * ffmpeg process and is skipped where that tool is not installed.
 */
#include "assets/codec.h"
#include "assets/audio/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "assets/disc.h"
#include "tests/support/iso_builder.h"
#include "tests/support/process.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"
#include "tests/support/xa_track.h"

namespace morvek_assets::audio::stream {
namespace {

using adpcm::StereoFrame;
using morvek_test::IsoBuilder;
using morvek_test::RawSector;
using morvek_test::Subheader;

constexpr uint8_t kAudio = morvek_test::kXaAudio;

Bytes groups(std::mt19937& rng) { return morvek_test::xa_groups(rng); }

RawSector audio(uint8_t file, uint8_t channel, uint8_t coding, Bytes data) {
    return morvek_test::xa_audio(file, channel, coding, std::move(data));
}

// What the sectors of one stream decode to, group by group through one pair
// of predictors.
std::vector<StereoFrame> decoded(const std::vector<Bytes>& sectors, uint8_t coding) {
    // Declared outside both loops, so the state left by one sector carries into the next. A pair
    // made per sector would describe a waveform that restarts at each sector.
    std::array<adpcm::Predictor, 2> p{};
    std::vector<StereoFrame> out;
    for (const Bytes& s : sectors)
        for (size_t g = 0; g < 18; ++g) {
            // A payload is 18 groups of 128 bytes, so group 17 covers bytes 2176 to 2303. Bit 0 of
            // the coding means stereo and bit 4 eight-bit samples: 0x15 sets both, 0x01 only the
            // first.
            auto frames = adpcm::Xa::group(p, ByteSpan(s).subspan(g * 128, 128), coding & 1, coding & 0x10);
            out.insert(out.end(), frames->begin(), frames->end());
        }
    return out;
}

disc::Disc open_disc(const IsoBuilder& builder, disc::SectorFormat format = disc::SectorFormat::Mode2) {
    const morvek_test::BuiltIso iso = builder.build_iso();
    auto disc = disc::Disc::open(std::make_unique<MemoryReadAt>(morvek_test::to_layout(iso, format)), format, 0);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that has to return a disc.
    EXPECT_TRUE(disc.ok()) << disc.error();
    return std::move(disc).value();
}

// An interleaved file of 16 sectors: channel 1 (stereo) every fourth sector,
// channel 2 (mono) beside it, file number 2 on channel 1, a data sector and a
// Form 1 audio sector in between.
struct Interleaved {
    std::vector<RawSector> sectors;
    std::vector<Bytes> channel1;  // payloads of the sectors channel 1 uses, in order
    std::vector<size_t> channel1_at;
    // payloads of the four mono sectors, at indexes 1, 5, 9 and 13
    std::vector<Bytes> channel2;
};

// The seed fixes the payloads, and i % 4 fixes the kind of sector: 0, 4, 8 and 12 belong to
// channel 1, while 2, 6, 10 and 14 differ from them only in their file number.
Interleaved interleaved(uint32_t seed) {
    std::mt19937 rng(seed);
    Interleaved f;
    for (size_t i = 0; i < 16; ++i) {
        // Drawn for the Form 1 sectors too, which do not use it, so each sector takes one draw
        // whatever its kind.
        Bytes g = groups(rng);
        switch (i % 4) {
            case 0:
                f.channel1.push_back(g);
                f.channel1_at.push_back(i);
                f.sectors.push_back(audio(1, 1, 0x01, g));
                break;
            case 1:
                f.channel2.push_back(g);
                f.sectors.push_back(audio(1, 2, 0x00, g));
                break;
            case 2:
                f.sectors.push_back(audio(2, 1, 0x01, g));
                break;
            default:
                // Sector 3 has the data submode; 7, 11 and 15 claim to be audio but are Form 1.
                // Both kinds name file 1 and channel 1, so matching on file and channel alone
                // would wrongly take them in.
                f.sectors.push_back(i == 3 ? RawSector::form1(Bytes(2048, 0x5A), Subheader{1, 1, 0x08, 0x01})
                                           : RawSector::form1(Bytes(2048, 0x11), Subheader{1, 1, kAudio, 0x01}));
        }
    }
    return f;
}

TEST(XaStream, KeepsOneChannelOfFileOne) {
    const Interleaved f = interleaved(1);
    const disc::Disc disc = open_disc(IsoBuilder().add_sectors("MORVEK/XA/MUSIC.XA", f.sectors));
    // The numbers after the path are the channel, the first sector and the sector one past the
    // last, so 0 and 16 span the whole file.
    auto stream = Stream::open(disc, Track{"MORVEK/XA/MUSIC.XA", 1, 0, 16, true});
    ASSERT_TRUE(stream.ok()) << stream.error();
    const auto expected = decoded(f.channel1, 0x01);
    std::vector<StereoFrame> got;
    size_t sectors = 0;
    // next() has three outcomes: an error, the clip of one matching sector, or an empty value once
    // the cue is used up.
    for (;;) {
        auto clip = stream->next(disc);
        ASSERT_TRUE(clip.ok()) << clip.error();
        if (!*clip) break;
        EXPECT_EQ((*clip)->rate, 37800u);
        // A four-bit group holds 8 units of 28 samples, 224 in all. Stereo shares them between two
        // sides, which leaves 112 frames a group and 2016 a sector.
        EXPECT_EQ((*clip)->frames.size(), 18u * 112);
        got.insert(got.end(), (*clip)->frames.begin(), (*clip)->frames.end());
        ++sectors;
    }
    EXPECT_EQ(sectors, f.channel1.size());
    // One waveform across the sectors: the predictors are never reset.
    EXPECT_EQ(got, expected);
    // The end stays the end.
    EXPECT_FALSE(*stream->next(disc));
}

TEST(XaStream, ClipOfARangeAndOfAMonoChannel) {
    const Interleaved f = interleaved(2);
    const disc::Disc disc = open_disc(IsoBuilder().add_sectors("MORVEK/XA/MUSIC.XA", f.sectors));
    // Sectors 4 to 11 hold channel 1's second and third sectors.
    auto part = Clip::load(disc, Track{"MORVEK/XA/MUSIC.XA", 1, 4, 12, false});
    ASSERT_TRUE(part.ok()) << part.error();
    // Decoding starts with fresh predictors at the cue's first sector, so the result equals these
    // two payloads decoded alone, not a slice of the whole channel's waveform.
    EXPECT_EQ(part->frames, decoded({f.channel1[1], f.channel1[2]}, 0x01));

    // The path is in lower case with a leading slash, and still has to find the file that was
    // added in upper case without one.
    auto mono = Clip::load(disc, Track{"/morvek/xa/music.xa", 2, 0, 16, false});
    ASSERT_TRUE(mono.ok()) << mono.error();
    EXPECT_EQ(mono->rate, 37800u);
    // In mono all 224 samples of a group become frames, so four sectors give 16128.
    EXPECT_EQ(mono->frames.size(), 4u * 18 * 224);
    EXPECT_EQ(mono->frames, decoded(f.channel2, 0x00));
    // A mono sample fills both sides of its frame. ASSERT stops at the first mismatch instead of
    // reporting thousands.
    for (const StereoFrame& fr : mono->frames) ASSERT_EQ(fr[0], fr[1]);
}

TEST(XaStream, EightBitStereoAtHalfRate) {
    std::mt19937 rng(3);
    const Bytes g = groups(rng);
    // Coding 0x15 is stereo (0x01), half rate (0x04) and eight-bit (0x10). The payload is the same
    // in both sectors, but the second is decoded from the predictor state the first one left.
    const disc::Disc disc = open_disc(IsoBuilder().add_sectors("V.XA", {audio(1, 0, 0x15, g), audio(1, 0, 0x15, g)}));
    auto clip = Clip::load(disc, Track{"V.XA", 0, 0, 2, false});
    ASSERT_TRUE(clip.ok()) << clip.error();
    EXPECT_EQ(clip->rate, 18900u);
    // An eight-bit group holds 4 units of 28 samples, 112 in all, or 56 stereo frames.
    EXPECT_EQ(clip->frames.size(), 2u * 18 * 56);
    EXPECT_EQ(clip->frames, decoded({g, g}, 0x15));
}

TEST(XaStream, EmptyCueAndMissingChannel) {
    const Interleaved f = interleaved(4);
    const disc::Disc disc = open_disc(IsoBuilder().add_sectors("MORVEK/XA/MUSIC.XA", f.sectors));
    // Equal start and end make a valid empty cue. It succeeds with a rate of 37800, and channel
    // 40, which no sector uses, is not reported as missing.
    auto empty = Clip::load(disc, Track{"MORVEK/XA/MUSIC.XA", 40, 3, 3, false});
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_EQ(empty->rate, 37800u);
    EXPECT_TRUE(empty->frames.empty());

    // Unlike the empty cue, a cue that spans sectors but finds none of its channel is an error.
    EXPECT_EQ(Clip::load(disc, Track{"MORVEK/XA/MUSIC.XA", 5, 0, 16, false}).error(),
              "No XA audio in MORVEK/XA/MUSIC.XA channel 5");
    // Sectors 2, 6, ... carry channel 1 with file number 2: skipped.
    EXPECT_EQ(Clip::load(disc, Track{"MORVEK/XA/MUSIC.XA", 1, 2, 3, false}).error(),
              "No XA audio in MORVEK/XA/MUSIC.XA channel 1");
}

TEST(XaStream, CodingChecks) {
    std::mt19937 rng(5);
    const Bytes g = groups(rng);
    // Each coding becomes one sector of the same channel. The unsupported ones set a bit other
    // than 0x01, 0x04 and 0x10. In the pair 0x01, 0x08 the second is both different and
    // unsupported, and the unsupported message wins. The last two cases change from stereo to mono
    // and from full to half rate.
    struct Case {
        std::vector<uint8_t> codings;
        std::string message;
    } cases[] = {
        {{0x40}, "Unsupported XA coding 0x40"},
        {{0x02}, "Unsupported XA coding 0x02"},
        {{0x01, 0x08}, "Unsupported XA coding 0x08"},
        {{0x20}, "Unsupported XA coding 0x20"},
        {{0x80}, "Unsupported XA coding 0x80"},
        {{0x01, 0x00}, "XA coding changes within a cue"},
        {{0x00, 0x04}, "XA coding changes within a cue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<RawSector> sectors;
        for (uint8_t coding : c.codings) sectors.push_back(audio(1, 0, coding, g));
        const disc::Disc disc = open_disc(IsoBuilder().add_sectors("A.XA", sectors));
        EXPECT_EQ(Clip::load(disc, Track{"A.XA", 0, 0, uint32_t(sectors.size()), false}).error(), c.message);
    }
}

TEST(XaStream, OpenFailures) {
    const Interleaved f = interleaved(6);
    IsoBuilder builder;
    builder.add_sectors("MORVEK/XA/MUSIC.XA", f.sectors).directory("MORVEK/XA/EMPTY");
    const disc::Disc disc = open_disc(builder);
    // The file has 16 sectors, so an end of 17 is one too many, and a start of 5 with an end of 4
    // runs backwards. A directory gets the same message even for an empty cue.
    struct Case {
        Track track;
        std::string message;
    } cases[] = {
        {{"MORVEK/XA/NONE.XA", 1, 0, 1, false}, "Missing disc file MORVEK/XA/NONE.XA"},
        {{"MORVEK/XA/MUSIC.XA", 1, 0, 17, false}, "XA cue outside MORVEK/XA/MUSIC.XA"},
        {{"MORVEK/XA/MUSIC.XA", 1, 5, 4, false}, "XA cue outside MORVEK/XA/MUSIC.XA"},
        {{"MORVEK/XA/EMPTY", 1, 0, 0, false}, "XA cue outside MORVEK/XA/EMPTY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Stream::open(disc, c.track).error(), c.message);
    }
    // A start equal to the sector count is the last one allowed, as an empty cue at the very end.
    EXPECT_TRUE(Stream::open(disc, Track{"MORVEK/XA/MUSIC.XA", 1, 16, 16, false}).ok());

    // Streams need whole raw sectors.
    const disc::Disc iso = open_disc(IsoBuilder().add("A.XA", Bytes(4096, 0)), disc::SectorFormat::Iso);
    // Opening succeeds, since 4096 bytes make two 2048-byte sectors and the cue fits them; the
    // refusal comes from next().
    auto stream = Stream::open(iso, Track{"A.XA", 0, 0, 2, false});
    ASSERT_TRUE(stream.ok());
    EXPECT_EQ(stream->next(iso).error(), "XA audio requires a raw Mode 2 BIN/CUE image");
}

TEST(XaStream, TheOtherRawLayout) {
    const Interleaved f = interleaved(7);
    const disc::Disc disc =
        open_disc(IsoBuilder().add_sectors("MORVEK/XA/MUSIC.XA", f.sectors), disc::SectorFormat::Mode2_2336);
    // Sectors of 2336 bytes lack the 16 bytes of sync and header, so the subheader sits elsewhere,
    // yet the frames must be the same.
    auto clip = Clip::load(disc, Track{"MORVEK/XA/MUSIC.XA", 1, 0, 16, true});
    ASSERT_TRUE(clip.ok()) << clip.error();
    EXPECT_EQ(clip->frames, decoded(f.channel1, 0x01));
}

TEST(XaStream, ClipCodec) {
    // Both ends of the 16-bit range and a small negative value, so a lost sign or a narrowed
    // sample would show.
    const Clip clip{18900, {{1, -2}, {32767, -32768}}};
    auto back = codec::decode<Clip>(codec::encode(clip));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, clip);
}

// ---------------------------------------------------------------------------
// Cross-check against ffmpeg's PlayStation STR demuxer and XA decoder on the
// same raw Mode 2 image.

std::optional<std::vector<int16_t>> ffmpeg_audio(const std::filesystem::path& image) {
    // Takes the first audio stream only and writes it to standard output as bare little-endian
    // 16-bit samples.
    auto r = morvek_test::run(
        {"ffmpeg", "-v", "error", "-f", "psxstr", "-i", image.string(), "-map", "0:a:0", "-f", "s16le", "-"});
    // Failure is judged by missing output. The test is marked as failed here, and the empty result
    // lets the caller stop.
    if (r.out.empty()) {
        ADD_FAILURE() << "ffmpeg gave no audio: " << r.err;
        return std::nullopt;
    }
    std::vector<int16_t> out(r.out.size() / 2);
    // The bytes are copied as they stand, so the comparison relies on a little-endian host.
    std::memcpy(out.data(), r.out.data(), out.size() * 2);
    return out;
}

TEST(XaStreamFfmpeg, OneChannelMatchesExactly) {
    if (!morvek_test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    // Stereo, mono and half-rate stereo, each with payloads from a seed of its own.
    for (uint8_t coding : {uint8_t(0x01), uint8_t(0x00), uint8_t(0x05)}) {
        SCOPED_TRACE(int(coding));
        std::mt19937 rng(coding + 10);
        // The tested channel comes first, so that it is ffmpeg's first audio
        // stream; the other file number sits on a channel of its own.
        std::vector<RawSector> sectors;
        std::vector<Bytes> used;
        for (size_t i = 0; i < 24; ++i) {
            Bytes g = groups(rng);
            switch (i % 3) {
                case 0:
                    used.push_back(g);
                    sectors.push_back(audio(1, 4, coding, g));
                    break;
                case 1:
                    sectors.push_back(audio(1, 7, 0x00, g));
                    break;
                default:
                    sectors.push_back(audio(2, 9, 0x01, g));
            }
        }
        const morvek_test::BuiltIso iso = IsoBuilder().add_sectors("MORVEK/XA/MUSIC.XA", sectors).build_iso();
        morvek_test::TempDir dir;
        const auto written = morvek_test::write_disc(dir, iso, disc::SectorFormat::Mode2);
        // Built from the same sectors as the image written for ffmpeg, but read from memory.
        const disc::Disc disc = open_disc(IsoBuilder().add_sectors("MORVEK/XA/MUSIC.XA", sectors));
        auto ours = Clip::load(disc, Track{"MORVEK/XA/MUSIC.XA", 4, 0, 24, true});
        ASSERT_TRUE(ours.ok()) << ours.error();
        auto theirs = ffmpeg_audio(written.image);
        ASSERT_TRUE(theirs);
        std::vector<int16_t> flat;
        for (const StereoFrame& f : ours->frames) {
            flat.push_back(f[0]);
            // ffmpeg gives one sample per mono frame where our frames hold it twice, so the right
            // side is added for stereo codings only.
            if (coding & 1) flat.push_back(f[1]);
        }
        EXPECT_EQ(flat, *theirs);
    }
}

}  // namespace
}  // namespace morvek_assets::audio::stream
