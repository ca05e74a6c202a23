/*
 * Builds small disc images in memory, whose movie file mixes video chunks with sound sectors, and
 * checks the pictures, the end and the errors that Stream gives back. Seeded random pictures are
 * encoded, cut into chunks, wrapped as raw sectors by add_picture and put into an image by
 * open_disc. A stream is then read by repeated calls of next with the disc it was opened on. One
 * group of tests compares with a direct decode and with fixed error texts; the other hands the
 * same raw sectors to ffmpeg and bounds the difference per colour channel.
 */
#include "assets/movie/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "assets/disc.h"
#include "assets/movie/picture.h"
#include "tests/support/files.h"
#include "tests/support/iso_builder.h"
#include "tests/support/mdec_encoder.h"
#include "tests/support/process.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"

namespace morvek_assets::movie {
namespace {

namespace mdec = morvek_test::mdec;
using morvek_test::IsoBuilder;
using morvek_test::RawSector;
using morvek_test::Subheader;

// The data and real-time bits mark the sector as part of the movie. Form 1 holds 2,048 user bytes,
// the size of one chunk with its header.
RawSector video(Bytes user) {
    return RawSector::form1(std::move(user),
                            Subheader{1, 1, uint8_t(morvek_test::kSubmodeData | morvek_test::kSubmodeRealTime), 0});
}

// The fill byte is the whole content: the tests check only that sound sectors between chunks do
// not disturb the pictures.
RawSector sound(uint8_t fill) {
    return RawSector::form2(Bytes(2304, fill),
                            Subheader{1, 1, uint8_t(morvek_test::kSubmodeAudio | morvek_test::kSubmodeRealTime), 1});
}

// A video sector with a hand-set chunk header.
Bytes chunk(uint16_t number, uint16_t count, uint32_t picture, uint32_t size, uint16_t width = 16,
            uint16_t height = 16) {
    // Starts from a sector the encoder helper made, so the header fields not overwritten below
    // stay valid and a case fails only for the values it sets.
    Bytes s = mdec::video_sectors(Bytes(8, 0), picture, width, height)[0];
    // Stores the low byte first: a count of 513 (0x0201) becomes 01 02.
    auto put16 = [&](size_t at, uint32_t v) {
        s[at] = uint8_t(v);
        s[at + 1] = uint8_t(v >> 8);
    };
    // The size is that of the whole picture, not of this chunk, and takes two halves, low half
    // first: 5000 (0x1388) is stored as 88 13 00 00.
    put16(4, number);
    put16(6, count);
    put16(12, size & 0xFFFF);
    put16(14, size >> 16);
    return s;
}

disc::Disc open_disc(const std::vector<RawSector>& sectors,
                     disc::SectorFormat format = disc::SectorFormat::Mode2) {
    const morvek_test::BuiltIso iso = IsoBuilder().add_sectors("MOVIE/OPEN.STR", sectors).build_iso();
    // The same built image can be laid out as raw Mode 2 sectors or as a plain ISO, and the disc
    // must be opened with the format used for the layout.
    auto disc = disc::Disc::open(std::make_unique<MemoryReadAt>(morvek_test::to_layout(iso, format)), format, 0);
    EXPECT_TRUE(disc.ok()) << disc.error();
    return std::move(disc).value();
}

// Which planes of a test picture carry detail: all, luminance only (grey) or
// chrominance only (flat luminance blocks of whole grey levels). Chrominance
// detail uses scale 8 and positive levels, whose dequantised values are the
// same with and without the console's rounding term.
enum class Detail { Full, Grey, Chroma };

// The result depends on the arguments alone. The generator's raw output is reduced with %, not
// with a standard distribution, whose results differ between libraries, so a seed gives the same
// picture everywhere. An added or removed draw changes all that follows it.
mdec::Picture picture(uint16_t version, uint32_t width, uint32_t height, uint32_t seed,
                      Detail detail = Detail::Full) {
    std::mt19937 rng(seed);
    mdec::Picture p{version, uint16_t(detail == Detail::Chroma ? 8 : 6), {}};
    // One running DC per plane. Blocks 0 and 1 are chrominance and have their own; the four
    // luminance blocks share the third.
    int32_t pred[3] = {0, 0, 0};
    // Sizes round up to whole macroblocks: 40x24 needs 3 x 2 = 6, and 320x240 needs 20 x 15 = 300.
    const size_t count = size_t((width + 15) / 16) * ((height + 15) / 16);
    for (size_t m = 0; m < count; ++m) {
        mdec::Macroblock mb;
        for (int b = 0; b < 6; ++b) {
            const int kind = b < 2 ? b : 2;
            // The cast comes before the subtraction, which would otherwise wrap as unsigned; the
            // range is -80 to 79.
            int32_t dc = int32_t(rng() % 160) - 80;
            if (version == 3) {
                // Version 3 values move from the previous one of the same plane by a multiple of
                // 4, from -40 to 40. The limits are multiples of 4 too, so the value stays one
                // after clamping: 236 + 20 gives 240.
                dc = pred[kind] + 4 * (int32_t(rng() % 21) - 10);
                dc = std::max(-240, std::min(240, dc));
                // Kept after the clamp, so the next step starts from the limited value.
                pred[kind] = dc;
            }
            mb[b].dc = dc;
            // A chrominance block with a DC of 0 and no other coefficients is neutral, which
            // leaves the picture grey.
            if (detail == Detail::Grey && b < 2) {
                mb[b].dc = 0;
                continue;
            }
            // Luminance blocks get a DC and nothing else. The mask rounds down, so 7 becomes 4 and
            // -5 becomes -8; version 3 values are multiples of 4 already.
            if (detail == Detail::Chroma && b >= 2) {
                // A multiple of 4 makes every pixel of the block a whole value.
                mb[b].dc = dc & ~3;
                if (version == 3) pred[kind] = mb[b].dc;
                continue;
            }
            // An entry stands for run zeros and then one level, so it takes run + 1 places: runs
            // 4, 0 and 2 end at place 9. Six entries with runs up to 4 reach at most place 30 of
            // the 63 after the DC.
            uint32_t pos = 0;
            for (int i = 0; i < 6; ++i) {
                const uint32_t run = rng() % 5;
                if (pos + run + 1 > 40) break;
                pos += run + 1;
                int32_t level = int32_t(rng() % 5) - 2;
                // A level of 0 would be one more zero of a run and not a coefficient, so it is
                // replaced.
                if (level == 0) level = 1;
                if (detail == Detail::Chroma) level = std::abs(level);
                mb[b].ac.push_back({run, level, rng() % 7 == 0});
            }
        }
        p.macroblocks.push_back(mb);
    }
    return p;
}

// With sound, a sound sector follows every chunk, also between the chunks of one picture, so the
// reader has to collect a picture across gaps.
void add_picture(std::vector<RawSector>& out, const Bytes& bitstream, uint32_t number, uint16_t w, uint16_t h,
                 bool with_sound) {
    for (Bytes& s : mdec::video_sectors(bitstream, number, w, h)) {
        out.push_back(video(std::move(s)));
        if (with_sound) out.push_back(sound(uint8_t(number)));
    }
}

TEST(StrStream, PicturesAmongSoundSectors) {
    const Bytes first = mdec::encode(picture(2, 320, 240, 1));
    const Bytes second = mdec::encode(picture(3, 40, 24, 2));
    // More than two payloads means at least three chunks; without this the sound sectors might
    // never fall inside a picture.
    ASSERT_GT(first.size(), 2 * mdec::kChunkPayload);
    std::vector<RawSector> sectors = {sound(0)};
    add_picture(sectors, first, 7, 320, 240, true);
    // A form 1 sector that holds no chunk, placed between the pictures, must be passed over like
    // sound.
    sectors.push_back(RawSector::form1(Bytes(2048, 0x33)));
    add_picture(sectors, second, 8, 40, 24, false);
    const disc::Disc disc = open_disc(sectors);

    // The path is found despite its lower case and leading slash.
    auto stream = Stream::open(disc, "/movie/open.str");
    ASSERT_TRUE(stream.ok()) << stream.error();
    for (const auto& [bitstream, number, w, h] :
         {std::tuple{first, 7u, 320u, 240u}, std::tuple{second, 8u, 40u, 24u}}) {
        auto frame = stream->next(disc);
        ASSERT_TRUE(frame.ok()) << frame.error();
        ASSERT_TRUE(*frame);
        // The three stars unwrap the result, the optional that is empty at the end of the movie,
        // and the pointer to the frame.
        const Frame& f = ***frame;
        EXPECT_EQ(f.number, number);
        EXPECT_EQ(f.width, w);
        EXPECT_EQ(f.height, h);
        // Decoding the uncut bitstream gives the reference, so a lost, doubled or misplaced chunk
        // shows as different pixels.
        EXPECT_EQ(f.pixels, *decode(bitstream, w, h));
    }
    // The end is a success with an empty optional, which callers can tell from a failure.
    auto end = stream->next(disc);
    ASSERT_TRUE(end.ok());
    EXPECT_FALSE(*end);
}

TEST(StrStream, StructuralFailures) {
    const Bytes one = mdec::encode(picture(2, 16, 16, 3));
    Bytes good = mdec::video_sectors(one, 1, 16, 16)[0];
    // One chunk carries 2,016 bytes, so 2,017 is the first size that cannot fit in it. 5,000 bytes
    // take three chunks and 3,000 take two, so in those rows the length is valid and the sequence
    // of chunks is what fails.
    struct Case {
        const char* what;
        std::vector<Bytes> chunks;
        std::string message;
    } cases[] = {
        {"chunk count 0", {chunk(0, 0, 1, 100)}, "Invalid STR frame length"},
        {"chunk count 513", {chunk(0, 513, 1, 100)}, "Invalid STR frame length"},
        {"2,017 bytes in one chunk", {chunk(0, 1, 1, 2017)}, "Invalid STR frame length"},
        {"7 bytes", {chunk(0, 1, 1, 7)}, "Invalid STR frame length"},
        {"chunk 1 first", {chunk(1, 2, 1, 100)}, "STR chunks out of order"},
        {"a new chunk 0 after two of three",
         {chunk(0, 3, 1, 5000), chunk(1, 3, 1, 5000), chunk(0, 3, 2, 5000)},
         "Incomplete STR frame"},
        {"another picture number", {chunk(0, 2, 1, 3000), chunk(1, 2, 9, 3000)}, "STR chunks out of order"},
        {"another chunk count", {chunk(0, 2, 1, 3000), chunk(1, 3, 1, 3000)}, "STR chunks out of order"},
        {"a repeated chunk", {chunk(0, 3, 1, 5000), chunk(0 + 1, 3, 1, 5000), chunk(1, 3, 1, 5000)},
         "STR chunks out of order"},
        {"the file ends inside a picture", {chunk(0, 2, 1, 3000)}, "Truncated STR movie"},
        {"a picture too wide", {chunk(0, 1, 1, 100, 641, 16)}, "Invalid movie dimensions or bitstream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RawSector> sectors;
        for (const Bytes& b : c.chunks) {
            sectors.push_back(video(b));
            sectors.push_back(sound(1));
        }
        const disc::Disc disc = open_disc(sectors);
        auto stream = Stream::open(disc, "MOVIE/OPEN.STR");
        // Opening succeeds even for these files; the fault is reported by the first call of next.
        ASSERT_TRUE(stream.ok());
        auto frame = stream->next(disc);
        ASSERT_FALSE(frame.ok());
        EXPECT_EQ(frame.error(), c.message);
    }

    // Sound alone, or nothing after a whole picture, is the end.
    const disc::Disc quiet = open_disc({sound(1), sound(2)});
    EXPECT_FALSE(*Stream::open(quiet, "MOVIE/OPEN.STR")->next(quiet));
    const disc::Disc single = open_disc({video(good), sound(2)});
    auto stream = Stream::open(single, "MOVIE/OPEN.STR");
    EXPECT_TRUE(**stream->next(single));
    EXPECT_FALSE(*stream->next(single));
}

TEST(StrStream, OpenFailures) {
    const disc::Disc disc = open_disc({sound(1)});
    EXPECT_EQ(Stream::open(disc, "MOVIE/NONE.STR").error(), "Missing disc file MOVIE/NONE.STR");
    // An ISO layout keeps just the 2,048 user bytes of a sector. The subheaders that tell video
    // from sound are lost, so opening is refused although the file exists.
    const disc::Disc iso = open_disc({RawSector::form1(Bytes(2048, 0))}, disc::SectorFormat::Iso);
    EXPECT_EQ(Stream::open(iso, "MOVIE/OPEN.STR").error(), "XA audio requires a raw Mode 2 BIN/CUE image");
}

// ---------------------------------------------------------------------------
// Cross-check against ffmpeg's STR demuxer and MDEC decoder on the same image.
// ffmpeg gives full-range YCbCr 4:2:0 planes; they are turned into RGB here
// with the console's conversion, so that only the two decoders' inverse
// transforms and roundings differ.

std::optional<Bytes> ffmpeg_yuv(const std::filesystem::path& image) {
    // The demuxer is named outright, so ffmpeg does not have to recognise the file, and the planes
    // come back raw on standard output.
    auto r = morvek_test::run({"ffmpeg", "-v", "error", "-f", "psxstr", "-i", image.string(), "-map", "0:v:0", "-f",
                               "rawvideo", "-pix_fmt", "yuvj420p", "-"});
    // Success is judged by the output, not the exit status. Output that is cut short passes here
    // and is caught by the size check in compare_with_ffmpeg.
    if (r.out.empty()) {
        ADD_FAILURE() << "ffmpeg gave no pictures: " << r.err;
        return std::nullopt;
    }
    return Bytes(r.out.begin(), r.out.end());
}

// Rounds and clamps before the cast, because converting a double outside the range of uint8_t is
// undefined: 255.6 becomes 256 and then 255.
uint8_t to_byte(double v) { return uint8_t(std::min(255.0, std::max(0.0, std::round(v)))); }

// The tally of one picture, counted per colour channel: a 64x48 picture has 64 * 48 * 3 = 9,216
// values.
struct Differences {
    int worst = 0;
    size_t beyond_two = 0;
    size_t values = 0;
};

// Decodes the same STR file with ffmpeg and with the stream, and compares
// every picture's pixels, channel by channel.
std::vector<Differences> compare_with_ffmpeg(uint16_t version, Detail detail) {
    // Both sides are multiples of 16, so no macroblock is cropped and the plane sizes below are
    // exact.
    constexpr uint32_t kWidth = 64, kHeight = 48;
    std::vector<RawSector> sectors;
    std::vector<Bytes> streams;
    for (uint32_t n = 0; n < 3; ++n) {
        streams.push_back(mdec::encode(picture(version, kWidth, kHeight, 40 + n + version, detail)));
        // Only the middle picture has sound between its chunks, so both readers meet the two
        // arrangements in one file.
        add_picture(sectors, streams.back(), n + 1, kWidth, kHeight, n == 1);
    }
    // ffmpeg reads the movie file's raw sectors alone: it would take the file
    // system's data sectors for video.
    const morvek_test::BuiltIso iso = IsoBuilder().add_sectors("MOVIE/OPEN.STR", sectors).build_iso();
    const Bytes image = morvek_test::to_layout(iso, disc::SectorFormat::Mode2);
    // The extent is a sector number, and a raw sector has 2,352 bytes.
    const size_t first = size_t(iso.at("MOVIE/OPEN.STR").extent) * 2352;
    morvek_test::TempDir dir;
    morvek_test::write_bytes(dir / "open.str", ByteSpan(image).subspan(first, sectors.size() * 2352));
    auto theirs = ffmpeg_yuv(dir / "open.str");
    if (!theirs) return {};
    // The two chrominance planes have a quarter of the samples each: 3,072 + 768 + 768 = 4,608
    // bytes per picture.
    const size_t plane = kWidth * kHeight, frame_bytes = plane * 3 / 2;
    EXPECT_EQ(theirs->size(), frame_bytes * streams.size());
    // Returning here keeps the loop below from reading past ffmpeg's output; the empty list then
    // fails the caller's check for three pictures.
    if (theirs->size() != frame_bytes * streams.size()) return {};

    const disc::Disc disc = open_disc(sectors);
    auto stream = Stream::open(disc, "MOVIE/OPEN.STR");
    EXPECT_TRUE(stream.ok());
    std::vector<Differences> out;
    for (size_t n = 0; n < streams.size(); ++n) {
        auto frame = stream->next(disc);
        EXPECT_TRUE(frame.ok() && *frame) << frame.error();
        if (!frame.ok() || !*frame) return {};
        const Bytes& ours = (**frame)->pixels;
        const uint8_t* yp = theirs->data() + n * frame_bytes;
        const uint8_t* cb = yp + plane;
        const uint8_t* cr = cb + plane / 4;
        Differences d;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) {
                const double Y = yp[y * kWidth + x];
                // One chrominance sample serves a 2x2 square of pixels, without interpolation:
                // pixel (5, 3) uses index 1 * 32 + 2 = 34. The stored value 128 means no colour.
                const double b = cb[(y / 2) * (kWidth / 2) + x / 2] - 128.0;
                const double r = cr[(y / 2) * (kWidth / 2) + x / 2] - 128.0;
                const uint8_t rgb[3] = {to_byte(Y + 1.402 * r), to_byte(Y - 0.3437 * b - 0.7143 * r),
                                        to_byte(Y + 1.772 * b)};
                for (int c = 0; c < 3; ++c) {
                    // The stream's pixels take four bytes; the fourth is not compared.
                    const int diff = std::abs(int(ours[(y * kWidth + x) * 4 + c]) - int(rgb[c]));
                    d.worst = std::max(d.worst, diff);
                    d.beyond_two += diff > 2;
                    ++d.values;
                }
            }
        out.push_back(d);
    }
    return out;
}

// The two decoders' transforms and their dequantisation (the console adds 4
// before dividing by 8 and truncates toward zero, ffmpeg does not) put each
// plane a step or two apart, mostly none. Grey pictures show the luminance
// plane alone; over flat luminance, with dequantisation that agrees, a step
// of Cr or Cb moves a channel by at most 1.772: within 2 either way.
TEST(StrStreamFfmpeg, OnePlaneOfDetailMatchesWithinTwo) {
    // A machine without ffmpeg skips the comparison and does not fail it.
    if (!morvek_test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    for (Detail detail : {Detail::Grey, Detail::Chroma})
        for (uint16_t version : {uint16_t(2), uint16_t(3)}) {
            SCOPED_TRACE(testing::Message() << "version " << version << (detail == Detail::Grey ? " grey" : " chroma"));
            const auto pictures = compare_with_ffmpeg(version, detail);
            ASSERT_EQ(pictures.size(), 3u);
            for (const Differences& d : pictures) EXPECT_LE(d.worst, 2);
        }
}

// In colour a step of luminance and one of chrominance add up through the
// conversion (1 + 1.772): at most 3, and rarely more than 2.
TEST(StrStreamFfmpeg, ColourPicturesMatchWithinAStepPerPlane) {
    if (!morvek_test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    for (uint16_t version : {uint16_t(2), uint16_t(3)}) {
        const auto pictures = compare_with_ffmpeg(version, Detail::Full);
        ASSERT_EQ(pictures.size(), 3u);
        for (const Differences& d : pictures) {
            EXPECT_LE(d.worst, 3) << "version " << version;
            // Of 9,216 values, 9,216 / 50 = 184, so at most 183 may differ by more than 2.
            EXPECT_LT(d.beyond_two, d.values / 50) << "version " << version;
        }
    }
}

}  // namespace
}  // namespace morvek_assets::movie
