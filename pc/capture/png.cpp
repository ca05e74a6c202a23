#include "pc/capture/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/os_error.h"

namespace morvek_pc::capture {

namespace {

// Bytes of the stream buffer: a few large writes instead of many small.
constexpr size_t kWriteBuffer = size_t{1} << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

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
    // The buffer outlives the stream, which may flush into it on closing.
    std::vector<char> buffer(kWriteBuffer);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return morvek_assets::os_fail(errno);
    std::setvbuf(file.get(), buffer.data(), _IOFBF, buffer.size());
    if (std::fwrite(encoded.data(), 1, size, file.get()) != size) return morvek_assets::os_fail(errno);
    if (std::fflush(file.get()) != 0) return morvek_assets::os_fail(errno);
    if (std::fclose(file.release()) != 0) return morvek_assets::os_fail(errno);
    return {};
}

}  // namespace morvek_pc::capture
