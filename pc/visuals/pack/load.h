// The pieces of pack loading that other pack code shares: the image reader
// recipes and masks decode their files with, and the texture identity rule.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "assets/result.h"
#include "pc/visuals/pixels.h"
#include "pc/visuals/relief.h"

namespace morvek_pc::visuals::pack {

// Skin influences and model triangles one load may hold, over all entries.
inline constexpr uint64_t kMaxSkinWeights = 1'000'000;
inline constexpr uint64_t kMaxModelTriangles = 1'000'000;
inline constexpr size_t kMaxMotionRules = 4;
inline constexpr size_t kMaxModelPatches = 4096;
// A surface's world tile period, in world units: beyond it a texture would
// be stretched over more than any stage spans.
inline constexpr double kMaxWorldTile = 1'000'000;

// A pack PNG read within its limit and decoded; a decoding failure reads
// "{file}: {message}", the reader's own messages pass unchanged.
morvek_assets::Result<pixels::Image> read_image(const std::filesystem::path& root, const std::string& file);

// A surface's height image, or none.
const pixels::SharedImage* height_image(const relief::Surface& surface);

// 1 to 128 characters, each an ASCII letter, digit, "_" or "-".
bool valid_identity(std::string_view identity);

}  // namespace morvek_pc::visuals::pack
