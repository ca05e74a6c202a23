// Where a GPU adapter comes from: an OpenGL 4.5 core context with debug
// output, either surfaceless through EGL (headless runs and tests) or made
// for an SDL window.
#pragma once

#include <memory>

#include "pc/gpu/gpu.h"

struct SDL_Window;

namespace morvek_pc::gpu {

namespace gl {
class Context;
struct Opener;
}  // namespace gl

// What the headless adapter offers. Full reports the context's own limits;
// Downlevel reports and enforces the reduced OpenGL set (no storage buffers
// or textures, no compute, no multisampling, four colour attachments) so the
// reduced rendering path runs on the same machine. Tests choose it; nothing
// in the program does.
enum class Profile : uint8_t { Full, Downlevel };

class Instance {
public:
    // Fails when the machine has no EGL display or no GL 4.5 core context.
    static Result<Instance> headless(Profile profile = Profile::Full);

    // The SDL attributes the window's context needs: call before creating
    // the window (with SDL_WINDOW_OPENGL).
    static void prepare_window();
    // A context for the window, which must outlive the instance.
    static Result<Instance> window(SDL_Window* window);

    const Adapter& adapter() const { return adapter_; }
    const std::shared_ptr<gl::Context>& context() const { return context_; }

private:
    friend struct gl::Opener;
    Instance(std::shared_ptr<gl::Context> context, Adapter adapter)
        : context_(std::move(context)), adapter_(std::move(adapter)) {}
    std::shared_ptr<gl::Context> context_;
    Adapter adapter_;
};

}  // namespace morvek_pc::gpu
