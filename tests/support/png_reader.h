// PNG pictures read back for comparison with reviewed golden images:
//
//     auto golden = morvek_test::read_png(morvek_test::golden_path("default_look"));
//     EXPECT_TRUE(morvek_test::matches_golden(pixels, "default_look"));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/gpu_target.h"

namespace morvek_test {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom
};

// Any PNG as 8-bit RGBA; nothing when the file is missing or unreadable.
std::optional<Picture> read_png(const std::filesystem::path& path);

// tests/pc/renderer/goldens/<name>.png in the source tree.
std::filesystem::path golden_path(const std::string& name);

// Writes the frame to output_dir()/<name>.png, then compares it with the
// reviewed golden: every channel within `tolerance` of it, but for at most
// `share` of the pixels.
::testing::AssertionResult matches_golden(const Pixels& frame, const std::string& name, int tolerance = 2,
                                          double share = 0.001);

}  // namespace morvek_test
