#include "tests/support/png_writer.h"

#include <png.h>

#include <cstring>

namespace morvek_test {

std::string write_png(const std::filesystem::path& path, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& rgba) {
    if (rgba.size() != size_t(width) * height * 4) return "pixel count does not match the size";
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) return image.message;
    return {};
}

std::string write_console_png(const std::filesystem::path& path, uint32_t width, uint32_t height,
                              const std::vector<uint16_t>& colours) {
    std::vector<uint8_t> rgba;
    rgba.reserve(colours.size() * 4);
    for (uint16_t c : colours) {
        for (int shift : {0, 5, 10}) rgba.push_back(uint8_t(((c >> shift) & 31) * 255 / 31));
        rgba.push_back(c == 0 ? 0 : (c & 0x8000) ? 128 : 255);
    }
    return write_png(path, width, height, rgba);
}

}  // namespace morvek_test
