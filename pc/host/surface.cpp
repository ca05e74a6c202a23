/*
 * Picks a surface's settings from the lists it offers, where the order of a list decides, and says
 * when a present is announced.
 */
#include "pc/host/surface.h"

#include <algorithm>

namespace morvek_pc::host::surface {

std::optional<gpu::SurfaceConfiguration> default_configuration(std::array<uint32_t, 2> size,
                                                               const gpu::SurfaceCapabilities& capabilities) {
    // front() below needs at least one entry.
    if (capabilities.formats.empty()) return std::nullopt;
    // A window of 0 × 600 gives a surface of 1 × 600.
    return gpu::SurfaceConfiguration{std::max(size[0], 1u), std::max(size[1], 1u), capabilities.formats.front(),
                                     gpu::PresentMode::Fifo};
}

gpu::TextureFormat surface_format(std::span<const gpu::TextureFormat> formats, gpu::TextureFormat fallback) {
    for (const gpu::TextureFormat format : formats)
        if (format != gpu::TextureFormat::Rgba8UnormSrgb) return format;
    return fallback;
}

bool notify_before_present(gpu::PresentMode mode, bool focused) { return mode == gpu::PresentMode::Fifo || !focused; }

}  // namespace morvek_pc::host::surface
