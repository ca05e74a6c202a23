// Writes pictures a person may look at after a test run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvek_test {

// 8-bit RGBA rows, top to bottom. Returns an empty text, or what failed.
std::string write_png(const std::filesystem::path& path, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& rgba);

// 16-bit console colour words (5 bits per channel, red lowest; the word 0
// transparent, bit 15 half opacity).
std::string write_console_png(const std::filesystem::path& path, uint32_t width, uint32_t height,
                              const std::vector<uint16_t>& colours);

}  // namespace morvek_test
