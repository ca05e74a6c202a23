/*
 * Copies rendered textures from the GPU to the CPU and saves them as PNG files. A read goes
 * through a mappable buffer whose rows are padded to the copy alignment: the copy is submitted,
 * the queue waited for, the buffer mapped, and a reader callback receives the bytes before the
 * unmap. Saving a texture builds on this by stripping the padding and putting the channels into
 * RGBA order. The off-screen render draws into a target of its own and then takes the same path.
 */
#include "pc/capture/readback.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "assets/format.h"
#include "assets/os_error.h"
#include "pc/capture/png.h"
#include "pc/renderer/renderer.h"

namespace morvek_pc::capture {

using morvek_assets::fail;

namespace {

constexpr uint32_t kTexelBytes = 4;

}  // namespace

// Clears the low bits and adds one alignment, which relies on the alignment being a power of two.
// With an alignment of 256, a width of 100 has 400 bytes, cut to 256 and raised to 512. A row that
// already fits returns early, or it would gain a whole extra step.
uint32_t row_stride(uint32_t width) {
    const uint32_t row = width * kTexelBytes;
    if (row % gpu::kCopyRowAlignment == 0) return row;
    return (row & ~(gpu::kCopyRowAlignment - 1)) + gpu::kCopyRowAlignment;
}

// The buffer must hold bytes_per_row times the texture's height, allow copying into it and mapping
// for reading, and be unmapped on entry, since the copy writes to it.
Status read_back(const gpu::Device& device, const gpu::Queue& queue, const gpu::Texture& texture,
                 const gpu::Buffer& buffer, uint32_t bytes_per_row, const Reader& reader) {
    const gpu::Extent3d size = texture.size();
    auto encoder = device.create_command_encoder("");
    encoder.copy_texture_to_buffer({texture}, {buffer, {0, bytes_per_row, size.height}}, size);
    queue.submit(encoder.finish());
    // The mapping's answer arrives inside the blocking poll, on this thread.
    // The copy waits for this queue's work only, not for a change of look
    // being prepared beside (which never draws into a read texture).
    auto answer = std::make_shared<std::optional<bool>>();
    // The copied handle refers to the same buffer and allows the mapping calls that the const
    // reference does not. The callback shares ownership of the answer, so its storage lives as
    // long as either side needs it.
    gpu::Buffer mapped = buffer;
    mapped.map_read(0, std::nullopt, [answer](bool ok) { *answer = ok; });
    device.poll(gpu::PollMode::Queue);
    // The optional separates two failures: still empty means the callback never ran during the
    // poll, false means that it ran and the mapping failed.
    if (!answer->has_value()) return fail("receiving on a closed channel");
    if (!**answer) return fail(std::string(kMapFailed));
    // The span is valid only until the unmap, so a reader must copy what it wants to keep. Its
    // status is held back until the buffer is unmapped and ready for the next copy.
    Status result = reader(mapped.mapped(), bytes_per_row);
    mapped.unmap();
    return result;
}

Readback Readback::create(const renderer::Renderer& renderer, const gpu::Texture& texture) {
    const gpu::Extent3d size = texture.size();
    Readback readback;
    readback.bytes_per_row = row_stride(size.width);
    // The product is taken in 64 bits, so a large texture does not overflow the 32-bit stride.
    readback.buffer = renderer.device.create_buffer({"Capture readback", uint64_t(readback.bytes_per_row) * size.height,
                                                     gpu::BufferUsage::CopyDst | gpu::BufferUsage::MapRead});
    return readback;
}

Status Readback::read(const renderer::Renderer& renderer, const gpu::Texture& texture, const Reader& reader) const {
    const gpu::Extent3d size = texture.size();
    // Compares the stride and the byte total, not the width itself, so a texture whose width
    // rounds up to the same stride passes if its height matches.
    if (row_stride(size.width) != bytes_per_row || uint64_t(bytes_per_row) * size.height != buffer.size())
        return fail(morvek_assets::format("A {} x {} texture does not fit this read-back buffer", size.width,
                                          size.height));
    return read_back(renderer.device, renderer.queue, texture, buffer, bytes_per_row, reader);
}

// The bytes are stored as the texture holds them: the sRGB formats go through without conversion.
Status read_texture(const renderer::Renderer& renderer, const gpu::Texture& texture,
                    const std::filesystem::path& path) {
    const gpu::TextureFormat format = texture.format();
    const bool bgra = format == gpu::TextureFormat::Bgra8Unorm || format == gpu::TextureFormat::Bgra8UnormSrgb;
    if (format != gpu::TextureFormat::Rgba8Unorm && format != gpu::TextureFormat::Rgba8UnormSrgb && !bgra)
        return fail(morvek_assets::format("Screenshot format {} is unsupported", gpu::format_name(format)));
    const gpu::Extent3d size = texture.size();
    const Readback readback = Readback::create(renderer, texture);
    const size_t row = size_t(size.width) * kTexelBytes;
    std::vector<uint8_t> pixels;
    MORVEK_TRY(readback.read(renderer, texture, [&](std::span<const uint8_t> mapped, uint32_t stride) -> Status {
        pixels.reserve(row * size.height);
        // Copies only the pixels of each row, because write_png demands exactly width × height × 4
        // bytes. A 100-pixel row with a stride of 512 contributes 400 bytes and leaves out 112.
        for (uint32_t y = 0; y < size.height; ++y) {
            const auto start = mapped.subspan(size_t(y) * stride, row);
            pixels.insert(pixels.end(), start.begin(), start.end());
        }
        return {};
    }));
    // The file is RGBA whatever the texture's order.
    if (bgra)
        for (size_t i = 0; i + 3 < pixels.size(); i += kTexelBytes) std::swap(pixels[i], pixels[i + 2]);
    MORVEK_TRY(write_png(path, size.width, size.height, pixels));
    std::cerr << "Saved " << path.string() << '\n';
    return {};
}

Result<std::filesystem::path> screenshot_file(std::string_view name) {
    const char* chosen = std::getenv("MORVEK_SCREENSHOTS");
    const std::filesystem::path folder = chosen ? std::filesystem::path(chosen) : std::filesystem::path("screenshots");
    // An empty folder path, from a variable that is set but empty, needs no creation; the file
    // name is then relative to the working folder.
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) return morvek_assets::os_fail(error.value());
    }
    return folder / morvek_assets::format("{}.png", name);
}

Result<std::filesystem::path> screenshot_path(std::string_view stem) {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    if (nanoseconds < 0) return fail("The system clock is set before 1970");
    return screenshot_file(morvek_assets::format("{}-{}", stem, nanoseconds));
}

Status render_to_png(renderer::Renderer& renderer, uint32_t width, uint32_t height, gpu::TextureFormat format,
                     const std::filesystem::path& path, const Draw& draw) {
    gpu::TextureDescriptor descriptor;
    descriptor.label = "Screenshot";
    descriptor.size = {width, height, 1};
    descriptor.format = format;
    // The target is drawn to and then copied from, so it needs both usages; read_texture could not
    // copy it without CopySrc.
    descriptor.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const gpu::Texture target = renderer.device.create_texture(descriptor);
    {
        // The scope ends the view's life before the read-back starts. A failed draw returns here
        // and writes no file.
        const gpu::TextureView view = target.create_view();
        MORVEK_TRY(draw(renderer, view));
    }
    return read_texture(renderer, target, path);
}

}  // namespace morvek_pc::capture
