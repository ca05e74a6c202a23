#include "pc/capture/png.h"

#include <png.h>

#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "pc/storage/storage.h"

namespace morvek_pc::capture {

morvek_assets::Status write_png(const std::filesystem::path& path, uint32_t width, uint32_t height,
                                std::span<const uint8_t> rgba) {
    if (rgba.size() != size_t(width) * height * 4) return morvek_assets::fail("PNG pixels do not match the size");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // Encoded whole into memory first (the bound is the encoder's own worst
    // case), so that the file's errors are the system's and the encoder's
    // are the encoder's.
    std::vector<uint8_t> encoded(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = encoded.size();
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, rgba.data(), 0, nullptr)) {
        const std::string message = image.message;
        png_image_free(&image);
        return morvek_assets::fail(message);
    }
    // The folder first, so that its failure names the picture as the save's own do.
    std::error_code ec;
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return morvek_assets::Error{"Save " + path.string() + ": " + ec.message(), ec.value()};
    // Whole or not at all: a picture cut short by a full disk or Ctrl+C
    // never stands where a finished one is expected.
    return storage::atomic_write(path, morvek_assets::ByteSpan(encoded.data(), size));
}

}  // namespace morvek_pc::capture
