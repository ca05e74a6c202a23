// Pictures out of an exported video, decoded by ffmpeg, and a rough
// measure of what they show.
//
//     auto picture = decoded_frame(video, 20, output_dir() / "frame.png");
//     EXPECT_GT(sampled_colours(*picture), 20u);
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "tests/support/png_reader.h"
#include "tests/support/process.h"

namespace morvek_test {

// Frame `n` scaled to 960 × 540 and written to `png` (replaced) for a person
// to look at; nothing when ffmpeg cannot decode it.
inline std::optional<Picture> decoded_frame(const std::filesystem::path& video, unsigned n,
                                            const std::filesystem::path& png) {
    std::filesystem::remove(png);
    const auto decoded =
        run({"ffmpeg", "-v", "error", "-i", video.string(), "-vf",
             "select=eq(n\\," + std::to_string(n) + "),scale=960:540", "-frames:v", "1", png.string()});
    if (decoded.status != 0) return std::nullopt;
    return read_png(png);
}

// The distinct colours of every 97th pixel.
inline size_t sampled_colours(const Picture& picture) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4 * 97)
        colours.insert(uint32_t(picture.rgba[i]) << 16 | uint32_t(picture.rgba[i + 1]) << 8 | picture.rgba[i + 2]);
    return colours.size();
}

}  // namespace morvek_test
