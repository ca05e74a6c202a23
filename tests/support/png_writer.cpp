/*
 * Passes RGBA pictures to the capture code's PNG writer and turns its result into an error text,
 * after expanding console colour words to RGBA where needed.
 */
#include "tests/support/png_writer.h"

#include "pc/capture/png.h"

namespace morvek_test {

std::string write_png(const std::filesystem::path& path, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& rgba) {
    const auto written = morvek_pc::capture::write_png(path, width, height, rgba);
    return written.ok() ? std::string() : written.error();
}

std::string write_console_png(const std::filesystem::path& path, uint32_t width, uint32_t height,
                              const std::vector<uint16_t>& colours) {
    std::vector<uint8_t> rgba;
    rgba.reserve(colours.size() * 4);
    for (uint16_t c : colours) {
        // Scales 0..31 to 0..255, rounding down: 16 becomes 131.
        for (int shift : {0, 5, 10}) rgba.push_back(uint8_t(((c >> shift) & 31) * 255 / 31));
        // Only the whole word 0 is transparent; 0x8000 is black at half opacity.
        rgba.push_back(c == 0 ? 0 : (c & 0x8000) ? 128 : 255);
    }
    return write_png(path, width, height, rgba);
}

}  // namespace morvek_test
