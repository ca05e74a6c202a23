// Pixels the GPU rendered, read back to the CPU: a reusable read-back
// buffer for callers that read frame after frame, one texture written as a
// PNG file (every screenshot, capture and preview ends there), the
// screenshot file names and an off-screen render written as a PNG. Every
// operation blocks the calling thread until the GPU has finished the work
// submitted on its queue (not work beside it).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "assets/result.h"
#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer {
struct Renderer;
}

namespace morvek_pc::capture {

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr std::string_view kMapFailed = "Error occurred when trying to async map a buffer";

// The bytes between the starts of two rows in a read-back buffer: width ×
// 4 raised to the copy alignment.
uint32_t row_stride(uint32_t width);

// Takes the mapped buffer: height rows of `bytes_per_row` bytes, each the
// row's pixels and then its tail up to the stride.
using Reader = std::function<Status(std::span<const uint8_t> mapped, uint32_t bytes_per_row)>;

// The shared read-back: the texture copied into the buffer (rows at
// `bytes_per_row`), the queue waited for, the buffer mapped and handed to
// the reader, then unmapped again whatever the reader answered.
Status read_back(const gpu::Device& device, const gpu::Queue& queue, const gpu::Texture& texture,
                 const gpu::Buffer& buffer, uint32_t bytes_per_row, const Reader& reader);

// A read-back buffer for textures of one size, unmapped between reads. The
// renderer is used only for its device and queue.
struct Readback {
    gpu::Buffer buffer;  // "Capture readback"
    uint32_t bytes_per_row = 0;

    static Readback create(const renderer::Renderer& renderer, const gpu::Texture& texture);
    // The reader's result, or the read-back's failure; a texture of another
    // size is refused.
    Status read(const renderer::Renderer& renderer, const gpu::Texture& texture, const Reader& reader) const;
};

// The texture (Rgba8Unorm, Bgra8Unorm or their sRGB forms) as an RGBA PNG
// file, then "Saved {path}" on standard error. Another format is refused
// before any GPU work.
Status read_texture(const renderer::Renderer& renderer, const gpu::Texture& texture,
                    const std::filesystem::path& path);

// A new file name "{stem}-{nanoseconds since 1970}.png" in the screenshot
// folder (MORVEK_SCREENSHOTS, else "screenshots" in the working folder),
// which is created with its parents; the file is not.
Result<std::filesystem::path> screenshot_path(std::string_view stem);
// The file "{name}.png" in the same folder, created the same way, for a
// name that is unique by itself; a file of that name is replaced.
Result<std::filesystem::path> screenshot_file(std::string_view name);

// Paints into the view; its failure is returned unchanged.
using Draw = std::function<Status(renderer::Renderer& renderer, const gpu::TextureView& target)>;

// A "Screenshot" target of the size and format drawn by `draw`, then
// written with `read_texture`.
Status render_to_png(renderer::Renderer& renderer, uint32_t width, uint32_t height, gpu::TextureFormat format,
                     const std::filesystem::path& path, const Draw& draw);

}  // namespace morvek_pc::capture
