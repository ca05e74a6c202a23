// Inside the GPU layer: the OpenGL 4.5 core backend and its contexts. Only
// the layer's own sources include this header (and with it epoxy).
#pragma once

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/gpu/backend.h"

struct SDL_Window;

namespace morvek_pc::gpu::gl {

using detail::BufferObject;
using detail::CommandBufferObject;
using detail::ComputePipelineObject;
using detail::DeviceCore;
using detail::Native;
using detail::PipelineLayoutObject;
using detail::QuerySetObject;
using detail::RenderPipelineObject;
using detail::SamplerObject;
using detail::ShaderModuleObject;
using detail::TextureObject;
using detail::TextureWrite;
using detail::ViewObject;

// One GL context (EGL surfaceless or an SDL window's) and the device whose
// calls it is serving, so driver messages reach that device's handler.
class Context {
public:
    virtual ~Context() = default;
    // Makes the context current on this thread unless it already is.
    void make_current();
    // The window of a window context, else null.
    virtual SDL_Window* window() const { return nullptr; }

    // Set on entry into the backend: whose handler hears driver errors and
    // what the layer was doing ("creating buffer \"Camera\"").
    DeviceCore* active = nullptr;
    std::string scope;

    // The fixed conventions and the debug callback; once, right after
    // creation.
    void initialise();

protected:
    virtual void bind() = 0;
};

struct Program {
    GLuint name = 0;
    Context* context = nullptr;
    ~Program();
};

class Backend;

struct Buffer final : Native {
    Backend* backend = nullptr;
    GLuint name = 0;
    GLsync fence = nullptr;
    ~Buffer() override;
};

struct Texture final : Native {
    Backend* backend = nullptr;
    GLuint name = 0;
    GLenum target = 0;
    ~Texture() override;
};

struct View final : Native {
    Backend* backend = nullptr;
    uint64_t id = 0;
    GLuint name = 0;
    ~View() override;
};

struct Sampler final : Native {
    Backend* backend = nullptr;
    GLuint name = 0;
    ~Sampler() override;
};

struct BlendTarget {
    bool blend = false;
    GLenum src_rgb = GL_ONE, dst_rgb = GL_ZERO, src_alpha = GL_ONE, dst_alpha = GL_ZERO;
    GLenum op_rgb = GL_FUNC_ADD, op_alpha = GL_FUNC_ADD;
    uint32_t mask = ColorWrite::All;
};

struct RenderPipeline final : Native {
    Backend* backend = nullptr;
    std::shared_ptr<Program> program;
    GLuint vao = 0;
    GLenum mode = GL_TRIANGLES;
    std::vector<BlendTarget> targets;
    bool depth_test = false;
    GLenum depth_func = GL_ALWAYS;
    bool depth_write = false;
    float bias_constant = 0.0f;
    float bias_slope = 0.0f;
    uint32_t sample_mask = ~0u;
    ~RenderPipeline() override;
};

struct ComputePipeline final : Native {
    std::shared_ptr<Program> program;
};

struct QuerySet final : Native {
    Backend* backend = nullptr;
    std::vector<GLuint> queries;
    std::vector<bool> written;
    ~QuerySet() override;
};

struct FormatGl {
    GLenum internal;
    GLenum format;
    GLenum type;
};
const FormatGl& format_gl(TextureFormat format);

class Backend final : public detail::Backend {
public:
    Backend(std::shared_ptr<Context> context, DeviceCore& core);
    ~Backend() override;

    void create_buffer(BufferObject& buffer, std::span<const uint8_t> contents) override;
    void create_texture(TextureObject& texture) override;
    void create_view(ViewObject& view) override;
    void create_sampler(SamplerObject& sampler) override;
    void create_render_pipeline(RenderPipelineObject& pipeline) override;
    void create_compute_pipeline(ComputePipelineObject& pipeline) override;
    void create_query_set(QuerySetObject& set) override;
    void write_buffer(BufferObject& buffer, uint64_t offset, std::span<const uint8_t> data) override;
    void write_texture(const TextureWrite& write) override;
    void submit(std::span<const CommandBufferObject* const> buffers) override;
    void submit_inside_paint(std::span<const CommandBufferObject* const> buffers) override;
    void request_map(BufferObject& buffer) override;
    MapResult finish_map(BufferObject& buffer, bool wait) override;
    void unmap(BufferObject& buffer) override;
    void wait_idle() override;
    bool run_native(const std::function<void()>& work) override;

    // Makes the context current and names what follows for driver messages.
    void enter(std::string scope);
    Context& context() { return *context_; }
    // A framebuffer with these colour views (in order) and depth view.
    GLuint framebuffer(const std::vector<const ViewObject*>& colors, const ViewObject* depth);
    void forget_view(uint64_t id);

private:
    class Replay;
    std::shared_ptr<Program> program(const std::vector<std::pair<const ShaderModuleObject*, std::string>>& stages,
                                     bool compute, const std::string& owner);
    bool check_bindings(GLuint program, const PipelineLayoutObject& layout, const std::string& label);

    std::shared_ptr<Context> context_;
    DeviceCore& core_;
    // Linked programs by module text and entry points; a program lives while
    // a pipeline uses it, and its entry goes with it.
    std::unordered_map<std::string, std::weak_ptr<Program>> programs_;
    std::map<std::vector<uint64_t>, GLuint> framebuffers_;
    GLuint nearest_ = 0;  // for textures read without a sampler of their own
};

}  // namespace morvek_pc::gpu::gl
