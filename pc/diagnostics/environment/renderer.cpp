/*
 * Collects what the adapter, window, surface configuration and renderer already hold into one JSON
 * object, changing none of them. Enumerations are written as fixed names, partly through the
 * helpers here and partly through functions of the gpu namespace.
 */
#include "pc/diagnostics/environment/renderer.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "pc/gpu/gpu.h"
#include "pc/gpu/surface.h"
#include "pc/renderer/renderer.h"
#include "pc/host/platform.h"

namespace morvek_pc::diagnostics::environment {

namespace {

// Without a default label, a compiler that checks switches can point out a DeviceType added later.
// Until it has a case, such a value is reported as "Other".
std::string_view device_type_name(gpu::DeviceType type) {
    switch (type) {
        case gpu::DeviceType::IntegratedGpu: return "IntegratedGpu";
        case gpu::DeviceType::DiscreteGpu: return "DiscreteGpu";
        case gpu::DeviceType::VirtualGpu: return "VirtualGpu";
        case gpu::DeviceType::Cpu: return "Cpu";
        case gpu::DeviceType::Other: break;
    }
    return "Other";
}

// Any mode besides Immediate is written as "Fifo", so a new PresentMode needs its own branch here.
std::string_view present_mode_name(gpu::PresentMode mode) {
    return mode == gpu::PresentMode::Immediate ? "Immediate" : "Fifo";
}

}  // namespace

nlohmann::json renderer(const gpu::AdapterInfo& adapter, const host::platform::Window& window,
                        const gpu::SurfaceConfiguration& config, const renderer::Renderer& renderer) {
    nlohmann::json out = nlohmann::json::object();
    // The GL back end names its vendor and renderer in text only; it gives
    // no numeric vendor or device identifier.
    out["adapter"] = {{"name", adapter.name},
                      {"vendor_id", 0u},
                      {"device_id", 0u},
                      {"device_type", device_type_name(adapter.device_type)},
                      {"backend", gpu::backend_name(adapter.backend)},
                      {"driver", adapter.driver},
                      {"driver_info", adapter.driver_info}};
    // A braced pair of numbers becomes a JSON array, [width, height]. This size comes from the
    // surface configuration, the next from the renderer.
    out["window_pixels"] = {config.width, config.height};
    out["render_pixels"] = {renderer.size.width, renderer.size.height};
    out["window_backend"] = window_backend(window.sdl());
    const double scale = window.scale_factor();
    // JSON has no way to write infinity or NaN.
    out["scale_factor"] = std::isfinite(scale) ? nlohmann::json(scale) : nlohmann::json(nullptr);
    out["present_mode"] = present_mode_name(config.present_mode);
    out["surface_format"] = gpu::format_name(config.format);
    out["supported_msaa"] = renderer.sample_counts;
    // Supported means that a timer exists; active copies the renderer's `timing` flag. The two are
    // reported separately, so a timer that is present but idle gives true and then false.
    out["gpu_timestamps_supported"] = renderer.timer.has_value();
    out["gpu_profiling_active"] = renderer.timing;
    return out;
}

}  // namespace morvek_pc::diagnostics::environment
