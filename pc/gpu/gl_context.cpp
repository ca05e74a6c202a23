// GL contexts (EGL surfaceless and SDL window) with the layer's fixed
// conventions, and the adapter report read from the context.
// epoxy before any EGL or SDL header.
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "assets/format.h"
#include "pc/gpu/bindings.h"
#include "pc/gpu/context.h"
#include "pc/gpu/gl_backend.h"

namespace morvek_pc::gpu::gl {

using morvek_assets::fail;
using morvek_assets::format;

namespace {

// The context last bound on this thread through Context. make_current() trusts it and skips the
// bind, so code that binds another context directly has to restore the binding or this pointer.
thread_local Context* current = nullptr;

void GLAPIENTRY on_message(GLenum source, GLenum type, GLuint, GLenum, GLsizei length, const GLchar* message,
                           const void* user) {
    // Compile logs are reported with their pieces named; the rest that is
    // not an error is the driver's chatter.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    if (type != GL_DEBUG_TYPE_ERROR && type != GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR) return;
    const auto* context = static_cast<const Context*>(user);
    // A negative length means the message ends with a null character; otherwise the length counts
    // its characters.
    std::string text(message, length < 0 ? std::strlen(message) : size_t(length));
    // With the scope set to creating buffer "Camera", the text ends in (creating buffer "Camera").
    if (!context->scope.empty()) text += " (" + context->scope + ")";
    // The sink comes first, so a builder's messages are collected on its thread and do not reach a
    // device handler from there. With neither a sink nor an active device, nobody can take the
    // error and the program ends.
    if (context->sink)
        context->sink(text);
    else if (context->active)
        context->active->error(text);
    else
        end_program_on_error(text);
}

// The value starts at 0 because a failed query writes nothing: a name the driver does not know
// reads as a limit of 0.
GLint get(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLint get_index(GLenum name, GLuint index) {
    GLint value = 0;
    glGetIntegeri_v(name, index, &value);
    return value;
}

// A plain cast would turn a negative answer into a huge limit, -4 into 4294967292.
uint32_t at_least_zero(GLint value) { return value < 0 ? 0 : uint32_t(value); }

// glGetString gives null on failure, and a std::string must not be built from null.
std::string text(GLenum name) {
    const auto* value = reinterpret_cast<const char*>(glGetString(name));
    return value ? value : "";
}

// Needs the context current on this thread. Where one limit covers several shader stages or axes,
// the smallest of the driver's values is taken, so that it holds for each of them.
Limits read_limits() {
    Limits l;
    const uint32_t texture_size = at_least_zero(get(GL_MAX_TEXTURE_SIZE));
    l.max_texture_dimension_1d = texture_size;
    l.max_texture_dimension_2d = texture_size;
    l.max_texture_dimension_3d = at_least_zero(get(GL_MAX_3D_TEXTURE_SIZE));
    l.max_texture_array_layers = at_least_zero(get(GL_MAX_ARRAY_TEXTURE_LAYERS));
    // The binding table gives every group 16 points of each kind and every
    // texture two units.
    l.max_bind_groups = std::min({bindings::kGroups,
                                  at_least_zero(get(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS)) / (2 * bindings::kPerGroup),
                                  at_least_zero(get(GL_MAX_UNIFORM_BUFFER_BINDINGS)) / bindings::kPerGroup,
                                  at_least_zero(get(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS)) / bindings::kPerGroup});
    // Image units are the scarce resource behind both limits below. If the stages offer 32, 32 and
    // 16 units, this is 16, which gives 16 samplers but only 8 sampled textures.
    const uint32_t units =
        at_least_zero(std::min({get(GL_MAX_TEXTURE_IMAGE_UNITS), get(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS),
                                get(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS)}));
    // A compared depth texture that is also loaded takes two units.
    l.max_sampled_textures_per_shader_stage = units / 2;
    l.max_samplers_per_shader_stage = units;
    // Only the fragment and compute stages are asked, so this limit says nothing about storage
    // buffers in the vertex stage.
    l.max_storage_buffers_per_shader_stage =
        at_least_zero(std::min(get(GL_MAX_FRAGMENT_SHADER_STORAGE_BLOCKS), get(GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS)));
    // With fewer image units than kBufferPoints, no storage textures are offered at all, whatever
    // the stages report for themselves.
    l.max_storage_textures_per_shader_stage =
        at_least_zero(get(GL_MAX_IMAGE_UNITS)) < bindings::kBufferPoints
            ? 0
            : at_least_zero(std::min(get(GL_MAX_FRAGMENT_IMAGE_UNIFORMS), get(GL_MAX_COMPUTE_IMAGE_UNIFORMS)));
    l.max_uniform_buffers_per_shader_stage = at_least_zero(std::min(
        {get(GL_MAX_VERTEX_UNIFORM_BLOCKS), get(GL_MAX_FRAGMENT_UNIFORM_BLOCKS), get(GL_MAX_COMPUTE_UNIFORM_BLOCKS)}));
    l.max_uniform_buffer_binding_size = at_least_zero(get(GL_MAX_UNIFORM_BLOCK_SIZE));
    GLint64 storage = 0;
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &storage);
    // The driver answers in 64 bits and the limit holds 32. A size of 4 GiB or more becomes
    // 4294967295 instead of wrapping round to a small number.
    l.max_storage_buffer_binding_size = uint32_t(std::clamp<GLint64>(storage, 0, UINT32_MAX));
    l.max_vertex_buffers = at_least_zero(get(GL_MAX_VERTEX_ATTRIB_BINDINGS));
    // GL sets no bound of its own on a buffer's size.
    l.max_buffer_size = std::max<uint64_t>(l.max_buffer_size, l.max_storage_buffer_binding_size);
    l.max_vertex_attributes = at_least_zero(get(GL_MAX_VERTEX_ATTRIBS));
    l.max_vertex_buffer_array_stride = at_least_zero(get(GL_MAX_VERTEX_ATTRIB_STRIDE));
    l.min_uniform_buffer_offset_alignment = at_least_zero(get(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT));
    l.min_storage_buffer_offset_alignment = at_least_zero(get(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT));
    // gl_Position takes four of the vertex outputs.
    l.max_inter_stage_shader_components =
        at_least_zero(std::min(get(GL_MAX_VERTEX_OUTPUT_COMPONENTS), get(GL_MAX_FRAGMENT_INPUT_COMPONENTS)) - 4);
    l.max_color_attachments = at_least_zero(std::min(get(GL_MAX_COLOR_ATTACHMENTS), get(GL_MAX_DRAW_BUFFERS)));
    // Counts 16 bytes for each attachment, the size of four 32-bit channels: 8 attachments give
    // 128 bytes.
    l.max_color_attachment_bytes_per_sample = l.max_color_attachments * 16;
    l.max_compute_workgroup_storage_size = at_least_zero(get(GL_MAX_COMPUTE_SHARED_MEMORY_SIZE));
    l.max_compute_invocations_per_workgroup = at_least_zero(get(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS));
    l.max_compute_workgroup_size_x = at_least_zero(get_index(GL_MAX_COMPUTE_WORK_GROUP_SIZE, 0));
    l.max_compute_workgroup_size_y = at_least_zero(get_index(GL_MAX_COMPUTE_WORK_GROUP_SIZE, 1));
    l.max_compute_workgroup_size_z = at_least_zero(get_index(GL_MAX_COMPUTE_WORK_GROUP_SIZE, 2));
    // The driver has a count for each axis but the limit is a single number, so the smallest axis
    // decides.
    l.max_compute_workgroups_per_dimension = at_least_zero(
        std::min({get_index(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0), get_index(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 1),
                  get_index(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 2)}));
    return l;
}

// Asks the driver what it supports for the GL internal format behind f. Only full support counts:
// an answer of support with caveats leaves the flag false.
FormatFlags read_format(TextureFormat f) {
    const GLenum internal = format_gl(f).internal;
    auto query = [&](GLenum target, GLenum name) {
        GLint value = 0;
        glGetInternalformativ(target, internal, name, 1, &value);
        return value;
    };
    FormatFlags flags;
    // Integer and depth formats are never reported as blendable or resolvable, whatever the driver
    // answers. Depth formats can still be renderable and filterable.
    const bool colour = !is_integer(f) && !is_depth(f);
    flags.renderable = query(GL_TEXTURE_2D, GL_FRAMEBUFFER_RENDERABLE) == GL_FULL_SUPPORT;
    flags.blendable = colour && flags.renderable && query(GL_TEXTURE_2D, GL_FRAMEBUFFER_BLEND) == GL_FULL_SUPPORT;
    flags.filterable = !is_integer(f) && query(GL_TEXTURE_2D, GL_FILTER) == GL_FULL_SUPPORT;
    // The number of sample counts is read first to size the list. When it is 0 the list stays
    // empty, the second query is skipped and only the single-sample entry remains.
    const GLint count = query(GL_TEXTURE_2D_MULTISAMPLE, GL_NUM_SAMPLE_COUNTS);
    std::vector<GLint> samples(size_t(std::max(count, 0)));
    if (count > 0) glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, internal, GL_SAMPLES, count, samples.data());
    flags.sample_counts = {1};
    // Counts other than these powers of two are dropped. A driver offering 16, 8, 6, 4 and 2
    // leaves 1, 16, 8, 4, 2 here, which the sort turns into 1, 2, 4, 8, 16.
    for (const GLint s : samples)
        if (s == 2 || s == 4 || s == 8 || s == 16) flags.sample_counts.push_back(uint32_t(s));
    std::sort(flags.sample_counts.begin(), flags.sample_counts.end());
    // The list always holds 1, so more than one entry means the format has a multisampled form to
    // resolve from.
    flags.resolvable = colour && flags.renderable && flags.sample_counts.size() > 1;
    return flags;
}

// Reads everything from the context current on this thread, so that context must be bound and
// already known to be recent enough for the queries.
AdapterReport read_report(Profile profile) {
    AdapterReport report;
    report.info.name = text(GL_RENDERER);
    report.info.vendor = text(GL_VENDOR);
    report.info.driver_info = text(GL_VERSION);
    // "4.5 (Core Profile) Mesa 22.3.6": the driver is what follows the
    // version number and profile.
    std::string driver = report.info.driver_info;
    // The example loses "4.5 " here and "(Core Profile) " below, which leaves "Mesa 22.3.6". A
    // version without a space is kept whole, and one that ends at the closing bracket gives an
    // empty driver.
    if (auto space = driver.find(' '); space != std::string::npos) driver = driver.substr(space + 1);
    if (driver.starts_with("(")) {
        auto close = driver.find(") ");
        driver = close == std::string::npos ? "" : driver.substr(close + 2);
    }
    report.info.driver = driver;
    const std::string& name = report.info.name;
    // GL has no query for the kind of device, so software renderers are known by name and
    // everything else is reported as Other.
    const bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                          name.find("SwiftShader") != std::string::npos;
    report.info.device_type = software ? DeviceType::Cpu : DeviceType::Other;
    report.info.backend = gpu::Backend::Gl;
    report.features = Feature::TextureAdapterSpecificFormatFeatures;
    GLint bits = 0;
    // A counter of 0 bits is how GL says that it has no timestamps; the three timestamp features
    // then stay off together.
    glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &bits);
    if (bits > 0)
        report.features |=
            Feature::TimestampQuery | Feature::TimestampQueryInsideEncoders | Feature::TimestampQueryInsidePasses;
    report.limits = read_limits();
    // The index is cast straight to the enum, so the formats must be numbered from 0 without gaps
    // up to kTextureFormatCount.
    for (size_t i = 0; i < kTextureFormatCount; ++i) report.formats[i] = read_format(TextureFormat(i));
    return profile == Profile::Downlevel ? downlevel(std::move(report)) : report;
}

// Binds without any surface. The creation attributes, with their EGL_NONE at the end, are kept so
// that share() can ask for a context of the same version, profile and flags.
class EglContext final : public Context {
public:
    EglContext(EGLDisplay display, EGLContext context, std::vector<EGLint> attributes)
        : display_(display), context_(context), attributes_(std::move(attributes)) {}
    ~EglContext() override {
        // Unbound first, because EGL puts off destroying a context that is still current. Clearing
        // the pointer also keeps a later Context at the same address from passing for the bound
        // one.
        if (current == this) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            current = nullptr;
        }
        eglDestroyContext(display_, context_);
    }

    std::unique_ptr<Context> share() override {
        EGLContext shared = eglCreateContext(display_, EGL_NO_CONFIG_KHR, context_, attributes_.data());
        if (shared == EGL_NO_CONTEXT) return nullptr;
        return std::make_unique<EglContext>(display_, shared, attributes_);
    }

protected:
    void bind() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }
    void unbind() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
    // Unlike bind(), this passes on EGL's answer, which lets make_current_beside() report the
    // refusal to the builder.
    bool bind_beside() override {
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }

private:
    EGLDisplay display_;
    EGLContext context_;
    std::vector<EGLint> attributes_;
};

// Owns the GL context but not the window, which has to stay alive for as long as the context is
// bound to it or shared from.
class WindowContext final : public Context {
public:
    WindowContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~WindowContext() override {
        if (current == this) current = nullptr;
        SDL_GL_DeleteContext(context_);
    }
    SDL_Window* window() const override { return window_; }

    // Made from the window's thread with the window's context current,
    // which it is again afterwards.
    std::unique_ptr<Context> share() override {
        // SDL's offscreen driver binds no context on a second thread, and a
        // shared context made there leaves an ended EGL display current for
        // later EGL contexts of the process: no builder beside it.
        if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::strcmp(driver, "offscreen") == 0)
            return nullptr;
        // SDL shares with whichever context is current, so this one must be bound before the new
        // one is created.
        make_current();
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        SDL_GLContext shared = SDL_GL_CreateContext(window_);
        // SDL keeps this attribute for the whole process. Left at 1, the next context created
        // would join the share group too.
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        // Creating a context makes it current in SDL while the thread's pointer still names this
        // one. make_current() would see no change and return early, so the bind is called
        // directly, and before the null test so that a failure restores it as well.
        bind();
        if (!shared) return nullptr;
        return std::make_unique<WindowContext>(window_, shared);
    }

protected:
    void bind() override { SDL_GL_MakeCurrent(window_, context_); }
    void unbind() override { SDL_GL_MakeCurrent(window_, nullptr); }
    // The window's surface may be current on one thread only: without it
    // first, with it where the platform needs a surface.
    // SDL may accept a binding without a surface and still leave nothing
    // current, so each try is asked whether the driver answers.
    bool bind_beside() override {
        if (SDL_GL_MakeCurrent(nullptr, context_) == 0 && glGetString(GL_VERSION) != nullptr) return true;
        return SDL_GL_MakeCurrent(window_, context_) == 0 && glGetString(GL_VERSION) != nullptr;
    }
    // The builder runs on a std::thread, which SDL did not start and whose per-thread data it does
    // not free by itself.
    void end_thread() override { SDL_TLSCleanup(); }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

// Devices opened from one adapter all hold the same context. It is made current before the Backend
// is constructed, so the constructor may make GL calls.
class GlAdapter final : public detail::AdapterCore {
public:
    explicit GlAdapter(std::shared_ptr<Context> context) : context_(std::move(context)) {}
    Result<std::unique_ptr<detail::Backend>> open(DeviceCore& core) override {
        context_->make_current();
        return std::unique_ptr<detail::Backend>(std::make_unique<Backend>(context_, core));
    }

private:
    std::shared_ptr<Context> context_;
};

}  // namespace

// The devices on a context hold it, and their builders, until they go: a
// builder's thread ends before the context it shares with.
Context::~Context() = default;

std::unique_ptr<Builder> Context::make_builder() {
    // A refusal is remembered for the life of the context, so later calls return at once instead
    // of creating another context and thread.
    if (share_refused_) return nullptr;
    std::unique_ptr<Builder> made;
    if (auto shared = share()) made = std::make_unique<Builder>(std::move(shared));
    // A builder whose thread could not bind the context is destroyed on return. Its thread has
    // already left serve(), so the join in its destructor is short.
    if (!made || !made->ok()) {
        share_refused_ = true;
        return nullptr;
    }
    return made;
}

// Cheap to call on every entry into the backend: it only binds when the thread's pointer names
// another context or none.
void Context::make_current() {
    if (current == this) return;
    bind();
    current = this;
}

bool Context::make_current_beside() {
    // A platform may accept the binding and still leave no context current
    // on this thread: the driver then answers nothing.
    if (!bind_beside() || glGetString(GL_VERSION) == nullptr) {
        // The binding may have been half accepted, so it is undone. The thread's pointer is left
        // alone, and this context does not count as current.
        unbind();
        return false;
    }
    current = this;
    return true;
}

// Does nothing on a thread where this context is not the current one, so it cannot unbind another
// context.
void Context::leave() {
    if (current != this) return;
    unbind();
    current = nullptr;
}

void Context::initialise() {
    make_current();
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output calls on_message on the calling thread, inside the GL call that caused
    // it. The scope and active device therefore still describe that call, and a builder's message
    // list is touched only by its own thread.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(on_message, this);
    // Later settings override earlier ones, so all messages are switched off first and the two
    // wanted types are switched back on.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    // Clip depth 0 to 1 and row 0 at the top of the picture; the flip this
    // brings negates the winding, so clockwise stays front-facing.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glFrontFace(GL_CW);
    glDisable(GL_CULL_FACE);
    // Shader output is stored as written, with no linear to sRGB conversion by GL.
    glDisable(GL_FRAMEBUFFER_SRGB);
    // Rows are packed without padding. At GL's default alignment of 4, a row of 3 one-byte texels
    // would take 4 bytes; here it takes 3.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// Opened by the two factories below.
struct Opener {
    static Result<Instance> finish(std::shared_ptr<Context> context, Profile profile) {
        context->initialise();
        const GLint major = get(GL_MAJOR_VERSION), minor = get(GL_MINOR_VERSION);
        // 4.4 is refused while 4.5, 4.6 and any higher major version pass. The check comes before
        // read_report(), whose queries rely on that version.
        if (major < 4 || (major == 4 && minor < 5))
            return fail(format("OpenGL 4.5 is needed; the driver offers {}.{}", major, minor));
        auto adapter = std::make_shared<GlAdapter>(context);
        adapter->report = read_report(profile);
        return Instance(std::move(context), Adapter(std::move(adapter)));
    }
};

}  // namespace morvek_pc::gpu::gl

namespace morvek_pc::gpu {

using morvek_assets::fail;

Result<Instance> Instance::headless(Profile profile) {
    // Asked without a display because this is a client extension: it tells whether the surfaceless
    // platform can be requested at all. The display's own extensions can only be read after
    // eglInitialize.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        return fail("No EGL display: the surfaceless EGL platform is not available");
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return fail("No EGL display: the surfaceless EGL display does not initialise");
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") ||
        !epoxy_has_egl_extension(display, "EGL_KHR_no_config_context"))
        return fail("The EGL display offers no surfaceless contexts");
    // EGL creates contexts for the API bound at the time, which is OpenGL ES unless changed, so
    // this must precede eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("The EGL display offers no OpenGL");
    const bool robust = epoxy_has_egl_extension(display, "EGL_EXT_create_context_robustness");
    std::vector<EGLint> attributes{EGL_CONTEXT_MAJOR_VERSION,       4,
                                   EGL_CONTEXT_MINOR_VERSION,       5,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                   EGL_CONTEXT_OPENGL_DEBUG,        EGL_TRUE};
    // Out-of-range vertex reads give zeros instead of undefined results.
    if (robust) attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_ROBUST_ACCESS, EGL_TRUE});
    // EGL reads the list up to this end mark, so it goes in after the optional robustness pair.
    attributes.push_back(EGL_NONE);
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes.data());
    if (context == EGL_NO_CONTEXT) return fail("The EGL display offers no OpenGL 4.5 core context");
    return gl::Opener::finish(std::make_shared<gl::EglContext>(display, context, std::move(attributes)), profile);
}

// SDL reads these attributes when it creates the window and the context, so this has to run before
// the window is made.
void Instance::prepare_window() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG | SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Frames are drawn off screen and blitted into the window.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
}

// The window must have been created for OpenGL with the attributes from prepare_window() in force.
// Its context is left current on the calling thread.
Result<Instance> Instance::window(SDL_Window* window) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        // Some drivers have no robust contexts.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
        context = SDL_GL_CreateContext(window);
    }
    // After two failures the SDL error is the one from the second try, without robust access.
    if (!context) return fail(morvek_assets::format("No OpenGL 4.5 core context for the window: {}", SDL_GetError()));
    return gl::Opener::finish(std::make_shared<gl::WindowContext>(window, context), Profile::Full);
}

}  // namespace morvek_pc::gpu
