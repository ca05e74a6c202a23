/*
 * Decodes PNG files to RGBA through libpng's simplified API and compares rendered frames with
 * stored goldens. A comparison writes the frame out first, then loads the golden, checks the sizes
 * and counts the pixels that differ. Each failure is returned as an assertion result whose message
 * says what went wrong.
 */
#include "tests/support/png_reader.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/png_writer.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

std::optional<Picture> read_png(const std::filesystem::path& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // The format must be set before the buffer is sized, because PNG_IMAGE_SIZE computes from it:
    // four bytes per pixel here.
    image.format = PNG_FORMAT_RGBA;
    Picture picture{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

std::filesystem::path golden_path(const std::string& name) {
    return source_dir() / "tests" / "pc" / "renderer" / "goldens" / (name + ".png");
}

::testing::AssertionResult matches_golden(const Pixels& frame, const std::string& name, int tolerance,
                                          double share) {
    if (frame.texel != 4) return ::testing::AssertionFailure() << "the frame is not rgba8";
    // Written before the golden is looked up, so a missing golden still leaves a picture to look
    // at.
    const auto written = output_dir() / (name + ".png");
    if (auto failed = write_png(written, frame.width, frame.height, frame.bytes); !failed.empty())
        return ::testing::AssertionFailure() << "could not write " << written << ": " << failed;
    const auto golden = read_png(golden_path(name));
    if (!golden) return ::testing::AssertionFailure() << "no golden " << golden_path(name) << "; the frame is " << written;
    // The loop below indexes the golden with the frame's offsets, so the sizes must agree first.
    if (golden->width != frame.width || golden->height != frame.height)
        return ::testing::AssertionFailure() << "the golden is " << golden->width << " x " << golden->height
                                             << ", the frame " << frame.width << " x " << frame.height;
    size_t beyond = 0;
    size_t first = frame.bytes.size();
    for (size_t i = 0; i < frame.bytes.size(); i += 4) {
        bool differs = false;
        for (size_t c = 0; c < 4; ++c)
            differs = differs || std::abs(int(frame.bytes[i + c]) - int(golden->rgba[i + c])) > tolerance;
        // A pixel counts once however many channels are off. At tolerance 2, 100 against 102
        // passes and 103 differs.
        if (differs) {
            ++beyond;
            first = std::min(first, i);
        }
    }
    const size_t pixels = size_t(frame.width) * frame.height;
    // With share 0.001, a 640 x 480 frame allows 307.2 pixels: 307 pass, 308 fail.
    if (double(beyond) > share * double(pixels)) {
        // Byte offset to pixel number: at width 640, offset 2580 is pixel 645, reported as (5, 1).
        const size_t p = first / 4;
        return ::testing::AssertionFailure() << beyond << " of " << pixels << " pixels differ from " << golden_path(name)
                                             << ", the first at (" << p % frame.width << ", " << p / frame.width
                                             << "); the frame is " << written;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace morvek_test
