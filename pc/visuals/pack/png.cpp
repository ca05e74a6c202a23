/*
 * Turns PNG bytes in memory into RGBA8 pixels with libpng, or into just the two sides. Both public
 * functions go through run, which checks the size in the raw header, sets up libpng and hands over
 * to run_decoder; libpng pulls its input through on_read and reports faults through on_error,
 * which jumps back to the setjmp in run_decoder. They share one PngRead owned by the public
 * function, so its message and rows outlive both the jump and the libpng structs. decode_png then
 * spreads the one to four output channels over four.
 */
#include "pc/visuals/pack/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace morvek_pc::visuals::pack {
namespace {

constexpr uint32_t kMaxTextureSide = 2048;
constexpr const char* kSizeMessage = "Textures must be 1–2048 pixels on each side";

// Everything the decoder touches lives here, outside the frame that calls
// setjmp, so that a longjmp out of libpng skips no destructor.
struct PngRead {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    char message[256] = {};
    bool size_refused = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int color_type = 0;
    std::vector<uint8_t> rows;  // the decoder's output layout
    std::vector<png_bytep> row_pointers;
};

void on_error(png_structp png, png_const_charp text) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    // The text is copied before the jump, since libpng may have built it in a stack buffer that
    // the jump discards.
    std::snprintf(read->message, sizeof read->message, "%s", text ? text : "PNG decoding failed");
    // libpng requires that its error handler never returns.
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t count) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    // The read position never passes the size, so this subtraction cannot wrap; with 10 bytes
    // left, a request for 12 fails and nothing is copied.
    if (read->bytes.size() - read->at < count) png_error(png, "PNG data ends early");
    std::memcpy(out, read->bytes.data() + read->at, count);
    read->at += count;
}

bool side_ok(uint32_t v) { return v >= 1 && v <= kMaxTextureSide; }

// The declared size, read from the header chunk before libpng sees the
// file, so that a refused size (zero included) gets its own message.
bool header_size_refused(std::span<const uint8_t> b) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature takes bytes 0 to 7, the chunk length 8 to 11, its type 12 to 15, and the
    // big-endian width and height 16 to 23, hence the minimum of 24. Bytes of another shape are
    // not refused here, so that libpng names the fault.
    if (b.size() < 24 || std::memcmp(b.data(), kSignature, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return false;
    const auto be = [&](size_t i) {
        return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | uint32_t(b[i + 3]);
    };
    return !side_ok(be(16)) || !side_ok(be(20));
}

// Returns whether the image decoded (with `header_only`, its header and
// the chunks before the image data); `read` holds the message otherwise.
bool run_decoder(png_structp png, png_infop info, PngRead& read, bool header_only) {
    // An error in a libpng call below arrives here as a second, nonzero return. This has to come
    // before those calls, or the jump would have no valid target.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &read, on_read);
    png_read_info(png, info);
    read.width = png_get_image_width(png, info);
    read.height = png_get_image_height(png, info);
    if (!side_ok(read.width) || !side_ok(read.height)) {
        read.size_refused = true;
        return false;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    // Applies the transformations requested above to the info struct. Only after this do the
    // colour type and row size describe the output: a palette image, for instance, then reports
    // RGB, or RGB with alpha if it has a transparency chunk.
    png_read_update_info(png, info);
    read.color_type = png_get_color_type(png, info);
    if (header_only) return true;
    const size_t row_bytes = png_get_rowbytes(png, info);
    // At most 2048 × 4 × 2048 bytes, or 16 MiB, since both sides were checked above.
    read.rows.resize(row_bytes * read.height);
    read.row_pointers.resize(read.height);
    for (uint32_t y = 0; y < read.height; ++y) read.row_pointers[y] = read.rows.data() + row_bytes * y;
    png_read_image(png, read.row_pointers.data());
    return true;
}

// The decoder run over `bytes` into `read`; the message when it fails.
morvek_assets::Status run(std::span<const uint8_t> bytes, PngRead& read, bool header_only) {
    if (header_size_refused(bytes)) return morvek_assets::fail(kSizeMessage);
    read.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, on_error, on_warning);
    if (!png) return morvek_assets::fail("PNG decoder could not start");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return morvek_assets::fail("PNG decoder could not start");
    }
    const bool ok = run_decoder(png, info, read, header_only);
    // Success, refusal and a jump out of libpng all come back through run_decoder's return value,
    // so this one call frees the structs for each of them.
    png_destroy_read_struct(&png, &info, nullptr);
    // Asked before the general failure, because run_decoder returns false for a refused size
    // without setting a message.
    if (read.size_refused) return morvek_assets::fail(kSizeMessage);
    if (!ok) return morvek_assets::fail(read.message);
    return {};
}

}  // namespace

morvek_assets::Result<Header> read_png_header(std::span<const uint8_t> bytes) {
    PngRead read;
    MORVEK_TRY(run(bytes, read, true));
    return Header{read.width, read.height};
}

morvek_assets::Result<pixels::Image> decode_png(std::span<const uint8_t> bytes) {
    PngRead read;
    MORVEK_TRY(run(bytes, read, false));

    pixels::Image image{read.width, read.height, std::vector<uint8_t>(size_t(read.width) * read.height * 4)};
    const size_t count = size_t(read.width) * read.height;
    const uint8_t* in = read.rows.data();
    uint8_t* out = image.pixels.data();
    switch (read.color_type) {
        case PNG_COLOR_TYPE_GRAY:
            for (size_t i = 0; i < count; ++i, out += 4) out[0] = out[1] = out[2] = in[i], out[3] = 255;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            // Input pairs are grey then alpha: 80, 40 becomes 80, 80, 80, 40.
            for (size_t i = 0; i < count; ++i, out += 4) out[0] = out[1] = out[2] = in[2 * i], out[3] = in[2 * i + 1];
            break;
        case PNG_COLOR_TYPE_RGB:
            for (size_t i = 0; i < count; ++i, out += 4) {
                std::memcpy(out, in + 3 * i, 3);
                out[3] = 255;
            }
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA: std::memcpy(out, in, count * 4); break;
        default: return morvek_assets::fail("PNG palette was not expanded");
    }
    return image;
}

}  // namespace morvek_pc::visuals::pack
