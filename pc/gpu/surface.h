// The surface of an SDL window: frames are drawn into an off-screen texture
// of the configured size (the window keeps it to its own), which `present` copies into the window (turning it
// upright, since the window's rows run bottom to top) before the swap.
#pragma once

#include <memory>
#include <vector>

#include "pc/gpu/context.h"
#include "pc/gpu/gpu.h"

namespace morvek_pc::gpu {

enum class PresentMode : uint8_t { Fifo, Immediate };  // vsync, or none

struct SurfaceCapabilities {
    std::vector<TextureFormat> formats;  // preferred first
    std::vector<PresentMode> present_modes;
};

struct SurfaceConfiguration {
    uint32_t width = 1;
    uint32_t height = 1;
    TextureFormat format = TextureFormat::Rgba8Unorm;
    PresentMode present_mode = PresentMode::Fifo;
};

class Surface {
public:
    // Fails for an instance without a window.
    static Result<Surface> create(const Instance& instance);
    // Refuses a size the device cannot make a texture of: as a device
    // error it would end the program, so a window too large for one is
    // the frame's error.
    static Status fits(const Device& device, uint32_t width, uint32_t height);

    SurfaceCapabilities capabilities() const;
    // `device` must come from the instance's adapter; sizes below 1 become 1.
    void configure(const Device& device, const SurfaceConfiguration& configuration);
    // The frame's target: render attachment, texture binding and copy source
    // and destination; made again when the configured size changes.
    Result<Texture> acquire();
    // Shows the last acquired texture and swaps.
    void present();

private:
    struct State;
    explicit Surface(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace morvek_pc::gpu
