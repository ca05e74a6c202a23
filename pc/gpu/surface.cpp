// The window surface.
#include "pc/gpu/surface.h"

#include <epoxy/gl.h>
// epoxy before SDL.
#include <SDL.h>

#include <algorithm>

#include "assets/format.h"
#include "pc/gpu/gl_backend.h"

namespace morvek_pc::gpu {

// Copies of a Surface share one State through its shared_ptr, so the destructor runs once, when
// the last copy goes.
struct Surface::State {
    std::shared_ptr<gl::Context> context;
    Device device;
    SurfaceConfiguration configuration;
    Texture texture;
    GLuint framebuffer = 0;
    GLuint framebuffer_texture = 0;  // the texture `framebuffer` reads

    // The framebuffer is a bare GL name, so its context must be current when it is deleted. It
    // stays 0 until `present` first needs it, and a surface that never presented makes no GL call
    // here.
    ~State() {
        if (framebuffer) {
            context->make_current();
            glDeleteFramebuffers(1, &framebuffer);
        }
    }
};

Result<Surface> Surface::create(const Instance& instance) {
    if (!instance.context() || !instance.context()->window())
        return morvek_assets::fail("A surface needs a window instance");
    auto state = std::make_shared<State>();
    state->context = instance.context();
    return Surface(std::move(state));
}

// The limit itself is allowed: with a largest side of 16384, 16384 passes and 16385 fails.
// `acquire` asks this before it makes a texture.
Status Surface::fits(const Device& device, uint32_t width, uint32_t height) {
    const uint32_t largest = device.limits().max_texture_dimension_2d;
    if (width > largest || height > largest)
        return morvek_assets::fail(
            morvek_assets::format("Surface of {} x {} exceeds the device's texture limits", width, height));
    return {};
}

SurfaceCapabilities Surface::capabilities() const {
    return {{TextureFormat::Rgba8Unorm, TextureFormat::Rgba8UnormSrgb}, {PresentMode::Fifo, PresentMode::Immediate}};
}

// Only stores the wish and sets the swap interval; the texture is left to the next `acquire`,
// which compares it with the values kept here. SDL applies the interval to the current context,
// hence `make_current` first.
void Surface::configure(const Device& device, const SurfaceConfiguration& configuration) {
    auto& s = *state_;
    s.device = device;
    s.configuration = configuration;
    s.configuration.width = std::max(1u, configuration.width);
    s.configuration.height = std::max(1u, configuration.height);
    s.context->make_current();
    SDL_GL_SetSwapInterval(configuration.present_mode == PresentMode::Fifo ? 1 : 0);
}

Result<Texture> Surface::acquire() {
    auto& s = *state_;
    if (!s.device) return morvek_assets::fail("The surface is not configured");
    s.context->make_current();
    // The configured size, which the window keeps to its real one: SDL's
    // drawable size is the size it last asked for, granted or not.
    const uint32_t w = s.configuration.width;
    const uint32_t h = s.configuration.height;
    // The comparison is with the texture itself, so configuring again with the same size and
    // format keeps the texture.
    if (!s.texture || s.texture.size().width != w || s.texture.size().height != h ||
        s.texture.format() != s.configuration.format) {
        MORVEK_TRY(fits(s.device, w, h));
        TextureDescriptor d;
        d.label = "Surface";
        d.size = {w, h, 1};
        d.format = s.configuration.format;
        d.usage = TextureUsage::RenderAttachment | TextureUsage::TextureBinding | TextureUsage::CopySrc |
                  TextureUsage::CopyDst;
        s.texture = s.device.create_texture(d);
        if (!s.texture.valid()) return morvek_assets::fail("The surface texture cannot be made");
    }
    return s.texture;
}

void Surface::present() {
    auto& s = *state_;
    // Before the first `acquire` there is nothing to show, and the window is not swapped either.
    if (!s.texture || !s.texture.object()->native) return;
    s.context->make_current();
    const GLuint name = static_cast<const gl::Texture&>(*s.texture.object()->native).name;
    if (s.framebuffer_texture != name) {
        // Made on first use, then kept for later textures; only the attachment changes with the
        // texture's name.
        if (!s.framebuffer) glCreateFramebuffers(1, &s.framebuffer);
        glNamedFramebufferTexture(s.framebuffer, GL_COLOR_ATTACHMENT0, name, 0);
        glNamedFramebufferReadBuffer(s.framebuffer, GL_COLOR_ATTACHMENT0);
        s.framebuffer_texture = name;
    }
    // Source and destination both have the texture's size, so the blit copies pixel for pixel. At
    // a height of 720, texture row 0 lands in window row 719.
    const auto size = s.texture.size();
    const GLint width = GLint(size.width);
    const GLint height = GLint(size.height);
    // The scissor box also clips blits, so a test left on by earlier drawing would update only
    // part of the window.
    glDisable(GL_SCISSOR_TEST);
    // Row 0 of the texture is the top of the picture; the window's row 0 is
    // its bottom.
    glBlitNamedFramebuffer(s.framebuffer, 0, 0, 0, GLint(size.width), GLint(size.height), 0, height, width, 0,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(s.context->window());
}

}  // namespace morvek_pc::gpu
