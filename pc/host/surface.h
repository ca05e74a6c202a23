// The window surface's choices both windows make the same way: its first
// configuration, its format and when the window hears of a present.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "pc/gpu/surface.h"

namespace morvek_pc::host::surface {

// The GPU layer's default configuration at a window size, each side at
// least 1: the first offered format with vsync; none when the surface
// offers no format.
std::optional<gpu::SurfaceConfiguration> default_configuration(std::array<uint32_t, 2> size,
                                                               const gpu::SurfaceCapabilities& capabilities);
// The first format of the surface's list that is not sRGB, else `fallback`.
gpu::TextureFormat surface_format(std::span<const gpu::TextureFormat> formats, gpu::TextureFormat fallback);
// Whether the window is told a frame is about to be shown: always but with
// vsync off on a focused window.
bool notify_before_present(gpu::PresentMode mode, bool focused);

}  // namespace morvek_pc::host::surface
