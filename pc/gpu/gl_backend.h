// Inside the GPU layer: the OpenGL 4.5 core backend and its contexts. Only
// the layer's own sources include this header (and with it epoxy).
#pragma once

#include <epoxy/gl.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

class Builder;

// One GL context (EGL surfaceless or an SDL window's) and the device whose
// calls it is serving, so driver messages reach that device's handler.
class Context {
public:
    virtual ~Context();
    // Makes the context current on this thread unless it already is.
    void make_current();
    // Leaves it current on no thread (before the thread ends).
    void leave();
    // Makes a shared context current on the builder's thread, without the
    // window's surface where the platform allows; false where it refuses.
    bool make_current_beside();
    // What the platform keeps per thread, freed as the builder's ends.
    virtual void end_thread() {}
    // The window of a window context, else null.
    virtual SDL_Window* window() const { return nullptr; }

    // Set on entry into the backend: whose handler hears driver errors and
    // what the layer was doing ("creating buffer \"Camera\"").
    DeviceCore* active = nullptr;
    std::string scope;
    // Where the driver's messages go instead, on a context no device owns.
    std::function<void(const std::string&)> sink;

    // A second context in this one's share group, not current anywhere
    // yet; none where the platform refuses one.
    virtual std::unique_ptr<Context> share() { return nullptr; }
    // A thread beside this context that builds programs, for one device;
    // none without a shared context. Each device has its own: the driver
    // faulted in a new device's frames when it drew beside on a context
    // that had served another device's objects.
    std::unique_ptr<Builder> make_builder();

    // The fixed conventions and the debug callback; once, right after
    // creation.
    void initialise();

protected:
    virtual void bind() = 0;
    virtual bool bind_beside() {
        bind();
        return true;
    }
    virtual void unbind() = 0;

private:
    bool share_refused_ = false;
};

// A second context in the share group and the thread that owns it. Work
// posted here runs in order on that thread; what it keeps alive (the
// objects it reads) is released on the posting thread, by `release`, once
// it is done, so no object's GL name is deleted from the builder.
class Builder {
public:
    explicit Builder(std::unique_ptr<Context> context);
    ~Builder();
    // False when the shared context could not be made current on the
    // builder's thread: the builder then serves nothing.
    bool ok() const { return ok_; }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // The number of the work, counted from 1.
    uint64_t post(std::function<void(std::vector<std::string>& messages)> work, std::shared_ptr<void> keep);
    uint64_t posted() const;
    bool done(uint64_t serial) const;
    void wait(uint64_t serial) const;
    // Releases finished work on the caller's thread; gives its messages.
    std::vector<std::string> release();
    // The builder's own context, for work running on its thread.
    Context& context() { return *context_; }

private:
    struct Work {
        uint64_t serial = 0;
        std::function<void(std::vector<std::string>&)> run;
        std::shared_ptr<void> keep;
    };
    void serve();

    std::unique_ptr<Context> context_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Work> queue_;
    std::vector<Work> finished_;
    std::vector<std::string> messages_;
    uint64_t posted_ = 0;
    uint64_t completed_ = 0;
    bool stopping_ = false;
    bool started_ = false;
    bool ok_ = false;
    std::thread thread_;
};

struct Program {
    GLuint name = 0;
    Context* context = nullptr;
    // Linked on the builder: the work's number, until the first use has
    // waited for it.
    uint64_t serial = 0;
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
    bool cull_back = false;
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
    void wait_queue() override;
    bool run_native(const std::function<void()>& work) override;
    bool can_build_beside() override { return beside_builder() != nullptr; }
    void build_beside(bool on) override { beside_ = on && beside_builder() != nullptr; }
    uint64_t build_mark() override { return builder_ ? builder_->posted() : 0; }
    bool built(uint64_t mark) override;
    void submit_beside(std::shared_ptr<const CommandBufferObject> list) override;

    // Makes the context current and names what follows for driver messages.
    void enter(std::string scope);
    Context& context() { return *context_; }
    // Waits for a program linked beside, once.
    void ready(Program& program);
    // A framebuffer with these colour views (in order) and depth view.
    GLuint framebuffer(const std::vector<const ViewObject*>& colors, const ViewObject* depth);
    void forget_view(uint64_t id);

private:
    class Replay;
    // `state` tells apart pipelines of the same stages: each fixed state
    // gets a program of its own.
    std::shared_ptr<Program> program(
        const std::vector<std::pair<std::shared_ptr<ShaderModuleObject>, std::string>>& stages, bool compute,
        const std::string& owner, const std::shared_ptr<PipelineLayoutObject>& layout, const std::string& state);
    void deliver(std::vector<std::string> messages);
    // The device's builder, made when work beside is first asked for: a
    // device that never builds beside has none.
    Builder* beside_builder();

    std::shared_ptr<Context> context_;
    DeviceCore& core_;
    // Linked programs by module text, entry points and fixed state; a
    // program lives while a pipeline uses it, and its entry goes with it.
    std::unordered_map<std::string, std::weak_ptr<Program>> programs_;
    std::map<std::vector<uint64_t>, GLuint> framebuffers_;
    GLuint nearest_ = 0;  // for textures read without a sampler of their own
    std::unique_ptr<Builder> builder_;
    bool builder_asked_ = false;
    bool beside_ = false;
    // The last work this device posted, waited for before it goes.
    uint64_t last_posted_ = 0;
};

}  // namespace morvek_pc::gpu::gl
