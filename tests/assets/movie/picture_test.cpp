/*
 * Checks the movie picture decoder from single bit reads up to whole RGBA pictures. The lower
 * tests feed hand-written bit strings to Bits and compare values, positions and error texts. The
 * upper ones build macroblocks, encode them with the support encoder and pass the stream to
 * decode, whose pixels are compared with worked numbers, with a double-precision model, or with
 * the output of the plain decoding path. Random tests draw from generators with fixed seeds, so
 * adding or removing a draw changes the pictures that follow it.
 */
#include "assets/movie/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tests/support/mdec_encoder.h"

namespace morvek_assets::movie {
namespace {

namespace mdec = morvek_test::mdec;

// The writer works in 16-bit words, so text that does not fill its last word is followed by zero
// bits that a reader can see.
Bytes bits_of(const std::string& text) {
    mdec::BitWriter w;
    w.put_code(text.c_str());
    return w.finish();
}

// Blocks are stored as Cr, Cb, then four luminance blocks. With no AC coefficients each block is a
// single level: a DC of d gives 2d / 8.
mdec::Macroblock flat(int32_t cr, int32_t cb, int32_t y) { return {{{cr, {}}, {cb, {}}, {y, {}}, {y, {}}, {y, {}}, {y, {}}}}; }

Bytes encode(uint16_t version, uint16_t scale, std::vector<mdec::Macroblock> mbs) {
    return mdec::encode({version, scale, std::move(mbs)});
}

// Does no bounds check, so x and y must lie inside the picture whose width is passed.
std::array<uint8_t, 4> pixel(const Bytes& rgba, uint32_t width, uint32_t x, uint32_t y) {
    const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(MovieWord, LittleEndianWithinTheData) {
    const Bytes b = {0x01, 0x02, 0x03};
    EXPECT_EQ(*word(b, 0), 0x0201);
    EXPECT_EQ(*word(b, 1), 0x0302);
    EXPECT_EQ(word(b, 2).error(), "Truncated video header");
    // Adding 1 or 2 to this offset would wrap to a small number, so the length check must not rely
    // on such a sum.
    EXPECT_EQ(word(b, SIZE_MAX).error(), "Truncated video header");
}

TEST(MovieBits, TenBitReadsAndTheOddByte) {
    // Words 0xFFC0 and 0x8001, then an odd byte that is never used.
    const Bytes b = {0xC0, 0xFF, 0x01, 0x80, 0xFF};
    Bits bits(b);
    EXPECT_EQ(*bits.read(), 0x3FFu);
    // Bits 10..19 span the two words: 000000 then 1000.
    EXPECT_EQ(*bits.read(), 0x008u);
    EXPECT_EQ(*bits.read(), 0x000u);
    EXPECT_EQ(bits.position(), 30u);
    // Two bits of the second word are left. With the odd byte there would be ten and the read
    // would succeed. A failed read must also leave the position where it was.
    EXPECT_EQ(bits.read().error(), "Truncated video header");
    EXPECT_EQ(bits.position(), 30u);
}

TEST(MovieBits, DcSizeCodes) {
    // A size code is followed by that many bits. If the first of them is 0 the value is negative,
    // namely bits - 2^size + 1, and the result is four times the value. For luminance 101 011 the
    // size is 3 and the bits are 3, so 3 - 8 + 1 = -4 gives -16. Luminance and chroma use
    // different size codes: 00 is size 1 in the first and size 0 in the second.
    struct Case {
        bool chroma;
        std::string bits;
        Result<int32_t> diff;
    } cases[] = {
        {false, "100", 0},
        {false, "000", -4},   // size 1, bit 0: -1
        {false, "001", 4},
        {false, "0100", -12}, // size 2, 00: -3
        {false, "0111", 12},
        {false, "101011", -16},  // size 3, 011: 3 - 8 + 1 = -4
        {false, "110" "1111", 60},
        {false, "1111110" "00000000", -255 * 4},
        {false, "1111110" "11111111", 255 * 4},
        {false, "1111111", fail("Invalid or premature video DC end code")},
        {true, "00", 0},
        {true, "010", -4},
        {true, "10" "10", 8},
        {true, "110" "011", -16},
        {true, "11111110" "10000000", 128 * 4},
        {true, "11111111", fail("Invalid or premature video DC end code")},
        {false, "1111", fail("Truncated video header")},
        {true, "0", fail("Truncated video header")},
        {false, "0111", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits + (c.chroma ? " chroma" : " luminance"));
        Bytes data = bits_of(c.bits);
        // Cases that end early must not see the zero padding of the last word.
        if (c.bits.size() % 16 && !c.diff.ok() && c.diff.error() == "Truncated video header") data.clear();
        Bits bits(data);
        auto got = bits.dc(c.chroma);
        ASSERT_EQ(got.ok(), c.diff.ok()) << got.error();
        if (got.ok()) {
            EXPECT_EQ(*got, *c.diff);
            // A right value is not enough: taking one bit too many would spoil the next code.
            EXPECT_EQ(bits.position(), c.bits.size());
        } else {
            EXPECT_EQ(got.error(), c.diff.error());
        }
    }
}

TEST(MovieBits, EveryAcCodeAndTheEscape) {
    for (const mdec::Coefficient& code : mdec::table_codes()) {
        for (int32_t sign : {1, -1}) {
            mdec::BitWriter w;
            mdec::put_ac(w, {code.run, code.level * sign, false});
            const size_t length = w.bit_count();
            // An end-of-block code directly after the tested code shows that the reader stopped at
            // the right bit, sign bit included.
            w.put_code("10");
            const Bytes data = w.finish();
            Bits bits(data);
            auto ac = bits.ac();
            ASSERT_TRUE(ac.ok()) << ac.error();
            EXPECT_FALSE(ac->end);
            EXPECT_EQ(ac->run, code.run);
            EXPECT_EQ(ac->level, code.level * sign) << "run " << code.run;
            EXPECT_EQ(bits.position(), length);
            EXPECT_TRUE(bits.ac()->end);
        }
    }
    // An escape is 6 marker bits, 6 bits of run and 10 bits of signed level, 22 in total. The
    // pairs include the largest run, both ends of the level range, and level 0, which must come
    // back as a coefficient and not as an end of block.
    for (auto [run, level] : {std::pair<uint32_t, int32_t>{0, 1}, {63, -512}, {17, 511}, {5, 0}, {40, -1}}) {
        mdec::BitWriter w;
        mdec::put_ac(w, {run, level, true});
        const Bytes data = w.finish();
        Bits bits(data);
        auto ac = bits.ac();
        ASSERT_TRUE(ac.ok());
        EXPECT_EQ(ac->run, run);
        EXPECT_EQ(ac->level, level);
        EXPECT_EQ(bits.position(), 22u);
    }
}

TEST(MovieBits, AcFailures) {
    // These bit strings fill whole words, so no padding can hide the end of the data. The cut
    // escape has 6 + 6 + 4 = 16 bits, which leaves its level six bits short.
    struct Case {
        const char* what;
        Bytes data;
        std::string message;
    } cases[] = {
        {"twelve zeros in the data are a wrong code", bits_of("0000000000000000"), "Invalid video AC code"},
        {"no data", {}, "Truncated video header"},
        // 0000 0000 0001 0000 is run 1, level 18; its sign bit lies past the data.
        {"a cut sign bit", {0x10, 0x00}, "Truncated video header"},
        {"a cut escape", bits_of("000001" "000011" "1010"), "Truncated video header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bits bits(c.data);
        auto got = bits.ac();
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), c.message);
    }
    // Six zero bits left at the end: too few to tell a long code from a wrong one.
    const Bytes tail = bits_of("1111111111" "000000");
    // Uses up the ten leading ones, so that the AC read starts at the six zeros.
    Bits cut(tail);
    ASSERT_TRUE(cut.read().ok());
    EXPECT_EQ(cut.ac().error(), "Truncated video header");
}

TEST(MovieDecode, HeaderAndDimensionFailures) {
    const Bytes good = encode(2, 1, {flat(0, 0, 0)});
    // Replaces one little-endian header word: offset 2 holds 0x3800, offset 4 the scale and offset
    // 6 the version.
    auto with = [&](size_t at, uint16_t v) {
        Bytes b = good;
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
        return b;
    };
    // Sizes up to 640 x 480, scales up to 63 and versions 1 to 3 are accepted. Eight bytes of
    // header are needed before macroblock data. A width of 17 needs a second macroblock, since 16
    // pixels fill the first, so a stream that is valid at width 16 runs out.
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t width, height;
        std::string message;
    } cases[] = {
        {"width 0", good, 0, 16, "Invalid movie dimensions or bitstream"},
        {"width 641", good, 641, 16, "Invalid movie dimensions or bitstream"},
        {"height 481", good, 16, 481, "Invalid movie dimensions or bitstream"},
        {"three bytes", Bytes(good.begin(), good.begin() + 3), 16, 16, "Truncated video header"},
        {"no 0x3800", with(2, 0x3801), 16, 16, "Invalid movie dimensions or bitstream"},
        {"seven bytes", Bytes(good.begin(), good.begin() + 7), 16, 16, "Truncated video header"},
        {"scale 64", with(4, 64), 16, 16, "Unsupported video bitstream"},
        {"version 0", with(6, 0), 16, 16, "Unsupported video bitstream"},
        {"version 4", with(6, 4), 16, 16, "Unsupported video bitstream"},
        {"no macroblocks", Bytes(good.begin(), good.begin() + 8), 16, 16, "Truncated video header"},
        {"a second macroblock column is missing", good, 17, 16, "Truncated video header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = decode(c.bytes, c.width, c.height);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error(), c.message);
    }
    EXPECT_TRUE(decode(good, 16, 16).ok());

    // The largest picture: 40 x 30 macroblocks, every pixel written.
    auto largest = decode(encode(2, 1, std::vector<mdec::Macroblock>(40 * 30, flat(0, 0, 100))), 640, 480);
    ASSERT_TRUE(largest.ok()) << largest.error();
    ASSERT_EQ(largest->size(), 640u * 480 * 4);
    // DC 100 gives 200 / 8 = 25, and 128 is added: 153. The two corners belong to the first and
    // the last macroblock.
    EXPECT_EQ(pixel(*largest, 640, 0, 0), (std::array<uint8_t, 4>{153, 153, 153, 255}));
    EXPECT_EQ(pixel(*largest, 640, 639, 479), (std::array<uint8_t, 4>{153, 153, 153, 255}));
}

TEST(MovieDecode, FlatBlocksAndColour) {
    // With zero chroma the three colours equal the luminance. The clamped rows pass the byte range
    // on purpose: DC 511 gives 127.75, rounded to 128, and 128 + 128 = 256 is held at 255.
    struct Case {
        const char* what;
        int32_t cr, cb, y;
        std::array<uint8_t, 4> rgba;
    } cases[] = {
        // DC d gives coefficient 2d and a flat block of 2d / 8.
        {"grey", 0, 0, 100, {153, 153, 153, 255}},
        {"dark", 0, 0, -100, {103, 103, 103, 255}},
        // 4 / 8 through the 32-bit basis is 0.49999997: it rounds to 0.
        {"a half through the float basis", 0, 0, 2, {128, 128, 128, 255}},
        {"a negative half", 0, 0, -2, {128, 128, 128, 255}},
        {"clamped high", 0, 0, 511, {255, 255, 255, 255}},
        {"clamped low", 0, 0, -512, {0, 0, 0, 255}},
        // Y' 128, Cr 20, Cb -10: 156.04, 117.15, 110.28.
        {"colour", 80, -40, 0, {156, 117, 110, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rgba = decode(encode(2, 1, {flat(c.cr, c.cb, c.y)}), 16, 16);
        ASSERT_TRUE(rgba.ok()) << rgba.error();
        ASSERT_EQ(rgba->size(), 16u * 16 * 4);
        for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(pixel(*rgba, 16, i % 16, i / 16), c.rgba) << i;
    }
}

// The stream fills a column of macroblocks from top to bottom before it moves right. Reading it
// row by row would swap the second and third grey levels.
TEST(MovieDecode, MacroblocksRunColumnByColumn) {
    // Four macroblocks of a 32 x 32 picture and a grey level each.
    auto rgba = decode(encode(2, 1, {flat(0, 0, 8), flat(0, 0, 16), flat(0, 0, 24), flat(0, 0, 32)}), 32, 32);
    ASSERT_TRUE(rgba.ok()) << rgba.error();
    // DC 8, 16, 24 and 32 give steps of 2, 4, 6 and 8 above 128.
    EXPECT_EQ(pixel(*rgba, 32, 0, 0)[0], 130);    // column 0, top
    EXPECT_EQ(pixel(*rgba, 32, 5, 20)[0], 132);   // column 0, bottom
    EXPECT_EQ(pixel(*rgba, 32, 20, 5)[0], 134);   // column 1, top
    EXPECT_EQ(pixel(*rgba, 32, 31, 31)[0], 136);  // column 1, bottom
}

TEST(MovieDecode, PartialMacroblocksAreCropped) {
    // Width 20: two macroblock columns, of which the second keeps 4 pixel
    // columns; the luminance blocks of each macroblock differ.
    mdec::Macroblock a = {{{0, {}}, {0, {}}, {8, {}}, {16, {}}, {24, {}}, {32, {}}}};
    mdec::Macroblock b = {{{0, {}}, {0, {}}, {-8, {}}, {-16, {}}, {-24, {}}, {-32, {}}}};
    auto rgba = decode(encode(2, 1, {a, b}), 20, 9);
    ASSERT_TRUE(rgba.ok()) << rgba.error();
    ASSERT_EQ(rgba->size(), 20u * 9 * 4);
    // Height 9 keeps one row of the lower luminance blocks, so row 8 already shows the third and
    // fourth block: 24 gives 134 and 32 gives 136.
    EXPECT_EQ(pixel(*rgba, 20, 7, 0)[0], 130);
    EXPECT_EQ(pixel(*rgba, 20, 8, 0)[0], 132);
    EXPECT_EQ(pixel(*rgba, 20, 0, 8)[0], 134);
    EXPECT_EQ(pixel(*rgba, 20, 15, 8)[0], 136);
    EXPECT_EQ(pixel(*rgba, 20, 16, 0)[0], 126);
    // Column 19 is column 3 of the second macroblock, and row 8 is in its third luminance block:
    // -24 gives -6, so 122.
    EXPECT_EQ(pixel(*rgba, 20, 19, 8)[0], 122);

    // One pixel: one macroblock is read, whatever follows is ignored.
    auto one = decode(encode(2, 1, {flat(0, 0, 100), flat(0, 0, -100)}), 1, 1);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(*one, (Bytes{153, 153, 153, 255}));
}

// The inverse transform of one coefficient in double precision, straight from
// the 2-D formula, for a luminance block over a zero DC.
double basis(int n, int k) { return (k == 0 ? 1 / std::sqrt(2.0) : 1.0) * std::cos((2 * n + 1) * k * M_PI / 16); }

TEST(MovieDecode, QuantisationRules) {
    // Scale 0: level 3 at position 5 becomes 6 at natural place 5 (row 0,
    // column 5), not at the zig-zag place of position 5 (row 0, column 2).
    mdec::Macroblock mb = flat(0, 0, 0);
    // The pair is run and level. Four skipped places after the DC put the level at position 5.
    mb[2].ac = {{4, 3}};
    auto rgba = decode(encode(2, 0, {mb}), 16, 16);
    ASSERT_TRUE(rgba.ok()) << rgba.error();
    // Pixel 1 tells the two places apart. Column 5 gives about -1.04 there, so 127, while column 2
    // would give about 0.41 and leave 128.
    for (int x = 0; x < 8; ++x) {
        const double v = 0.25 * 6 * basis(0, 0) * basis(x, 5);
        EXPECT_EQ(pixel(*rgba, 16, x, 3)[1], 128 + std::lround(v)) << x;
    }

    // Scale 1, level -3 at position 1 (matrix 16, natural place 1):
    // (-48 + 4) / 8 = -5.5, truncated to -5. Over a DC of 2 (coefficient 4,
    // +0.5 everywhere), pixel (0, 0) is 0.5 - 5 * 0.1734 = -0.37, which rounds
    // to 0; with -6 it would be -0.54, which rounds to -1.
    mb = flat(0, 0, 2);
    mb[2].ac = {{0, -3}};
    rgba = decode(encode(2, 1, {mb}), 16, 16);
    ASSERT_TRUE(rgba.ok());
    EXPECT_EQ(pixel(*rgba, 16, 0, 0)[1], 128);
    // On the far side the same coefficient adds: 0.5 + 0.87 = 1.37 rounds to 1. With -6 it would
    // be 1.54 and round to 2.
    EXPECT_EQ(pixel(*rgba, 16, 7, 0)[1], 129);

    // A level far beyond the range clamps to 1023 (not 511 * 63 * 16 / 8),
    // here over a DC of -400 (a flat -100).
    mb = flat(0, 0, -400);
    // The low DC brings the result back into the byte range, where the clamp can be seen. 1023
    // adds about 177.4 at the first pixel, so -100 + 177.4 + 128 is about 205. Over a zero DC the
    // pixel would read 255 with or without the clamp.
    mb[2].ac = {{0, 511, true}};
    rgba = decode(encode(2, 63, {mb}), 16, 16);
    ASSERT_TRUE(rgba.ok());
    EXPECT_EQ(pixel(*rgba, 16, 0, 0)[1], 128 + std::lround(-100 + 0.25 * 1023 * basis(0, 0) * basis(0, 1)));
}

TEST(MovieDecode, VersionThreePredictsDcPerKind) {
    // The first luminance block's difference is -1 (code 00, bit 0): -4.
    mdec::BitWriter w;
    w.put_code("00" "10");                // Cr: size 0, end of block
    w.put_code("00" "10");                // Cb
    w.put_code("000" "10");               // Y: -4
    // A size of 0 repeats the luminance predictor, so these blocks also come out at -4. The pixel
    // checked below lies in the fourth block, which is right only if the predictor was carried
    // that far.
    for (int i = 0; i < 3; ++i) w.put_code("100" "10");  // Y: unchanged
    Bytes coded = w.finish();
    // Header words in order: 0, 0x3800, scale 1, version 3.
    Bytes stream = {0, 0, 0x00, 0x38, 1, 0, 3, 0};
    stream.insert(stream.end(), coded.begin(), coded.end());
    auto rgba = decode(stream, 16, 16);
    ASSERT_TRUE(rgba.ok()) << rgba.error();
    // DC -4, coefficient -8, a flat -1.
    EXPECT_EQ(pixel(*rgba, 16, 15, 15), (std::array<uint8_t, 4>{127, 127, 127, 255}));

    // Three predictors carry across macroblocks: each macroblock states its
    // DC values and the encoder writes the differences.
    auto two = decode(encode(3, 1, {flat(40, -40, 400), flat(80, 0, -400)}), 16, 32);
    auto same = decode(encode(2, 1, {flat(40, -40, 400), flat(80, 0, -400)}), 16, 32);
    // Version 2 stores DC values directly, so its picture serves as the expected result for the
    // version that stores differences.
    ASSERT_TRUE(two.ok() && same.ok());
    EXPECT_EQ(*two, *same);
}

TEST(MovieDecode, CodedDataFailures) {
    mdec::Macroblock far = flat(0, 0, 0);
    // A run of 63 from the DC lands on place 64, one past the block. A run of 62 lands on 63, the
    // last valid place.
    far[3].ac = {{63, 1, true}};
    mdec::Macroblock edge = flat(0, 0, 0);
    edge[3].ac = {{62, 1, true}};
    mdec::Macroblock late = flat(0, 0, 0);
    // Places add up over the block: 10 + 1 = 11, then 11 + 51 = 62, then 62 + 2 = 64. The third
    // coefficient fails although its own run is small.
    late[4].ac = {{10, 1}, {50, 2, true}, {1, 1}};
    EXPECT_EQ(decode(encode(2, 1, {far}), 16, 16).error(), "Video coefficient outside block");
    EXPECT_TRUE(decode(encode(2, 1, {edge}), 16, 16).ok());
    EXPECT_EQ(decode(encode(2, 1, {late}), 16, 16).error(), "Video coefficient outside block");

    // Puts a valid scale 1 header before raw bits, so that a failure must come from the coded
    // data. The first code read is the DC of the Cr block.
    auto coded_stream = [](uint16_t version, const char* bits) {
        mdec::BitWriter w;
        w.put_code(bits);
        const Bytes coded = w.finish();
        Bytes stream = {0, 0, 0x00, 0x38, 1, 0, uint8_t(version), 0};
        stream.insert(stream.end(), coded.begin(), coded.end());
        return stream;
    };
    // A DC value, then twelve zero bits where an AC code should be.
    EXPECT_EQ(decode(coded_stream(2, "0000000001" "000000000000" "1111111111"), 16, 16).error(),
              "Invalid video AC code");
    EXPECT_EQ(decode(coded_stream(3, "11111111"), 16, 16).error(), "Invalid or premature video DC end code");

    const Bytes whole = encode(2, 1, {flat(0, 0, 0)});
    // Six blocks, each with a 10-bit DC and a 2-bit end code, need 72 bits, so without the last
    // word the macroblock cannot be completed.
    const Bytes cut(whole.begin(), whole.end() - 2);
    EXPECT_EQ(decode(cut, 16, 16).error(), "Truncated video header");
}

// A double-precision model of the whole picture: dequantisation as stated,
// the 2-D inverse transform straight from its formula, and the colour
// conversion. The decoder's float arithmetic may land one step away.
Bytes reference(const mdec::Picture& p, uint32_t width, uint32_t height) {
    // Indexed by scan position, not by place in the block. Entry 0 is not used below, because the
    // first coefficient after the DC is at position 1 or later.
    static constexpr int kQuant[64] = {2,  16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27,
                                      27, 27, 26, 26, 26, 26, 27, 27, 27, 29, 29, 29, 34, 34, 34, 29,
                                      29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38, 37, 35, 35, 34,
                                      35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83};
    // Turns a scan position into row * 8 + column: position 5 becomes 2, which is row 0, column 2.
    static constexpr int kZz[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    auto clamp = [](int v) { return std::min(1023, std::max(-1024, v)); };
    Bytes out(size_t(width) * height * 4);
    const uint32_t rows = (height + 15) / 16;
    for (size_t m = 0; m < p.macroblocks.size(); ++m) {
        double blocks[6][64];
        for (int b = 0; b < 6; ++b) {
            int coef[64] = {};
            const mdec::Block& blk = p.macroblocks[m][b];
            // Before version 3 the DC is a signed 10-bit field. The mask and exclusive-or extend
            // its sign: -100 is 924 in ten bits, 924 ^ 512 = 412, and 412 - 512 = -100.
            coef[0] = clamp(2 * (p.version < 3 ? ((blk.dc & 0x3FF) ^ 0x200) - 0x200 : blk.dc));
            int pos = 0;
            for (const auto& c : blk.ac) {
                // There is no check against 63 here, so the caller must supply blocks whose runs
                // stay inside the table.
                pos += int(c.run) + 1;
                // Integer division truncates toward zero, as the quantisation test expects. Scale
                // 0 skips the matrix, the zig-zag order and the clamp. A 10-bit level doubled
                // stays within -1024 to 1022, so it cannot leave the coefficient range.
                if (p.scale)
                    coef[kZz[pos]] = clamp((c.level * p.scale * kQuant[pos] + 4) / 8);
                else
                    coef[pos] = c.level * 2;
            }
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    double s = 0;
                    for (int v = 0; v < 8; ++v)
                        for (int u = 0; u < 8; ++u) s += basis(y, v) * basis(x, u) * coef[v * 8 + u];
                    // Samples are rounded here and colours again below. Leaving out this first
                    // rounding would move the model away from the decoder.
                    blocks[b][y * 8 + x] = std::round(s / 4);
                }
        }
        // Macroblocks run down the columns: with two rows, number 3 is column 1, row 1.
        const uint32_t x0 = uint32_t(m / rows) * 16, y0 = uint32_t(m % rows) * 16;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                // Pixels outside the picture are skipped, since the buffer holds no padding for
                // partial macroblocks.
                if (x0 + x >= width || y0 + y >= height) continue;
                const double Y = blocks[2 + (y / 8) * 2 + x / 8][(y % 8) * 8 + x % 8] + 128;
                // One chroma sample covers 2 x 2 pixels, so the 8 x 8 blocks stretch over the
                // macroblock.
                const double cr = blocks[0][(y / 2) * 8 + x / 2], cb = blocks[1][(y / 2) * 8 + x / 2];
                const double rgb[3] = {Y + 1.402 * cr, Y - 0.3437 * cb - 0.7143 * cr, Y + 1.772 * cb};
                uint8_t* px = out.data() + (size_t(y0 + y) * width + x0 + x) * 4;
                for (int i = 0; i < 3; ++i) px[i] = uint8_t(std::min(255.0, std::max(0.0, std::round(rgb[i]))));
                px[3] = 255;
            }
    }
    return out;
}

// Draws mild content: small DC values, at most five coefficients per block and levels from -4 to 4
// without 0. About one coefficient in five is forced into escape form, so both codings appear.
mdec::Picture random_picture(std::mt19937& rng, uint16_t version, uint16_t scale, size_t macroblocks) {
    mdec::Picture p{version, scale, {}};
    int32_t pred[3] = {0, 0, 0};
    for (size_t m = 0; m < macroblocks; ++m) {
        mdec::Macroblock mb;
        for (int b = 0; b < 6; ++b) {
            const int kind = b < 2 ? b : 2;
            if (version < 3) {
                mb[b].dc = int32_t(rng() % 200) - 100;
            } else {
                // Differences are coded in units of 4, so the predictor moves in steps of 4. The
                // limits of 400 are multiples of 4 as well and keep it on that grid.
                pred[kind] += 4 * (int32_t(rng() % 41) - 20);
                pred[kind] = std::max(-400, std::min(400, pred[kind]));
                mb[b].dc = pred[kind];
            }
            int pos = 0;
            const int count = int(rng() % 6);
            for (int i = 0; i < count; ++i) {
                const uint32_t run = rng() % 8;
                // Stops before a place past 63, which the decoder would refuse and the model would
                // write out of bounds.
                if (pos + int(run) + 1 > 63) break;
                pos += int(run) + 1;
                int32_t level = int32_t(rng() % 9) - 4;
                if (level == 0) level = 1;
                mb[b].ac.push_back({run, level, rng() % 5 == 0});
            }
        }
        p.macroblocks.push_back(mb);
    }
    return p;
}

TEST(MovieDecode, RandomPicturesFollowTheDoublePrecisionModel) {
    std::mt19937 rng(7);
    struct Shape {
        uint16_t version, scale;
        uint32_t width, height;
    } shapes[] = {{2, 1, 48, 32}, {2, 7, 40, 24}, {3, 4, 33, 17}, {1, 0, 16, 48}, {3, 13, 64, 16}};
    for (const Shape& s : shapes) {
        // Sizes are rounded up to whole macroblocks: 33 x 17 needs 3 x 2 = 6.
        const size_t mbs = size_t((s.width + 15) / 16) * ((s.height + 15) / 16);
        const mdec::Picture p = random_picture(rng, s.version, s.scale, mbs);
        auto rgba = decode(mdec::encode(p), s.width, s.height);
        ASSERT_TRUE(rgba.ok()) << rgba.error();
        const Bytes expected = reference(p, s.width, s.height);
        ASSERT_EQ(rgba->size(), expected.size());
        int worst = 0;
        size_t equal = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const int d = std::abs(int((*rgba)[i]) - int(expected[i]));
            worst = std::max(worst, d);
            equal += d == 0;
        }
        // Where the exact value is a half, the 32-bit basis may land on either
        // side: one step of a transform output, at most two after the colour
        // conversion.
        EXPECT_LE(worst, 2) << "version " << s.version << " scale " << s.scale;
        // Alpha is 255 throughout the model and makes up a quarter of the bytes. Once it matches,
        // more than two thirds of the colour bytes must be equal too.
        EXPECT_GT(equal, expected.size() * 3 / 4) << "version " << s.version << " scale " << s.scale;
    }
}


// Every decoding path against the plain one: random pictures of every version
// and scale with DC-only and zero blocks, coefficients of every size, cut at
// random places, and random bytes after a valid header. Pixels and messages
// must be the same.
TEST(MovieDecode, EveryPathGivesThePlainPathsPixelsAndMessages) {
    std::mt19937 rng(90);
    // Uses the full DC range and long blocks, unlike random_picture. The predictor is passed by
    // reference because version 3 codes differences between successive blocks of one kind. There
    // the zero shape means an unchanged predictor, not a DC of 0.
    auto random_block = [&](mdec::Block& block, uint16_t version, int32_t& pred) {
        const int shape = int(rng() % 4);  // 0: DC only, 1: zero, 2: sparse, 3: dense
        if (version < 3) {
            block.dc = shape == 1 ? 0 : int32_t(rng() % 1024) - 512;
        } else {
            // A step is at most 800, and the limit below can only shorten it, so the difference
            // stays within the 255 * 4 = 1020 that the largest DC size tested above can express.
            if (shape != 1) pred += 4 * (int32_t(rng() % 401) - 200);
            pred = std::max(-1020, std::min(1020, pred));
            block.dc = pred;
        }
        if (shape < 2) return;
        uint32_t pos = 0;
        const int count = shape == 2 ? int(rng() % 6) : 20 + int(rng() % 40);
        for (int i = 0; i < count; ++i) {
            const uint32_t run = shape == 2 ? rng() % 12 : rng() % 3;
            if (pos + run + 1 > 63) break;
            pos += run + 1;
            // One level in eight comes from the whole 10-bit range, to reach the coefficient
            // clamp. Half of the zero levels are kept, so coefficients of value 0 are coded as
            // well.
            int32_t level = rng() % 8 == 0 ? int32_t(rng() % 1024) - 512 : int32_t(rng() % 9) - 4;
            if (level == 0 && rng() % 2) level = 1;
            block.ac.push_back({run, level, rng() % 6 == 0});
        }
    };
    const std::array<Path, 2> paths = {Path::Fast, Path::Wide};
    size_t pictures = 0, refused = 0;
    for (int round = 0; round < 300; ++round) {
        const uint16_t version = uint16_t(1 + rng() % 3);
        const uint16_t scale = uint16_t(rng() % 5 == 0 ? 0 : rng() % 64);
        // Small odd sizes, up to 5 x 4 macroblocks, make partial macroblocks at the right and
        // bottom edges common.
        const uint32_t width = 1 + rng() % 80, height = 1 + rng() % 64;
        const size_t count = size_t((width + 15) / 16) * ((height + 15) / 16);
        mdec::Picture p{version, scale, {}};
        int32_t pred[3] = {0, 0, 0};
        for (size_t m = 0; m < count; ++m) {
            mdec::Macroblock mb;
            for (int b = 0; b < 6; ++b) random_block(mb[b], version, pred[b < 2 ? b : 2]);
            p.macroblocks.push_back(std::move(mb));
        }
        Bytes stream = mdec::encode(p);
        // Chooses the damage: 0 leaves the stream whole, 1 shortens it, 2 replaces everything
        // after the header with random bytes, 3 flips one bit, and 4 shortens it and ends it in
        // zeros.
        const int cut = int(rng() % 5);
        // The new length lies between 8 and the full size, so the header survives and the paths
        // differ in how they read coded data.
        if (cut == 1 || cut == 4) stream.resize(8 + rng() % (stream.size() - 7));
        // Zero bits at the end: an AC code that cannot be told from a wrong
        // one, or a wrong one.
        if (cut == 4) {
            stream.resize(stream.size() + rng() % 3, 0);
            // Words are little-endian, so at an even length the last byte holds the first eight
            // bits of the last word.
            if (stream.size() > 8) stream.back() = 0;
        }
        if (cut == 2)
            for (size_t i = 8; i < stream.size(); ++i) stream[i] = uint8_t(rng());
        if (cut == 3 && stream.size() > 8) stream[8 + rng() % (stream.size() - 8)] ^= uint8_t(1 << (rng() % 8));
        SCOPED_TRACE("round " + std::to_string(round));
        // The plain path is the yardstick here; its own results are held against the model in the
        // test above only through the default path.
        const auto plain = decode(stream, width, height, Path::Plain);
        (plain.ok() ? pictures : refused) += 1;
        for (Path path : paths) {
            const auto got = decode(stream, width, height, path);
            ASSERT_EQ(got.ok(), plain.ok()) << (got.ok() ? plain.error() : got.error());
            if (plain.ok()) {
                ASSERT_TRUE(*got == *plain) << "path " << int(path);
            } else {
                // Equal texts mean that a faster path must also find the same fault first when a
                // stream holds several.
                ASSERT_EQ(got.error(), plain.error());
            }
        }
        // Calling decode without a path must agree as well, whichever path it takes.
        const auto best = decode(stream, width, height);
        ASSERT_EQ(best.ok(), plain.ok());
        if (plain.ok()) {
            EXPECT_TRUE(*best == *plain);
        }
    }
    // Both outcomes are exercised.
    EXPECT_GT(pictures, 100u);
    EXPECT_GT(refused, 50u);
}

}  // namespace
}  // namespace morvek_assets::movie
