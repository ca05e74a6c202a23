#include "assets/audio/adpcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "assets/codec.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_assets::audio::adpcm {
namespace {

// A sound block from its header byte, flags and up to 28 codes (the rest 0).
Bytes block(uint8_t header, uint8_t flags, std::vector<uint8_t> codes = {}) {
    Bytes b(16, 0);
    b[0] = header;
    b[1] = flags;
    for (size_t i = 0; i < codes.size(); ++i) b[2 + i / 2] |= uint8_t((codes[i] & 15) << ((i & 1) * 4));
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct BlockCase {
    const char* what;
    uint8_t header;
    std::vector<uint8_t> codes;
    Predictor before;
    std::vector<int16_t> expected;  // the first samples of the block
};

TEST(SoundBlock, HandComputedSamples) {
    const BlockCase cases[] = {
        {"filter 0 places the code at the top", 0x00, {7, 8, 1, 15}, {}, {28672, -32768, 4096, -4096}},
        {"shift 12 leaves the bare code", 0x0C, {7, 8, 1, 15, 0}, {}, {7, -8, 1, -1, 0}},
        {"shift 13 acts as 9 under filter 4", 0x4D, {7, 7, 7, 7}, {}, {56, 162, 311, 496}},
        {"overshoot clamps high and the clamped value predicts", 0x10, {7, 8}, {8192, 0}, {32767, -2049}},
        {"overshoot clamps low", 0x10, {8, 7}, {-8192, 0}, {-32768, -2048}},
        {"each product truncates on its own", 0x2C, {1, 15, 3}, {-101, 77}, {-244, -358, -443}},
        {"filter 3 truncates 98 and -55 apart", 0x3C, {0, 0}, {1, -1}, {1, 0}},
        {"filter 1 decays by 60/64, truncated", 0x1C, {0, 0, 0}, {1000, 0}, {937, 878, 823}},
        // A predictor restored from a saved state may hold any 32-bit history:
        // the products wrap instead of overflowing.
        {"history beyond 16 bits wraps", 0x4C, {}, {INT32_MAX, INT32_MIN}, {-2, -4}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.what);
        Predictor p = c.before;
        auto out = p.spu_block(block(c.header, 0, c.codes));
        ASSERT_TRUE(out.ok()) << out.error();
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ((*out)[i], c.expected[i]) << "sample " << i;
        EXPECT_EQ(p.s1, (*out)[27]);
        EXPECT_EQ(p.s2, (*out)[26]);
    }
}

TEST(SoundBlock, RefusesBadFilterAndShortInput) {
    Predictor p{123, -45};
    auto bad = p.spu_block(block(0x50, 0, {7}));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Invalid sound ADPCM filter");
    EXPECT_EQ(p, (Predictor{123, -45}));

    Bytes shorter = block(0x00, 0);
    shorter.pop_back();
    auto short_result = p.spu_block(shorter);
    ASSERT_FALSE(short_result.ok());
    EXPECT_EQ(short_result.error(), "Missing asset bytes 0+16, length 15");

    // Only the first 16 bytes count.
    Bytes longer = block(0x00, 0, {3});
    longer.push_back(0xFF);
    auto ok = p.spu_block(longer);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ((*ok)[0], 3 << 12);
}

TEST(SoundSample, EndAndLoopFlags) {
    struct Case {
        const char* what;
        std::vector<uint8_t> flags;
        size_t samples;
        std::optional<size_t> loop;
    } cases[] = {
        {"loop start in block 1, end with repeat in block 3", {0, 4, 0, 3}, 112, 28},
        {"end without repeat", {0, 4, 0, 1}, 112, std::nullopt},
        {"one block that starts, repeats and ends", {7}, 28, 0},
        {"the first end flag stops the decode", {1, 0, 0}, 28, std::nullopt},
        {"no end flag keeps every block", {0, 4, 0}, 84, std::nullopt},
        {"the last loop mark wins", {4, 0, 4, 3}, 112, 56},
        {"other flag bits are ignored", {0xF8, 0xF9}, 56, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        for (uint8_t f : c.flags) {
            Bytes b = block(0x00, f, {1});
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        auto s = Sample::decode(bytes);
        ASSERT_TRUE(s.ok()) << s.error();
        EXPECT_EQ(s->samples.size(), c.samples);
        EXPECT_EQ(s->loop_start, c.loop);
    }
}

TEST(SoundSample, EmptyPartialAndFailedBlocks) {
    auto empty = Sample::decode({});
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->samples.empty());
    EXPECT_FALSE(empty->loop_start);

    Bytes partial(17, 0);
    EXPECT_EQ(Sample::decode(partial).error(), "Partial sound ADPCM block");

    // A bad filter in a later block fails the whole sample; bytes after the
    // end block are never looked at.
    EXPECT_EQ(Sample::decode(concat({block(0x00, 0), block(0x70, 0)})).error(), "Invalid sound ADPCM filter");
    EXPECT_TRUE(Sample::decode(concat({block(0x00, 1), block(0x70, 0)})).ok());
}

TEST(SoundSample, OnePredictorRunsAcrossBlocks) {
    const Bytes a = block(0x4C, 0, {7, 3, 9, 1});
    const Bytes b = block(0x2A, 1, {5, 12, 0, 8});
    auto whole = Sample::decode(concat({a, b}));
    ASSERT_TRUE(whole.ok());
    Predictor p;
    auto first = p.spu_block(a);
    auto second = p.spu_block(b);
    ASSERT_TRUE(first.ok() && second.ok());
    std::vector<int16_t> expected(first->begin(), first->end());
    expected.insert(expected.end(), second->begin(), second->end());
    EXPECT_EQ(whole->samples, expected);
    // The second block starts from the first's history, not from silence.
    Predictor fresh;
    EXPECT_NE(*fresh.spu_block(b), *second);
}

TEST(SoundSample, CodecRefusesLoopOutsideSamples) {
    Sample s{{1, 2, 3}, 2};
    auto round = codec::decode<Sample>(codec::encode(s));
    ASSERT_TRUE(round.ok());
    EXPECT_EQ(*round, s);
    s.loop_start = 3;
    EXPECT_EQ(codec::decode<Sample>(codec::encode(s)).error(), "Sample loop start outside samples");
}

// A sound group whose units all use one parameter byte, with codes from fn(unit, i).
template <class Fn>
Bytes group_of(std::array<uint8_t, 8> params, Fn code, bool eight_bit) {
    Bytes g(128, 0);
    for (int u = 0; u < 8; ++u) g[4 + u] = params[u];
    for (int i = 0; i < 28; ++i) {
        uint8_t* w = g.data() + 16 + 4 * i;
        for (int u = 0; u < (eight_bit ? 4 : 8); ++u) {
            const uint8_t c = code(u, i);
            if (eight_bit)
                w[u] = c;
            else
                w[u / 2] |= uint8_t((c & 15) << ((u & 1) * 4));
        }
    }
    return g;
}

constexpr int16_t kUnitValue[8] = {1, 2, 3, 4, 5, 6, 7, -8};

TEST(XaGroup, FrameCountsPerMode) {
    const Bytes g = group_of({}, [](int, int) { return uint8_t(1); }, false);
    struct {
        bool stereo, eight;
        size_t frames;
    } modes[] = {{false, false, 224}, {true, false, 112}, {false, true, 112}, {true, true, 56}};
    for (auto m : modes) {
        std::array<Predictor, 2> p{};
        auto out = Xa::group(p, g, m.stereo, m.eight);
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out->size(), m.frames) << m.stereo << m.eight;
    }
}

TEST(XaGroup, MonoUnitsFillBothChannelsInUnitOrder) {
    // Unit u carries one code with filter 0 and shift 12: the code's value.
    const Bytes g = group_of({0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C},
                             [](int u, int) { return uint8_t(kUnitValue[u] & 15); }, false);
    std::array<Predictor, 2> p{};
    auto out = Xa::group(p, g, false, false);
    ASSERT_TRUE(out.ok());
    for (size_t f = 0; f < 224; ++f) {
        const int16_t expected = kUnitValue[f / 28];
        EXPECT_EQ((*out)[f], (StereoFrame{expected, expected})) << f;
    }
    EXPECT_EQ(p[0].s1, -8);
    EXPECT_EQ(p[1], Predictor{});
}

TEST(XaGroup, StereoSplitsEvenAndOddUnits) {
    const Bytes g = group_of({0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C, 0x0C},
                             [](int u, int) { return uint8_t(kUnitValue[u] & 15); }, false);
    std::array<Predictor, 2> p{};
    auto out = Xa::group(p, g, true, false);
    ASSERT_TRUE(out.ok());
    for (size_t f = 0; f < 112; ++f) {
        const int pair = int(f / 28);
        EXPECT_EQ((*out)[f], (StereoFrame{kUnitValue[2 * pair], kUnitValue[2 * pair + 1]})) << f;
    }
    EXPECT_EQ(p[0].s1, 7);
    EXPECT_EQ(p[1].s1, -8);
}

TEST(XaGroup, EightBitCodesAndRoundedPrediction) {
    // 8-bit mono: unit u's code is byte u of each word; unit 1 has filter 1.
    const uint8_t codes[3] = {0x7F, 0x80, 0x01};
    const Bytes g = group_of({0x02, 0x12, 0x02, 0x02}, [&](int, int i) { return i < 3 ? codes[i] : uint8_t(0); }, true);
    std::array<Predictor, 2> p{};
    auto out = Xa::group(p, g, false, true);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ((*out)[0][0], 8128);
    EXPECT_EQ((*out)[1][0], -8192);
    EXPECT_EQ((*out)[2][0], 64);
    // Unit 1 continues from unit 0's history (value 0 after 25 zero codes).
    EXPECT_EQ((*out)[28][0], 8128);
    EXPECT_EQ((*out)[29][0], -572);
    EXPECT_EQ((*out)[30][0], -472);
}

TEST(XaGroup, ParameterBitsAndTheTwoRoundings) {
    struct Case {
        const char* what;
        uint8_t param;
        Predictor before;
        std::vector<int16_t> expected;
    } cases[] = {
        // 0x45: bits 6 and 7 ignored, filter 0, shift 5.
        {"0x45 is filter 0 shift 5", 0x45, {5000, 5000}, {int16_t((3 << 12) >> 5), 0}},
        {"shift 15 acts as 9", 0x0F, {}, {int16_t((3 << 12) >> 9), 0}},
        {"the group form rounds the sum", 0x3C, {1, -1}, {int16_t(3 + 2), 7}},
        {"filter 1 rounds where the block form truncates", 0x1C, {1000, 0}, {int16_t(3 + 938), 882}},
        {"history beyond 16 bits wraps, then clamps", 0x3C, {INT32_MAX, INT32_MIN}, {32767, -32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes g = group_of({c.param}, [](int u, int i) { return uint8_t(u == 0 && i == 0 ? 3 : 0); }, false);
        std::array<Predictor, 2> p{c.before, {}};
        auto out = Xa::group(p, g, false, false);
        ASSERT_TRUE(out.ok());
        EXPECT_EQ((*out)[0][0], c.expected[0]);
        EXPECT_EQ((*out)[1][0], c.expected[1]);
    }
    // The same codes and history through the block form differ.
    Predictor b{1, -1};
    EXPECT_EQ((*b.spu_block(block(0x3C, 0, {3})))[0], 3 + 1);
}

TEST(XaGroup, ShortGroupLeavesPredictorsAlone) {
    std::array<Predictor, 2> p{Predictor{1, 2}, Predictor{3, 4}};
    Bytes g(127, 0);
    auto out = Xa::group(p, g, true, false);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error(), "Missing asset bytes 0+128, length 127");
    EXPECT_EQ(p[0], (Predictor{1, 2}));
    EXPECT_EQ(p[1], (Predictor{3, 4}));
}

// Random groups of every layout through both ways, one stream of 18 groups at
// a time: the same frames and predictors after every group, from a silent, a
// 16-bit and a wider history (the fast way hands that group to the plain way),
// with quiet groups beside loud ones that clamp.
TEST(XaGroup, FastWayMatchesPlainOnRandomGroups) {
    std::mt19937 rng(90);
    size_t clamped = 0, quiet_groups = 0;
    for (int run = 0; run < 480; ++run) {
        const bool stereo = run & 1, eight_bit = run & 2;
        std::array<Predictor, 2> plain{};
        for (Predictor& p : plain) {
            if (run / 4 % 3 == 1) p = {int16_t(rng()), int16_t(rng())};
            if (run / 4 % 3 == 2) {
                // Any 32-bit value, the extremes (sums beside the wrap) among them.
                const int32_t wide[3] = {INT32_MAX, INT32_MIN, int32_t(rng())};
                p = {wide[rng() % 3], wide[rng() % 3]};
            }
        }
        std::array<Predictor, 2> fast = plain;
        for (int n = 0; n < 18; ++n) {
            SCOPED_TRACE(testing::Message() << "run " << run << " group " << n);
            Bytes g(128);
            for (uint8_t& b : g) b = uint8_t(rng());
            const bool quiet = rng() % 2;
            if (quiet)
                for (int u = 0; u < 8; ++u) g[4 + u] = uint8_t((g[4 + u] & 0xF0) | (9 + rng() % 7));
            std::vector<StereoFrame> a(Xa::frames_per_group(stereo, eight_bit)), b(a.size());
            ASSERT_TRUE(Xa::group_into(plain, g, stereo, eight_bit, a, Path::Plain).ok());
            ASSERT_TRUE(Xa::group_into(fast, g, stereo, eight_bit, b, Path::Fast).ok());
            ASSERT_EQ(a, b);
            ASSERT_EQ(plain, fast);
            for (const StereoFrame& f : a) clamped += (f[0] == 32767 || f[0] == -32768);
            quiet_groups += quiet;
        }
    }
    EXPECT_GT(clamped, 1000u);
    EXPECT_GT(quiet_groups, 1000u);
}

TEST(XaGroup, FastWayRefusesAsThePlainWay) {
    for (Path path : {Path::Plain, Path::Fast}) {
        std::array<Predictor, 2> p{Predictor{1, 2}, Predictor{3, 4}};
        std::vector<StereoFrame> out(112);
        EXPECT_EQ(Xa::group_into(p, Bytes(127, 0), true, false, out, path).error(),
                  "Missing asset bytes 0+128, length 127");
        EXPECT_EQ(Xa::group_into(p, Bytes(128, 0), false, false, out, path).error(),
                  "XA group buffer of the wrong size");
        EXPECT_EQ(p[0], (Predictor{1, 2}));
        EXPECT_EQ(p[1], (Predictor{3, 4}));
    }
}

// ---------------------------------------------------------------------------
// Cross-check against ffmpeg's PlayStation ADPCM decoder over VAG files.

std::optional<std::vector<int16_t>> ffmpeg_vag(const Bytes& data, const morvek_test::TempDir& dir) {
    Bytes file(48, 0);
    std::memcpy(file.data(), "VAGp", 4);
    store_u32_be(file.data() + 4, 0x20);
    store_u32_be(file.data() + 12, uint32_t(data.size()));
    store_u32_be(file.data() + 16, 44100);
    file.insert(file.end(), data.begin(), data.end());
    const auto path = dir / "blocks.vag";
    morvek_test::write_bytes(path, file);
    auto r = morvek_test::run({"ffmpeg", "-v", "error", "-f", "vag", "-i", path.string(), "-f", "s16le", "-"});
    if (r.status != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << r.err;
        return std::nullopt;
    }
    std::vector<int16_t> out(r.out.size() / 2);
    std::memcpy(out.data(), r.out.data(), out.size() * 2);
    return out;
}

// Random blocks with valid filters and shifts whose decode never reaches the
// clamp (ffmpeg keeps the unclamped value as history, the console does not).
Bytes random_blocks(uint32_t seed, size_t count, bool filter0_only) {
    std::mt19937 rng(seed);
    Bytes out;
    Predictor p;
    while (out.size() < count * 16) {
        Bytes b = block(uint8_t(((filter0_only ? 0 : rng() % 5) << 4) | rng() % 13), 0);
        for (int i = 2; i < 16; ++i) b[i] = uint8_t(rng());
        Predictor trial = p;
        auto s = trial.spu_block(b);
        if (std::any_of(s->begin(), s->end(), [](int16_t v) { return v > 30000 || v < -30000; })) continue;
        p = trial;
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

TEST(SoundBlockFfmpeg, UnpredictedBlocksMatchExactly) {
    if (!morvek_test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    morvek_test::TempDir dir;
    const Bytes data = random_blocks(11, 120, true);
    auto ff = ffmpeg_vag(data, dir);
    ASSERT_TRUE(ff);
    auto ours = Sample::decode(data);
    ASSERT_TRUE(ours.ok());
    EXPECT_EQ(ours->samples, *ff);
}

// With prediction, ffmpeg divides the summed products by 64 (toward zero)
// where the console shifts each product on its own; a one-sample difference
// then feeds back through the filter, so each step is compared from ffmpeg's
// own history: ours is never above ffmpeg's and at most 2 below.
TEST(SoundBlockFfmpeg, PredictedBlocksMatchStepByStep) {
    if (!morvek_test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    morvek_test::TempDir dir;
    const Bytes data = random_blocks(29, 400, false);
    auto ff = ffmpeg_vag(data, dir);
    ASSERT_TRUE(ff);
    ASSERT_EQ(ff->size(), 400u * 28);
    for (size_t b = 0; b < 400; ++b) {
        Predictor p{b == 0 ? 0 : (*ff)[b * 28 - 1], b == 0 ? 0 : (*ff)[b * 28 - 2]};
        const ByteSpan blk(data.data() + b * 16, 16);
        for (size_t i = 0; i < 28; ++i) {
            // Decode one code at a time from ffmpeg's history.
            Bytes one = block(blk[0], 0, {uint8_t((blk[2 + i / 2] >> ((i & 1) * 4)) & 15)});
            Predictor step = p;
            const int ours = (*step.spu_block(one))[0];
            const int theirs = (*ff)[b * 28 + i];
            if ((blk[0] >> 4) == 0) {
                ASSERT_EQ(ours, theirs) << "block " << b << " sample " << i;
            } else {
                ASSERT_LE(ours, theirs) << "block " << b << " sample " << i;
                ASSERT_GE(ours, theirs - 2) << "block " << b << " sample " << i;
            }
            p = {theirs, p.s1};
        }
    }
}

}  // namespace
}  // namespace morvek_assets::audio::adpcm
