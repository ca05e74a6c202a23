// PNG files of every colour type and bit depth, made by python3's zlib and
// struct, decoded into RGBA8; and the refusals.
#include "pc/visuals/pack/png.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using morvek_pc::visuals::pack::decode_png;
using morvek_pc::visuals::pixels::Image;

// stdin: width height color_type bit_depth rows_hex [plte_hex|-] [trns_hex|-]
// (rows_hex: the unfiltered sample bytes of all rows, each row prefixed
// here with filter type 0). stdout: the file as hex.
constexpr const char* kMake = R"PY(
import struct, sys, zlib
w, h, ct, bd, rows, plte, trns = sys.stdin.read().split()
w, h, ct, bd = int(w), int(h), int(ct), int(bd)
raw = bytes.fromhex(rows)
stride = len(raw) // h if h else 0
data = b''.join(b'\x00' + raw[y * stride:(y + 1) * stride] for y in range(h))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, bd, ct, 0, 0, 0))
if plte != '-': out += chunk(b'PLTE', bytes.fromhex(plte))
if trns != '-': out += chunk(b'tRNS', bytes.fromhex(trns))
out += chunk(b'IDAT', zlib.compress(data)) + chunk(b'IEND', b'')
sys.stdout.write(out.hex())
)PY";

// Two hex digits give one byte, so "07ff" becomes 7 and 255. An odd last digit is dropped, and
// text that is not hex makes std::stoi throw.
std::vector<uint8_t> unhex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// The script splits its input at white space and unpacks exactly seven fields, so an absent
// palette or transparency table is passed as "-" and not as nothing. A failing script is reported
// with EXPECT, because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> make_png(uint32_t w, uint32_t h, int color_type, int bit_depth, const std::string& rows,
                              const std::string& plte = "-", const std::string& trns = "-") {
    const std::string input = std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(color_type) + " " +
                              std::to_string(bit_depth) + " " + (rows.empty() ? "-" : rows) + " " + plte + " " + trns;
    const auto result = morvek_test::run({"python3", "-c", kMake}, {.input = input});
    EXPECT_EQ(result.status, 0) << result.err;
    return unhex(result.out);
}

// Samples below 8 bits are unpacked from the high bits down and spread over 0 to 255: 0xA0 is 1,
// 0, 1 and gives white, black, white, and the 4-bit value 1 becomes 17. Of a 16-bit sample only
// the high byte is kept, so 05ff gives 5 and is not rounded up to 6. A palette transparency table
// may be shorter than the palette: "80" covers entry 0, and entry 1 stays opaque.
TEST(DecodePng, EveryColourTypeBecomesRgba) {
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint8_t> rgba;
    } cases[] = {
        {"grey 8", make_png(2, 1, 0, 8, "07ff"), {7, 7, 7, 255, 255, 255, 255, 255}},
        {"grey 1", make_png(3, 1, 0, 1, "a0"), {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey 4", make_png(2, 1, 0, 4, "f1"), {255, 255, 255, 255, 17, 17, 17, 255}},
        {"grey tRNS", make_png(2, 1, 0, 8, "0509", "-", "0009"), {5, 5, 5, 255, 9, 9, 9, 0}},
        {"grey alpha", make_png(1, 1, 4, 8, "c80a"), {200, 200, 200, 10}},
        {"rgb", make_png(1, 1, 2, 8, "010203"), {1, 2, 3, 255}},
        {"rgb 16", make_png(1, 1, 2, 16, "0102030405ff"), {1, 3, 5, 255}},
        {"rgba 16", make_png(1, 1, 6, 16, "ab01cd02ef031004"), {0xab, 0xcd, 0xef, 0x10}},
        {"rgba", make_png(1, 1, 6, 8, "01020304"), {1, 2, 3, 4}},
        {"palette", make_png(2, 1, 3, 8, "0100", "0a0b0c141516"), {20, 21, 22, 255, 10, 11, 12, 255}},
        {"palette tRNS", make_png(2, 1, 3, 8, "0100", "0a0b0c141516", "80"), {20, 21, 22, 255, 10, 11, 12, 128}},
        {"palette 2 bit", make_png(2, 1, 3, 2, "40", "0a0b0c141516"), {20, 21, 22, 255, 10, 11, 12, 255}},
    };
    for (const auto& c : cases) {
        const auto image = decode_png(c.file);
        ASSERT_TRUE(image.ok()) << c.what << ": " << image.error();
        EXPECT_EQ(image->pixels, c.rgba) << c.what;
        // Four bytes per pixel in the result, whatever the colour type of the file.
        EXPECT_EQ(image->pixels.size(), size_t(image->width) * image->height * 4) << c.what;
    }
}

// The limit is inclusive: 2048 on both sides decodes, while 2049 or 0 on either side is refused.
TEST(DecodePng, SizesOutsideTheLimitAreRefusedFromTheHeader) {
    // Two hex digits per 8-bit grey pixel, so this is a full and valid image at the largest size.
    const auto big = decode_png(make_png(2048, 2048, 0, 8, std::string(2048 * 2048 * 2, '0')));
    ASSERT_TRUE(big.ok()) << big.error();
    EXPECT_EQ(big->width, 2048u);
    // Pixel data that would not even decode: only the header is read.
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{2049, 1}, {1, 2049}, {0, 4}, {4, 0}}) {
        std::vector<uint8_t> file = make_png(w, h, 0, 8, "00");
        EXPECT_EQ(decode_png(file).error(), "Textures must be 1–2048 pixels on each side") << w << " × " << h;
    }
}

// 128 hex digits make the 64 bytes of a 4 × 4 RGBA image. It has to decode first, so that the
// refusals below come from the damage and not from the base file.
TEST(DecodePng, BrokenFilesGiveTheDecodersMessage) {
    const std::vector<uint8_t> good = make_png(4, 4, 6, 8, std::string(4 * 4 * 8, '7'));
    ASSERT_TRUE(decode_png(good).ok());
    std::vector<uint8_t> random(64);
    // A fixed pattern that starts with 11, 48, 85, so it is the same in each run and does not
    // begin with the PNG signature.
    for (size_t i = 0; i < random.size(); ++i) random[i] = uint8_t(i * 37 + 11);
    // The signature takes bytes 0 to 7 and the header chunk the next 25: length, type, 13 bytes of
    // body at 16 to 28, and the checksum at 29 to 32. Flipping a bit of byte 30 thus makes the
    // stored checksum disagree with the header, while the sizes still read as 4 × 4.
    std::vector<uint8_t> bad_crc = good;
    bad_crc[30] ^= 1;  // inside the header chunk's body
    // Cutting 30 bytes removes the 12-byte end chunk and 18 bytes before it. Keeping 40 leaves the
    // header chunk, which ends at 33, and 7 bytes of the next chunk's length and type.
    for (const auto& file : {std::vector<uint8_t>{}, random, std::vector<uint8_t>(good.begin(), good.end() - 30),
                             std::vector<uint8_t>(good.begin(), good.begin() + 40), bad_crc}) {
        const auto image = decode_png(file);
        ASSERT_FALSE(image.ok()) << file.size();
        // The wording for these comes from the decoder, so only its presence is checked; the
        // missing signature below is the one message pinned.
        EXPECT_FALSE(image.error().empty());
    }
    EXPECT_EQ(decode_png(random).error(), "Not a PNG file");
}

}  // namespace
