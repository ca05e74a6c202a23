// The renderer facts of a diagnostic report: the adapter, the window
// surface and what the renderer found usable, as one JSON object.
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

struct SDL_Window;

namespace morvek_pc::gpu {
struct AdapterInfo;
struct SurfaceConfiguration;
}
namespace morvek_pc::renderer {
struct Renderer;
}
namespace morvek_pc::host::platform {
class Window;
}

namespace morvek_pc::diagnostics::environment {

// The kind of native window behind an SDL window: "X11", "Wayland",
// "Win32", "AppKit", "Android", else "Unknown".
std::string_view window_backend(SDL_Window* window);

// Keys sorted: "adapter", "gpu_profiling_active", "gpu_timestamps_supported",
// "present_mode", "render_pixels", "scale_factor" (null when not finite),
// "supported_msaa", "surface_format", "window_backend", "window_pixels".
nlohmann::json renderer(const gpu::AdapterInfo& adapter, const host::platform::Window& window,
                        const gpu::SurfaceConfiguration& config, const renderer::Renderer& renderer);

}  // namespace morvek_pc::diagnostics::environment
