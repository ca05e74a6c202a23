// The OpenGL 4.5 core backend: immutable storage cleared to zero, views
// through glTextureView, programs linked once per module text, entry
// points and fixed state, and a replay of each recorded command list at
// submission.
#include "pc/gpu/gl_backend.h"

#include <algorithm>
#include <cstring>

#include "assets/format.h"
#include "pc/gpu/bindings.h"

namespace morvek_pc::gpu::gl {

using detail::named;
using morvek_assets::format;

namespace {

// What a compute pass may have written, made visible to every later use
// (vertex fetch, storage and image access, texture reads, copies).
constexpr GLbitfield kAfterShaderWrites =
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_ELEMENT_ARRAY_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT |
    GL_TEXTURE_FETCH_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_COMMAND_BARRIER_BIT |
    GL_PIXEL_BUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT |
    GL_FRAMEBUFFER_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT | GL_QUERY_BUFFER_BARRIER_BIT;

// GL truncates nothing for us: labels longer than its maximum are an error.
constexpr size_t kMaxLabel = 255;

// Cuts by bytes and passes the length explicitly: a label of 300 bytes is set as its first 255.
// The object must already exist, so a name that was merely generated cannot be labelled yet.
void label(GLenum kind, GLuint name, const std::string& text) {
    const std::string shown = text.substr(0, kMaxLabel);
    glObjectLabel(kind, name, GLsizei(shown.size()), shown.c_str());
}

// Internal format, transfer format and component type, in the same enumerator order as the facts
// table. The two BGRA formats share storage formats with their RGBA counterparts; the GL_BGRA
// transfer format makes the driver swap red and blue on upload and readback. Integer formats need
// the _INTEGER transfer enums.
constexpr std::array<FormatGl, kTextureFormatCount> kFormats{{
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
    {GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_R32F, GL_RED, GL_FLOAT},
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {GL_RG32F, GL_RG, GL_FLOAT},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE},
}};

GLenum compare_gl(CompareFunction f) {
    switch (f) {
        case CompareFunction::Never: return GL_NEVER;
        case CompareFunction::Less: return GL_LESS;
        case CompareFunction::Equal: return GL_EQUAL;
        case CompareFunction::LessEqual: return GL_LEQUAL;
        case CompareFunction::Greater: return GL_GREATER;
        case CompareFunction::NotEqual: return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual: return GL_GEQUAL;
        case CompareFunction::Always: return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

// Serves both the colour and the alpha half of a blend state: GL takes the alpha component of a
// factor such as GL_SRC_COLOR when it is used for alpha.
GLenum factor_gl(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::Src: return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrc: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::Dst: return GL_DST_COLOR;
        case BlendFactor::OneMinusDst: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::DstAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::SrcAlphaSaturated: return GL_SRC_ALPHA_SATURATE;
        case BlendFactor::Constant: return GL_CONSTANT_COLOR;
        case BlendFactor::OneMinusConstant: return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

GLenum operation_gl(BlendOperation op) {
    switch (op) {
        case BlendOperation::Add: return GL_FUNC_ADD;
        case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOperation::Min: return GL_MIN;
        case BlendOperation::Max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum address_gl(AddressMode mode) {
    switch (mode) {
        case AddressMode::ClampToEdge: return GL_CLAMP_TO_EDGE;
        case AddressMode::Repeat: return GL_REPEAT;
        case AddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
    }
    return GL_CLAMP_TO_EDGE;
}

// The target of a view may differ from that of its texture: one layer of an array can be seen as a
// plain 2D texture. Multisampling has targets of its own, so the sample count matters as well as
// the dimension.
GLenum view_target(TextureViewDimension dimension, uint32_t samples) {
    switch (dimension) {
        case TextureViewDimension::D2: return samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        case TextureViewDimension::D2Array: return samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE_ARRAY : GL_TEXTURE_2D_ARRAY;
        case TextureViewDimension::D3: return GL_TEXTURE_3D;
    }
    return GL_TEXTURE_2D;
}

GLenum image_access(StorageTextureAccess access) {
    switch (access) {
        case StorageTextureAccess::WriteOnly: return GL_WRITE_ONLY;
        case StorageTextureAccess::ReadOnly: return GL_READ_ONLY;
        case StorageTextureAccess::ReadWrite: return GL_READ_WRITE;
    }
    return GL_READ_WRITE;
}

// An unchecked downcast and dereference. The object must have been created successfully by this
// backend; a pipeline that was marked invalid has no native object to return.
template <class N>
N& native(const detail::Object& object) {
    return static_cast<N&>(*object.native);
}

// Replaces the source-string numbers of a compile log ("3:12(5): error")
// with the names of the pieces they stand for.
std::string name_pieces(const std::string& log, const std::vector<std::string>& names) {
    std::string out;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t end = log.find('\n', pos);
        if (end == std::string::npos) end = log.size();
        std::string_view line(log.data() + pos, end - pos);
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        // A leading number counts as a string number only when ':' or '(' follows it. With
        // names[3] being "light", "3:12(5): error" becomes "light:12(5): error"; a line starting
        // with "12 errors" is left alone.
        if (digits > 0 && digits < line.size() && (line[digits] == ':' || line[digits] == '(')) {
            const size_t number = std::stoul(std::string(line.substr(0, digits)));
            // A number outside the list is kept as the driver wrote it.
            out += number < names.size() ? names[number] : std::string(line.substr(0, digits));
            out += line.substr(digits);
        } else {
            out += line;
        }
        if (end < log.size()) out += '\n';
        // Steps over the newline. After a last line without one, this lands past the end and stops
        // the loop.
        pos = end + 1;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string stage_name(GLenum stage) {
    switch (stage) {
        case GL_VERTEX_SHADER: return "vertex";
        case GL_FRAGMENT_SHADER: return "fragment";
        default: return "compute";
    }
}

enum class UniformKind : uint8_t { Other, Sampler, Image };

// Sorts a uniform's GL type for `check_bindings`. A type not listed here comes out as Other, which
// that check skips, so a newly used sampler or image type has to be added to be checked at all.
UniformKind uniform_kind(GLenum type) {
    switch (type) {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_2D_ARRAY_SHADOW:
        case GL_SAMPLER_2D_MULTISAMPLE:
        case GL_SAMPLER_2D_MULTISAMPLE_ARRAY:
        case GL_INT_SAMPLER_2D:
        case GL_INT_SAMPLER_3D:
        case GL_INT_SAMPLER_2D_ARRAY:
        case GL_INT_SAMPLER_2D_MULTISAMPLE:
        case GL_UNSIGNED_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
        case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY: return UniformKind::Sampler;
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: return UniformKind::Image;
        default: return UniformKind::Other;
    }
}

}  // namespace

// Unchecked index, like the facts lookup: the format must be a real enumerator.
const FormatGl& format_gl(TextureFormat format) { return kFormats[static_cast<size_t>(format)]; }

// ---------------------------------------------------------------------------
// Native objects

Program::~Program() {
    // Deletion acts on the current context, so it is made current first. The name may be 0 if the
    // build failed, which glDeleteProgram ignores.
    context->make_current();
    glDeleteProgram(name);
}

// The native objects hold a plain pointer to the backend and call into it from their destructors,
// so they must be destroyed before it.
Buffer::~Buffer() {
    backend->enter("");
    // A map request that was neither finished nor unmapped still owns its fence.
    if (fence) glDeleteSync(fence);
    glDeleteBuffers(1, &name);
}

Texture::~Texture() {
    backend->enter("");
    glDeleteTextures(1, &name);
}

View::~View() {
    backend->enter("");
    // Cached framebuffers that use this view are dropped before its texture name is deleted, so
    // the cache keeps none with a dead attachment.
    backend->forget_view(id);
    glDeleteTextures(1, &name);
}

Sampler::~Sampler() {
    backend->enter("");
    glDeleteSamplers(1, &name);
}

RenderPipeline::~RenderPipeline() {
    backend->enter("");
    // This vertex array belongs to the device's context; a replay beside makes and deletes its
    // own. The program is shared and goes when its last holder does.
    glDeleteVertexArrays(1, &vao);
}

QuerySet::~QuerySet() {
    backend->enter("");
    glDeleteQueries(GLsizei(queries.size()), queries.data());
}

// ---------------------------------------------------------------------------
// Backend

Backend::Backend(std::shared_ptr<Context> context, DeviceCore& core) : context_(std::move(context)), core_(core) {
    // GL calls need the context current, so this precedes the first of them.
    enter("creating the device");
    // One shared sampler for reads that must not filter. It is bound for integer textures, for
    // textures without a sampler in their layout entry, and on the second unit of `loaded`
    // textures.
    glCreateSamplers(1, &nearest_);
    glSamplerParameteri(nearest_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(nearest_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    label(GL_SAMPLER, nearest_, "Texel reads");
}

Builder* Backend::beside_builder() {
    // The builder is asked for once. If the context cannot give one, the null result is remembered
    // and later calls do not try again.
    if (!builder_asked_) {
        builder_asked_ = true;
        builder_ = context_->make_builder();
    }
    return builder_.get();
}

Backend::~Backend() {
    if (builder_) {
        // Posted jobs use this backend and its objects through plain pointers, so the last one
        // must finish before anything is torn down. Their messages are dropped here, as the device
        // is going away.
        builder_->wait(last_posted_);
        (void)builder_->release();
    }
    enter("");
    for (const auto& [key, name] : framebuffers_) glDeleteFramebuffers(1, &name);
    glDeleteSamplers(1, &nearest_);
    // Another device may have entered the shared context since; its claim is left alone.
    if (context_->active == &core_) context_->active = nullptr;
}

// Each operation that starts GL work on the device's thread goes through here first. It makes the
// context current, marks this device as the active one and records what is being done, which
// `make_framebuffer` quotes in its error text.
void Backend::enter(std::string scope) {
    context_->make_current();
    context_->active = &core_;
    context_->scope = std::move(scope);
}

void Backend::create_buffer(BufferObject& b, std::span<const uint8_t> contents) {
    enter(format("creating {}", named("buffer", b.label)));
    auto n = std::make_unique<Buffer>();
    n->backend = this;
    glCreateBuffers(1, &n->name);
    label(GL_BUFFER, n->name, b.label);
    // Immutable storage fixes its permitted uses now. Without this bit the later
    // glNamedBufferSubData calls, both below and in `write_buffer`, would be refused.
    GLbitfield flags = GL_DYNAMIC_STORAGE_BIT;
    // Mapping for reading is allowed only for buffers that asked for it; `finish_map` relies on
    // this bit.
    if (b.usage & BufferUsage::MapRead) flags |= GL_MAP_READ_BIT | GL_CLIENT_STORAGE_BIT;
    // GL refuses empty storage; the front end never lets a range past `size`.
    glNamedBufferStorage(n->name, GLsizeiptr(std::max<uint64_t>(b.size, 4)), nullptr, flags);
    // New storage has undefined contents, and null data clears it to zero. The contents go in
    // afterwards: a 16-byte buffer given 10 bytes ends with 6 zero bytes.
    glClearNamedBufferData(n->name, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
    if (!contents.empty()) glNamedBufferSubData(n->name, 0, GLsizeiptr(contents.size()), contents.data());
    b.native = std::move(n);
}

void Backend::create_texture(TextureObject& t) {
    const auto& d = t.descriptor;
    enter(format("creating {}", named("texture", d.label)));
    auto n = std::make_unique<Texture>();
    n->backend = this;
    const auto& f = format_gl(d.format);
    const bool three_d = d.dimension == TextureDimension::D3;
    // One field with two meanings: the depth of a 3D texture, or the layer count of a 2D one.
    const uint32_t layers = d.size.depth_or_array_layers;
    // The chosen target is kept in the native object, because writes and copies later pick their
    // GL call or arguments by it. A single-sampled 2D texture of 6 layers becomes an array, and
    // one of 1 layer a plain 2D texture.
    if (d.sample_count > 1)
        n->target = GL_TEXTURE_2D_MULTISAMPLE;
    else if (three_d)
        n->target = GL_TEXTURE_3D;
    else
        n->target = layers > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    glCreateTextures(n->target, 1, &n->name);
    label(GL_TEXTURE, n->name, d.label);
    const auto w = GLsizei(d.size.width), h = GLsizei(d.size.height), z = GLsizei(layers);
    switch (n->target) {
        case GL_TEXTURE_2D_MULTISAMPLE:
            // GL_TRUE asks for fixed sample locations, which attachments of one framebuffer must
            // agree on.
            glTextureStorage2DMultisample(n->name, GLsizei(d.sample_count), f.internal, w, h, GL_TRUE);
            break;
        case GL_TEXTURE_2D: glTextureStorage2D(n->name, GLsizei(d.mip_level_count), f.internal, w, h); break;
        // Both 3D textures and 2D arrays come here: the last size is a depth for the first and a
        // layer count for the second.
        default: glTextureStorage3D(n->name, GLsizei(d.mip_level_count), f.internal, w, h, z); break;
    }
    // Immutable storage starts undefined. Null data clears a whole level to zero, with its layers
    // or slices, but one level at a time.
    for (uint32_t level = 0; level < d.mip_level_count; ++level)
        glClearTexImage(n->name, GLint(level), f.format, f.type, nullptr);
    t.native = std::move(n);
}

void Backend::create_view(ViewObject& v) {
    enter(format("creating {}", named("view", v.label)));
    auto n = std::make_unique<View>();
    n->backend = this;
    // The id is the part of framebuffer cache keys that lets the destructor find the entries using
    // this view.
    n->id = v.id;
    // glTextureView needs a name that has no target yet, so this must be glGenTextures;
    // glCreateTextures would already have made a texture of it.
    glGenTextures(1, &n->name);
    // The view renumbers levels and layers from zero: a view with base_mip 3 shows that level as
    // its level 0. This is why attachments and image bindings elsewhere pass level 0. The view's
    // format may differ from the texture's if GL counts the two as compatible, such as RGBA8 and
    // its sRGB form.
    glTextureView(n->name, view_target(v.dimension, v.samples()), native<Texture>(*v.texture).name,
                  format_gl(v.format()).internal, v.base_mip, v.mip_count, v.base_layer, v.layer_count);
    label(GL_TEXTURE, n->name, v.label);
    v.native = std::move(n);
}

void Backend::create_sampler(SamplerObject& s) {
    const auto& d = s.descriptor;
    enter(format("creating {}", named("sampler", d.label)));
    auto n = std::make_unique<Sampler>();
    n->backend = this;
    glCreateSamplers(1, &n->name);
    label(GL_SAMPLER, n->name, d.label);
    const bool linear_mip = d.mipmap_filter == FilterMode::Linear;
    // GL folds the minification and mip filters into one enum: linear minification with nearest
    // mips gives GL_LINEAR_MIPMAP_NEAREST. The magnification filter has no mip part.
    const GLenum min = d.min_filter == FilterMode::Linear
                           ? (linear_mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                           : (linear_mip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(n->name, GL_TEXTURE_MIN_FILTER, GLint(min));
    glSamplerParameteri(n->name, GL_TEXTURE_MAG_FILTER, d.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(n->name, GL_TEXTURE_WRAP_S, GLint(address_gl(d.address_mode_u)));
    glSamplerParameteri(n->name, GL_TEXTURE_WRAP_T, GLint(address_gl(d.address_mode_v)));
    glSamplerParameteri(n->name, GL_TEXTURE_WRAP_R, GLint(address_gl(d.address_mode_w)));
    glSamplerParameterf(n->name, GL_TEXTURE_MIN_LOD, d.lod_min_clamp);
    glSamplerParameterf(n->name, GL_TEXTURE_MAX_LOD, d.lod_max_clamp);
    // GL rejects values below 1, so the descriptor's clamp must be at least that.
    glSamplerParameterf(n->name, GL_TEXTURE_MAX_ANISOTROPY, float(d.anisotropy_clamp));
    // Comparison is off by default; it is switched on only for samplers that carry a function, for
    // use with shadow sampler types in the shader.
    if (d.compare) {
        glSamplerParameteri(n->name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(n->name, GL_TEXTURE_COMPARE_FUNC, GLint(compare_gl(*d.compare)));
    }
    s.native = std::move(n);
}

namespace {

using Report = std::function<void(const std::string&)>;
using Stages = std::vector<std::pair<std::shared_ptr<ShaderModuleObject>, std::string>>;

// Compiles and links on the current context; 0, after reporting why, when
// the driver refuses.
GLuint link(const Stages& stages, bool compute, const std::string& owner, const Report& report) {
    // Picked by position in `stages`, so a render pipeline must list its vertex stage first and
    // its fragment stage, if any, second. A compute program has a single stage and does not use
    // this table.
    static constexpr std::array<GLenum, 2> kRenderStages{GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    GLuint program = glCreateProgram();
    std::vector<GLuint> shaders;
    bool ok = true;
    for (size_t i = 0; i < stages.size() && ok; ++i) {
        const auto& [module, entry] = stages[i];
        const GLenum stage = compute ? GL_COMPUTE_SHADER : kRenderStages[i];
        const uint32_t bit = compute                       ? ShaderStage::Compute
                             : stage == GL_VERTEX_SHADER ? ShaderStage::Vertex
                                                         : ShaderStage::Fragment;
        const std::vector<std::string> texts = stage_texts(module->pieces, bit, entry);
        // The order mirrors the numbering of `stage_texts`: 0 is the header, 1 to n are the pieces
        // and n + 1 is the generated wrapper. The two must change together, or errors would be
        // blamed on the wrong piece.
        std::vector<std::string> names{"(header)"};
        for (const auto& piece : module->pieces) names.push_back(piece.name);
        names.push_back("(entry point)");
        std::vector<const GLchar*> strings;
        // These point into `texts`, which therefore must stay unchanged until glShaderSource has
        // copied the strings.
        for (const auto& text : texts) strings.push_back(text.c_str());
        const GLuint shader = glCreateShader(stage);
        glShaderSource(shader, GLsizei(strings.size()), strings.data(), nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled) {
            GLint length = 0;
            glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
            // The reported length may be 0. At least one zero byte is kept, so the strlen below
            // finds an end, and the resize then drops the terminator.
            std::string log(size_t(std::max(length, 1)), '\0');
            glGetShaderInfoLog(shader, length, nullptr, log.data());
            log.resize(std::strlen(log.c_str()));
            report(format("{}, {} entry point \"{}\" of {} does not compile:\n{}", owner, stage_name(stage), entry,
                          named("shader module", module->label), name_pieces(log, names)));
            ok = false;
        }
        // A shader that failed to compile is attached and listed too, so the one loop below cleans
        // up in both cases.
        shaders.push_back(shader);
        glAttachShader(program, shader);
    }
    if (ok) {
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            GLint length = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            std::string log(size_t(std::max(length, 1)), '\0');
            glGetProgramInfoLog(program, length, nullptr, log.data());
            log.resize(std::strlen(log.c_str()));
            report(format("{} does not link: {}", owner, log));
            ok = false;
        }
    }
    // The linked program keeps its own executable, so the shaders can go. One deleted while still
    // attached would stay alive as long as the program.
    for (const GLuint shader : shaders) {
        glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    label(GL_PROGRAM, program, stages.front().first->label);
    return program;
}

// Every block, sampler and image the program declares must sit on a point
// that the pipeline layout fills with a resource of its kind.
bool check_bindings(GLuint program, const PipelineLayoutObject& layout, const std::string& owner, const Report& report) {
    // Finds the layout entry for a group and binding. A group past the end of the layout gives
    // null, which the callers treat as a mismatch.
    auto entry = [&](uint32_t group, uint32_t binding) -> const BindGroupLayoutEntry* {
        if (group >= layout.groups.size()) return nullptr;
        return layout.groups[group]->find(binding);
    };
    auto resource_name = [&](GLenum interface, GLuint index) {
        GLint length = 0;
        const GLenum property = GL_NAME_LENGTH;
        glGetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &length);
        std::string name(size_t(std::max(length, 1)), '\0');
        glGetProgramResourceName(program, interface, index, length, nullptr, name.data());
        name.resize(std::strlen(name.c_str()));
        return name;
    };
    // Blocks are checked by binding point, which encodes group and binding as group * kPerGroup +
    // binding. If kPerGroup were 16, point 18 would mean group 1, binding 2. The split must stay
    // the reverse of how the `bindings` functions number the points used in `apply_group`.
    for (const GLenum interface : {GL_UNIFORM_BLOCK, GL_SHADER_STORAGE_BLOCK}) {
        GLint count = 0;
        glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i) {
            GLint point = 0;
            const GLenum property = GL_BUFFER_BINDING;
            glGetProgramResourceiv(program, interface, GLuint(i), 1, &property, 1, nullptr, &point);
            const auto* e = entry(uint32_t(point) / bindings::kPerGroup, uint32_t(point) % bindings::kPerGroup);
            const auto* buffer = e ? std::get_if<BufferBindingLayout>(&e->type) : nullptr;
            const bool uniform = interface == GL_UNIFORM_BLOCK;
            // Buffer types other than Uniform count as storage here, so an entry fails when
            // exactly one side is uniform.
            if (!buffer || (buffer->type == BufferBindingType::Uniform) != uniform) {
                report(format("{}: block {} at binding point {} has no {} buffer in the layout", owner,
                                   resource_name(interface, GLuint(i)), point, uniform ? "uniform" : "storage"));
                return false;
            }
        }
    }
    GLint uniforms = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        // Uniforms inside blocks have location -1 and are skipped below, as are plain uniforms
        // that are neither sampler nor image.
        const std::array<GLenum, 2> properties{GL_TYPE, GL_LOCATION};
        std::array<GLint, 2> values{};
        glGetProgramResourceiv(program, GL_UNIFORM, GLuint(i), 2, properties.data(), 2, nullptr, values.data());
        const UniformKind kind = uniform_kind(GLenum(values[0]));
        if (kind == UniformKind::Other || values[1] < 0) continue;
        GLint unit = 0;
        // A sampler's or image's value is its unit number, which a fresh program takes from the
        // binding written in the shader.
        glGetUniformiv(program, values[1], &unit);
        const uint32_t u = uint32_t(unit);
        bool fits = false;
        if (kind == UniformKind::Image) {
            const auto* e = entry(u / bindings::kPerGroup, u % bindings::kPerGroup);
            fits = e && std::holds_alternative<StorageTextureBindingLayout>(e->type);
        } else {
            // Texture units come in two ranges of kGroups * kPerGroup each. The second holds the
            // twins bound for textures whose layout entry says `loaded`; subtracting the size of
            // the first range gives the group and binding back. A twin of an entry that is not
            // `loaded` is refused, since `apply_group` would leave that unit unfilled.
            const bool twin = u >= bindings::kGroups * bindings::kPerGroup;
            const uint32_t v = twin ? u - bindings::kGroups * bindings::kPerGroup : u;
            const auto* e = entry(v / bindings::kPerGroup, v % bindings::kPerGroup);
            const auto* texture = e ? std::get_if<TextureBindingLayout>(&e->type) : nullptr;
            fits = texture && (!twin || texture->loaded);
        }
        if (!fits) {
            report(format("{}: {} on unit {} has no {} in the layout", owner, resource_name(GL_UNIFORM, GLuint(i)),
                               unit, kind == UniformKind::Image ? "storage texture" : "texture"));
            return false;
        }
    }
    return true;
}

// Records attribute formats but no buffers, which `flush` attaches at draw time. Vertex arrays are
// not shared between contexts, so the device and each replay beside call this in their own.
GLuint make_vao(const RenderPipelineObject& p) {
    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    label(GL_VERTEX_ARRAY, vao, p.label);
    for (size_t slot = 0; slot < p.buffers.size(); ++slot) {
        const auto& layout = p.buffers[slot];
        for (const auto& a : layout.attributes) {
            const GLuint location = a.shader_location;
            const auto offset = GLuint(a.offset);
            glEnableVertexArrayAttrib(vao, location);
            // Right for the 32-bit formats, as in Uint32x2: 8 / 4 = 2. Unorm8x4 would give 1, so
            // its case passes 4 itself.
            const GLint components = GLint(vertex_format_bytes(a.format) / 4);
            switch (a.format) {
                case VertexFormat::Float32:
                case VertexFormat::Float32x2:
                case VertexFormat::Float32x3:
                case VertexFormat::Float32x4:
                    glVertexArrayAttribFormat(vao, location, components, GL_FLOAT, GL_FALSE, offset);
                    break;
                case VertexFormat::Unorm8x4:
                    glVertexArrayAttribFormat(vao, location, 4, GL_UNSIGNED_BYTE, GL_TRUE, offset);
                    break;
                // The integer form keeps the bits; the float form would convert them.
                case VertexFormat::Uint32:
                case VertexFormat::Uint32x2:
                case VertexFormat::Uint32x3:
                case VertexFormat::Uint32x4:
                    glVertexArrayAttribIFormat(vao, location, components, GL_UNSIGNED_INT, offset);
                    break;
                case VertexFormat::Sint32: glVertexArrayAttribIFormat(vao, location, 1, GL_INT, offset); break;
            }
            // The buffer slot doubles as the GL binding index; `flush` must attach vertex buffers
            // under the same numbers.
            glVertexArrayAttribBinding(vao, location, GLuint(slot));
        }
        // A divisor of 1 advances the slot once per instance, and 0 once per vertex.
        glVertexArrayBindingDivisor(vao, GLuint(slot), layout.step_mode == VertexStepMode::Instance ? 1 : 0);
    }
    return vao;
}

GLuint make_framebuffer(const std::vector<const ViewObject*>& colors, const ViewObject* depth, const Report& report,
                        const Context& context) {
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    std::vector<GLenum> buffers;
    for (size_t i = 0; i < colors.size(); ++i) {
        // Level 0 here is the view's own first level, not the texture's. Fragment output i goes to
        // attachment i, since the draw buffers are listed in the same order.
        glNamedFramebufferTexture(fbo, GLenum(GL_COLOR_ATTACHMENT0 + i), native<View>(*colors[i]).name, 0);
        buffers.push_back(GLenum(GL_COLOR_ATTACHMENT0 + i));
    }
    if (depth) glNamedFramebufferTexture(fbo, GL_DEPTH_ATTACHMENT, native<View>(*depth).name, 0);
    // A depth-only pass has no colour output, and a new framebuffer would otherwise name colour
    // attachment 0 as its draw buffer.
    if (buffers.empty())
        glNamedFramebufferDrawBuffer(fbo, GL_NONE);
    else
        glNamedFramebufferDrawBuffers(fbo, GLsizei(buffers.size()), buffers.data());
    // An incomplete framebuffer is reported but still returned, so callers get a name they can
    // cache and delete.
    const GLenum status = glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        report(format("the attachments of {} do not form a complete framebuffer ({:x})", context.scope, status));
    return fbo;
}

}  // namespace

// Finds or builds the program for a set of stages and a fixed state. It returns null if a direct
// build fails. In beside mode it returns at once with a non-zero `serial`, and `name` must not be
// read on the device's thread until `ready` has waited for that job.
std::shared_ptr<Program> Backend::program(const Stages& stages, bool compute, const std::string& owner,
                                          const std::shared_ptr<PipelineLayoutObject>& layout,
                                          const std::string& state) {
    // The key holds source text rather than module identity, so two modules with equal text share
    // a program. Separator characters close each part; without them, entry "ab" with text "c" and
    // entry "a" with text "bc" would collide.
    std::string key = state;
    for (const auto& [module, entry] : stages) {
        key += entry;
        key += '\x1f';
        for (const auto& piece : module->pieces) {
            key += piece.text;
            key += '\x1e';
        }
        key += '\x1d';
    }
    if (compute) key += "compute";
    // The map holds weak pointers, so it does not keep programs alive. A found program may still
    // be building beside, and in direct mode it is waited for before being handed out.
    if (auto it = programs_.find(key); it != programs_.end())
        if (auto found = it->second.lock()) {
            if (!beside_) ready(*found);
            return found;
        }

    auto program = std::make_shared<Program>();
    program->context = context_.get();
    if (beside_) {
        // The modules and layout stay alive, and the program unreleased,
        // until the work is done and released here.
        struct Kept {
            Stages stages;
            std::shared_ptr<PipelineLayoutObject> layout;
            std::shared_ptr<Program> program;
        };
        auto kept = std::make_shared<Kept>(Kept{stages, layout, program});
        // The job takes a plain pointer while `kept` itself is handed to the builder as the owner.
        // References held by the lambda would be dropped wherever the lambda is destroyed, which
        // for a program means GL deletion.
        Kept* k = kept.get();
        program->serial = builder_->post(
            [k, compute, owner](std::vector<std::string>& messages) {
                // Errors are collected in the job's list, not sent to the core from there;
                // `deliver` passes them on from the device's thread.
                const Report report = [&messages](const std::string& m) { messages.push_back(m); };
                GLuint name = link(k->stages, compute, owner, report);
                // The layout check needs a linked program, so it is part of the job. A failure
                // leaves the name at 0, and draws with that program are then skipped.
                if (name && !check_bindings(name, *k->layout, owner, report)) {
                    glDeleteProgram(name);
                    name = 0;
                }
                k->program->name = name;
            },
            kept);
        // Remembered so that the destructor and `wait_idle` know how far to wait.
        last_posted_ = program->serial;
    } else {
        const Report report = [this](const std::string& m) { core_.error(m); };
        program->name = link(stages, compute, owner, report);
        // A failed direct build is not cached: asking again compiles and reports again.
        if (!program->name) return nullptr;
    }
    // Each key holds a module's whole text: a key whose program is gone
    // would otherwise stay for every option set the window ever built.
    std::erase_if(programs_, [](const auto& entry) { return entry.second.expired(); });
    programs_[key] = program;
    return program;
}

namespace {

// What a software rasteriser compiles a program's code for besides its text
// (targets, blending, depth, samples). Mesa's llvmpipe makes that code per
// state on first draw, and for each context apart; the code of a program's
// first state comes from Mesa's shader cache in a second context, that of
// its later states is looked up under a key that depends on the states the
// context compiled before (the driver changes the program's intermediate
// form as it compiles), so a second context misses and compiles again. One
// state per program keeps every lookup a program's first.
std::string fixed_state(const RenderPipelineObject& p) {
    std::string state;
    // The comma keeps neighbouring numbers apart: 1 then 12 gives "1,12,", while 11 then 2 gives
    // "11,2,".
    const auto number = [&](uint32_t value) {
        state += std::to_string(value);
        state += ',';
    };
    // Culling, depth bias and vertex layout are not part of the key, so pipelines that differ only
    // in those still share a program.
    number(uint32_t(p.topology));
    for (const auto& target : p.targets) {
        number(uint32_t(target.format));
        number(target.write_mask);
        if (target.blend)
            for (const auto* c : {&target.blend->color, &target.blend->alpha}) {
                number(uint32_t(c->src_factor));
                number(uint32_t(c->dst_factor));
                number(uint32_t(c->operation));
            }
        state += ';';
    }
    if (p.depth_stencil) {
        number(uint32_t(p.depth_stencil->format));
        number(uint32_t(p.depth_stencil->depth_compare));
        number(p.depth_stencil->depth_write_enabled ? 1 : 0);
    }
    number(p.multisample.count);
    number(p.multisample.mask);
    // Closes the state, so its end cannot run into the first entry point name that `program`
    // appends.
    state += '\x1c';
    return state;
}

}  // namespace

// Turns the descriptor into GL enums once, so that `flush` merely applies stored values. On
// failure the pipeline is marked invalid and gets no native object.
void Backend::create_render_pipeline(RenderPipelineObject& p) {
    const std::string owner = named("Render pipeline", p.label);
    enter(format("creating {}", named("render pipeline", p.label)));
    Stages stages{{p.vertex_module, p.vertex_entry}};
    if (p.fragment_module) stages.emplace_back(p.fragment_module, p.fragment_entry);
    auto n = std::make_unique<RenderPipeline>();
    n->backend = this;
    n->program = program(stages, false, owner, p.layout, fixed_state(p));
    const Report report = [this](const std::string& m) { core_.error(m); };
    // With a `serial` the name is not known yet, and the binding check runs in the posted job.
    // Otherwise it runs here even for a cached program, because the cache key leaves out the
    // layout and the program may have been checked against a different one.
    if (!n->program || (!n->program->serial && !check_bindings(n->program->name, *p.layout, owner, report))) {
        p.valid = false;
        return;
    }
    // Made after the program has been accepted, so the early return above leaves no vertex array
    // behind.
    n->vao = make_vao(p);
    switch (p.topology) {
        case PrimitiveTopology::TriangleList: n->mode = GL_TRIANGLES; break;
        case PrimitiveTopology::TriangleStrip: n->mode = GL_TRIANGLE_STRIP; break;
        case PrimitiveTopology::LineList: n->mode = GL_LINES; break;
    }
    n->cull_back = p.cull_mode == CullMode::Back;
    for (const auto& target : p.targets) {
        BlendTarget t;
        t.mask = target.write_mask;
        if (target.blend) {
            t.blend = true;
            t.src_rgb = factor_gl(target.blend->color.src_factor);
            t.dst_rgb = factor_gl(target.blend->color.dst_factor);
            t.op_rgb = operation_gl(target.blend->color.operation);
            t.src_alpha = factor_gl(target.blend->alpha.src_factor);
            t.dst_alpha = factor_gl(target.blend->alpha.dst_factor);
            t.op_alpha = operation_gl(target.blend->alpha.operation);
        }
        n->targets.push_back(t);
    }
    // Without a depth state the native pipeline keeps its defaults, and `flush` decides by
    // `depth_test` whether to touch depth at all.
    if (p.depth_stencil) {
        const auto& d = *p.depth_stencil;
        n->depth_test = true;
        n->depth_func = compare_gl(d.depth_compare);
        n->depth_write = d.depth_write_enabled;
        n->bias_constant = float(d.bias.constant);
        n->bias_slope = d.bias.slope_scale;
    }
    n->sample_mask = p.multisample.mask;
    p.native = std::move(n);
}

void Backend::create_compute_pipeline(ComputePipelineObject& p) {
    const std::string owner = named("Compute pipeline", p.label);
    enter(format("creating {}", named("compute pipeline", p.label)));
    auto n = std::make_unique<ComputePipeline>();
    // No fixed state goes into the key; `program` marks compute keys with a suffix, so they stay
    // apart from render programs.
    n->program = program({{p.module, p.entry}}, true, owner, p.layout, {});
    const Report report = [this](const std::string& m) { core_.error(m); };
    if (!n->program || (!n->program->serial && !check_bindings(n->program->name, *p.layout, owner, report))) {
        p.valid = false;
        return;
    }
    p.native = std::move(n);
}

void Backend::create_query_set(QuerySetObject& s) {
    enter(format("creating {}", named("query set", s.label)));
    auto n = std::make_unique<QuerySet>();
    n->backend = this;
    n->queries.resize(s.count);
    // Tracks which queries a replay has stamped. Asking GL for the result of one that was never
    // issued is an error, so `ResolveQuerySet` writes zeros for those.
    n->written.assign(s.count, false);
    glCreateQueries(GL_TIMESTAMP, GLsizei(s.count), n->queries.data());
    for (const GLuint query : n->queries) label(GL_QUERY, query, s.label);
    s.native = std::move(n);
}

void Backend::write_buffer(BufferObject& b, uint64_t offset, std::span<const uint8_t> data) {
    enter(format("writing {}", named("buffer", b.label)));
    glNamedBufferSubData(native<Buffer>(b).name, GLintptr(offset), GLsizeiptr(data.size()), data.data());
}

void Backend::write_texture(const TextureWrite& w) {
    const auto& t = *w.texture;
    enter(format("writing {}", named("texture", t.label)));
    const auto& f = format_gl(t.descriptor.format);
    const uint32_t texel = texel_bytes(t.descriptor.format);
    // GL counts row length in texels: 1024 bytes per row at 4 bytes per texel gives 256. The
    // division drops any remainder, so the row size must be a multiple of the texel size.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(w.bytes_per_row / texel));
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, GLint(w.rows_per_image));
    const auto& n = native<Texture>(t);
    // For an array or 3D texture, `origin.z` is the first layer or slice; the plain 2D call has no
    // such argument.
    if (n.target == GL_TEXTURE_2D)
        glTextureSubImage2D(n.name, GLint(w.mip_level), GLint(w.origin.x), GLint(w.origin.y), GLsizei(w.size.width),
                            GLsizei(w.size.height), f.format, f.type, w.data.data());
    else
        glTextureSubImage3D(n.name, GLint(w.mip_level), GLint(w.origin.x), GLint(w.origin.y), GLint(w.origin.z),
                            GLsizei(w.size.width), GLsizei(w.size.height), GLsizei(w.size.depth_or_array_layers),
                            f.format, f.type, w.data.data());
    // Pixel store settings belong to the context, so they are reset before any other upload in it
    // can pick them up.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

void Backend::request_map(BufferObject& b) {
    enter(format("mapping {}", named("buffer", b.label)));
    auto& n = native<Buffer>(b);
    if (n.fence) glDeleteSync(n.fence);
    // The fence sits behind all commands issued so far in this context; once it signals, the
    // writes they made to this buffer are finished. A repeated request replaces the older fence,
    // so that later commands are covered too.
    n.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// Polls when `wait` is false and blocks when it is true. The result is empty while the GPU is
// still busy, carries a true second field on failure, and otherwise points to the bytes. Without a
// pending fence it maps straight away.
Backend::MapResult Backend::finish_map(BufferObject& b, bool wait) {
    enter(format("mapping {}", named("buffer", b.label)));
    auto& n = native<Buffer>(b);
    if (n.fence) {
        // A second per round while waiting, so a lost context cannot hang us.
        constexpr GLuint64 kWaitStep = 1'000'000'000;
        // The flush bit makes sure the fence itself has been sent to the GPU; an unflushed fence
        // might never signal. Once is enough, so later rounds pass 0.
        GLenum status = glClientWaitSync(n.fence, GL_SYNC_FLUSH_COMMANDS_BIT, wait ? kWaitStep : 0);
        while (wait && status == GL_TIMEOUT_EXPIRED) status = glClientWaitSync(n.fence, 0, kWaitStep);
        // The fence is kept, so that a later poll can go on from here.
        if (status == GL_TIMEOUT_EXPIRED) return {};
        glDeleteSync(n.fence);
        n.fence = nullptr;
        if (status == GL_WAIT_FAILED) return {nullptr, true};
    }
    static const uint8_t kNothing = 0;
    // GL refuses to map an empty range. A pointer to a static byte tells an empty success from a
    // failure, and `unmap` leaves GL alone for this case.
    if (b.map_size == 0) return {&kNothing};
    const auto* bytes = static_cast<const uint8_t*>(
        glMapNamedBufferRange(n.name, GLintptr(b.map_offset), GLsizeiptr(b.map_size), GL_MAP_READ_BIT));
    return {bytes, bytes == nullptr};
}

void Backend::unmap(BufferObject& b) {
    enter(format("unmapping {}", named("buffer", b.label)));
    auto& n = native<Buffer>(b);
    // A request still in flight is cancelled by dropping its fence; the buffer was not mapped yet
    // in that case.
    if (n.fence) {
        glDeleteSync(n.fence);
        n.fence = nullptr;
    }
    if (b.map_state == MapState::Mapped && b.map_size > 0) glUnmapNamedBuffer(n.name);
}

void Backend::wait_idle() {
    // Work beside is the device's too.
    if (builder_) {
        // Waits for posted work first and passes on its errors, then finishes the device's own
        // queue.
        builder_->wait(last_posted_);
        deliver(builder_->release());
    }
    wait_queue();
}

void Backend::wait_queue() {
    enter("waiting for the device");
    // Blocks until all commands issued in this context have completed.
    glFinish();
}

GLuint Backend::framebuffer(const std::vector<const ViewObject*>& colors, const ViewObject* depth) {
    // The key is the colour view ids in order, then the depth id or 0. The depth entry is present
    // even when there is none, so colour 5 with depth 7 gives {5, 7} and colours 5 and 7 alone
    // give {5, 7, 0}. This relies on no view having id 0.
    std::vector<uint64_t> key;
    for (const auto* view : colors) key.push_back(view->id);
    key.push_back(depth ? depth->id : 0);
    if (auto it = framebuffers_.find(key); it != framebuffers_.end()) return it->second;
    // An incomplete framebuffer is cached as well, so its error is reported once rather than in
    // each pass.
    const GLuint fbo = make_framebuffer(colors, depth, [this](const std::string& m) { core_.error(m); }, *context_);
    framebuffers_[key] = fbo;
    return fbo;
}

// Walks the whole cache, as the id may sit at any place in a key. `erase` returns the next entry,
// so the iterator advances only in the other branch.
void Backend::forget_view(uint64_t id) {
    for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
        if (std::find(it->first.begin(), it->first.end(), id) != it->first.end()) {
            glDeleteFramebuffers(1, &it->second);
            it = framebuffers_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------
// Replay

// A replay on the builder's context: framebuffers and vertex arrays are
// not shared between contexts, so it makes its own, for this list only.
struct Beside {
    Context& context;
    Report report;
    std::map<std::vector<uint64_t>, GLuint> framebuffers;
    // Keyed by address, which is sound because the list being replayed keeps its pipelines alive
    // for as long as this object exists.
    std::map<const RenderPipelineObject*, GLuint> vaos;

    GLuint framebuffer(const std::vector<const ViewObject*>& colors, const ViewObject* depth) {
        std::vector<uint64_t> key;
        for (const auto* view : colors) key.push_back(view->id);
        key.push_back(depth ? depth->id : 0);
        // Same key layout as the backend's own cache. `fresh` is true when the key was just
        // inserted, and only then is a framebuffer made.
        auto [it, fresh] = framebuffers.try_emplace(key, 0);
        if (fresh) it->second = make_framebuffer(colors, depth, report, context);
        return it->second;
    }
    GLuint vao(const RenderPipelineObject& p) {
        auto [it, fresh] = vaos.try_emplace(&p, 0);
        if (fresh) it->second = make_vao(p);
        return it->second;
    }
    ~Beside() {
        // Nothing the list bound stays bound here: the owner's thread
        // deletes those objects (a replaced look's targets among them), and
        // a binding left in this context would hold their memory until the
        // next work beside.
        glUseProgram(0);
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The number of bind points to clear: the context's limit, held to the range 0 to
        // kTextureUnits. A range beyond the limit would be a GL error and leave the bindings in
        // place.
        const auto points = [](GLenum name) {
            GLint value = 0;
            glGetIntegerv(name, &value);
            return GLsizei(std::clamp<GLint>(value, 0, GLint(bindings::kTextureUnits)));
        };
        // A null array unbinds the whole range in one call.
        glBindTextures(0, points(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), nullptr);
        glBindSamplers(0, points(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), nullptr);
        glBindImageTextures(0, points(GL_MAX_IMAGE_UNITS), nullptr);
        glBindBuffersBase(GL_UNIFORM_BUFFER, 0, points(GL_MAX_UNIFORM_BUFFER_BINDINGS), nullptr);
        glBindBuffersBase(GL_SHADER_STORAGE_BUFFER, 0, points(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), nullptr);
        // Deleted while this context is still current; in another context these names could mean
        // different objects.
        for (const auto& [key, name] : framebuffers) glDeleteFramebuffers(1, &name);
        for (const auto& [key, name] : vaos) glDeleteVertexArrays(1, &name);
    }
};

// Replays one recorded list. State commands are mostly just remembered, and `flush` or `Dispatch`
// applies what has changed right before the work that needs it. The members point into the list's
// own commands, so the list must outlive the replay and stay unchanged.
class Backend::Replay {
public:
    Replay(Backend& backend, const CommandBufferObject& list, Beside* beside = nullptr)
        : b_(backend), list_(list), beside_(beside) {}

    void run() {
        for (size_t i = 0; i < list_.commands.size(); ++i) {
            // Updated for each command, so that an error raised while it runs names the encoder,
            // the position and the command.
            context().scope = format("running {}, command {} ({})", named("encoder", list_.label), i,
                                        detail::describe(list_.commands[i]));
            std::visit([&](const auto& c) { (*this)(c); }, list_.commands[i]);
        }
    }

    void operator()(const detail::command::BeginRenderPass& c) {
        // Kept until the pass ends, as EndRenderPass carries no data and takes its resolves and
        // discards from here.
        pass_ = &c;
        std::vector<const ViewObject*> colors;
        for (const auto& a : c.colors) colors.push_back(a.view.get());
        fbo_ = framebuffer(colors, c.depth ? c.depth->view.get() : nullptr);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
        // Writes into an sRGB attachment are encoded, as the layer's rule says.
        const bool srgb = std::any_of(c.colors.begin(), c.colors.end(), [](const auto& a) {
            return a.view->format() == TextureFormat::Rgba8UnormSrgb || a.view->format() == TextureFormat::Bgra8UnormSrgb;
        });
        if (srgb)
            glEnable(GL_FRAMEBUFFER_SRGB);
        else
            glDisable(GL_FRAMEBUFFER_SRGB);
        // Clears obey the scissor test, and a rectangle left from earlier work would cut them
        // short.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, GLsizei(c.width), GLsizei(c.height));
        glDepthRangef(0.0f, 1.0f);
        glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
        for (size_t i = 0; i < c.colors.size(); ++i) {
            const auto& a = c.colors[i];
            if (a.load != LoadOp::Clear) continue;
            // Clears obey the colour mask too, and the last pipeline may have masked some
            // channels.
            glColorMaski(GLuint(i), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            const TextureFormat f = a.view->format();
            // Clearing an integer attachment through the float call gives undefined values. The
            // clear colour is converted instead, so 3.0 becomes 3.
            if (is_integer(f)) {
                const std::array<GLuint, 4> value{GLuint(a.clear_value.r), GLuint(a.clear_value.g),
                                                  GLuint(a.clear_value.b), GLuint(a.clear_value.a)};
                glClearNamedFramebufferuiv(fbo_, GL_COLOR, GLint(i), value.data());
            } else {
                const std::array<GLfloat, 4> value{GLfloat(a.clear_value.r), GLfloat(a.clear_value.g),
                                                   GLfloat(a.clear_value.b), GLfloat(a.clear_value.a)};
                glClearNamedFramebufferfv(fbo_, GL_COLOR, GLint(i), value.data());
            }
        }
        if (c.depth && c.depth->load == LoadOp::Clear) {
            // A depth clear is dropped while depth writes are off, as a read-only depth pipeline
            // leaves them.
            glDepthMask(GL_TRUE);
            glClearNamedFramebufferfv(fbo_, GL_DEPTH, 0, &c.depth->clear_value);
        }
        // The masks changed above no longer match any pipeline, so the next draw must apply its
        // state in full. Bind groups have to be set again within the pass, because the pending
        // bits are cleared.
        applied_ = nullptr;
        pipeline_ = nullptr;
        groups_dirty_ = 0;
    }

    void operator()(const detail::command::EndRenderPass&) {
        const auto& c = *pass_;
        // Blits obey the scissor test; left on, it would cut the resolves below.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_FRAMEBUFFER_SRGB);
        for (size_t i = 0; i < c.colors.size(); ++i) {
            const auto& a = c.colors[i];
            if (!a.resolve) continue;
            // Each resolve target gets a framebuffer of its own with one colour attachment, from
            // the same cache as the passes. Source and destination rectangles are equal, as GL
            // requires for a multisampled source.
            const GLuint target = framebuffer({a.resolve.get()}, nullptr);
            glNamedFramebufferReadBuffer(fbo_, GLenum(GL_COLOR_ATTACHMENT0 + i));
            glBlitNamedFramebuffer(fbo_, target, 0, 0, GLint(c.width), GLint(c.height), 0, 0, GLint(c.width),
                                   GLint(c.height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        // Discarding comes after the resolves, because invalidated contents are undefined and a
        // resolve would read them.
        std::vector<GLenum> discarded;
        for (size_t i = 0; i < c.colors.size(); ++i)
            if (c.colors[i].store == StoreOp::Discard) discarded.push_back(GLenum(GL_COLOR_ATTACHMENT0 + i));
        if (c.depth && c.depth->store == StoreOp::Discard) discarded.push_back(GL_DEPTH_ATTACHMENT);
        if (!discarded.empty()) glInvalidateNamedFramebufferData(fbo_, GLsizei(discarded.size()), discarded.data());
        // Shader writes need an explicit barrier before later use; ordinary attachment writes do
        // not, so passes without storage writes skip it.
        if (c.writes_storage) glMemoryBarrier(kAfterShaderWrites);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        pass_ = nullptr;
    }

    // Nothing is bound yet: `flush` compares this with `applied_` at the next draw, so switching
    // back and forth without drawing costs nothing.
    void operator()(const detail::command::SetRenderPipeline& c) { pipeline_ = c.pipeline.get(); }

    void operator()(const detail::command::SetBindGroup& c) {
        // Keeps the command itself, with its dynamic offsets, and marks the group for binding. The
        // index must be below kGroups.
        groups_[c.index] = &c;
        groups_dirty_ |= 1u << c.index;
    }

    void operator()(const detail::command::SetVertexBuffer& c) {
        // Slots may be set in any order; a gap is filled with null, and a pipeline that uses such
        // a slot must have it set before drawing.
        if (vertex_.size() <= c.slot) vertex_.resize(c.slot + 1);
        vertex_[c.slot] = &c;
        vertex_dirty_ = true;
    }

    void operator()(const detail::command::SetIndexBuffer& c) {
        index_ = &c;
        // The index buffer is part of the vertex array state, so it shares the flag with the
        // vertex buffers.
        vertex_dirty_ = true;
    }

    void operator()(const detail::command::SetViewport& c) {
        // Takes effect at once and lasts until the pass ends or another viewport is set;
        // BeginRenderPass resets it to the full target.
        glViewportIndexedf(0, c.x, c.y, c.width, c.height);
        glDepthRangef(c.min_depth, c.max_depth);
    }

    void operator()(const detail::command::SetScissor& c) {
        // The test is switched on by the first scissor of a pass; until then the whole target is
        // drawable.
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(c.x), GLint(c.y), GLsizei(c.width), GLsizei(c.height));
    }

    // The painter changes and restores GL state of its own: everything the
    // pass applied is applied again before the next draw.
    // It also saves and restores the bindings it finds, which may name
    // objects already deleted while bound: it finds none.
    void operator()(const detail::command::Paint& c) {
        // A painter's state is its own context's.
        if (beside_) return;
        glUseProgram(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTextureUnit(0, 0);
        glBindSampler(0, 0);
        if (c.paint) c.paint();
        // The painter may have bound a framebuffer of its own, and the rest of the pass must go on
        // drawing into this one.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
        applied_ = nullptr;
        vertex_dirty_ = true;
        for (uint32_t g = 0; g < groups_.size(); ++g)
            if (groups_[g]) groups_dirty_ |= 1u << g;
    }

    void operator()(const detail::command::SetBlendConstant& c) {
        glBlendColor(GLfloat(c.color.r), GLfloat(c.color.g), GLfloat(c.color.b), GLfloat(c.color.a));
    }

    void operator()(const detail::command::Draw& c) {
        // A false result means the program failed to build; the draw is skipped and the replay
        // goes on.
        if (!flush()) return;
        glDrawArraysInstancedBaseInstance(native<RenderPipeline>(*pipeline_).mode, GLint(c.first_vertex),
                                          GLsizei(c.vertex_count), GLsizei(c.instance_count), c.first_instance);
    }

    void operator()(const detail::command::DrawIndexed& c) {
        if (!flush()) return;
        const bool wide = index_->format == IndexFormat::Uint32;
        // With an element buffer attached, GL reads the pointer argument as a byte offset. For
        // 16-bit indices, an offset of 256 and first index 6 give 256 + 6 * 2 = 268.
        const uint64_t offset = index_->offset + uint64_t(c.first_index) * (wide ? 4 : 2);
        glDrawElementsInstancedBaseVertexBaseInstance(native<RenderPipeline>(*pipeline_).mode, GLsizei(c.index_count),
                                                      wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                                      reinterpret_cast<const void*>(uintptr_t(offset)),
                                                      GLsizei(c.instance_count), c.base_vertex, c.first_instance);
    }

    void operator()(const detail::command::BeginComputePass&) {
        // A compute pass starts without a pipeline or pending groups, so both must be set inside
        // it before a dispatch.
        compute_ = nullptr;
        groups_dirty_ = 0;
    }
    void operator()(const detail::command::EndComputePass&) {}
    void operator()(const detail::command::SetComputePipeline& c) { compute_ = c.pipeline.get(); }

    void operator()(const detail::command::Dispatch& c) {
        Program& program = *native<ComputePipeline>(*compute_).program;
        // A program built beside may still be in work. A replay that is itself a job of the
        // builder must not wait for the builder.
        if (!beside_) b_.ready(program);
        if (!program.name) return;
        glUseProgram(program.name);
        apply_groups(*compute_->layout);
        glDispatchCompute(c.x, c.y, c.z);
        // Issued after each dispatch, so that the next one, even in the same pass, sees what this
        // one wrote.
        glMemoryBarrier(kAfterShaderWrites);
    }

    void operator()(const detail::command::WriteTimestamp& c) {
        // Queries are the device's thread's.
        if (beside_) return;
        auto& n = native<QuerySet>(*c.set);
        glQueryCounter(n.queries[c.index], GL_TIMESTAMP);
        // Set when the stamp is issued, not when it is recorded, so a list that was never
        // submitted leaves its queries unwritten.
        n.written[c.index] = true;
    }

    void operator()(const detail::command::CopyBufferToBuffer& c) {
        glCopyNamedBufferSubData(native<Buffer>(*c.source).name, native<Buffer>(*c.destination).name,
                                 GLintptr(c.source_offset), GLintptr(c.destination_offset), GLsizeiptr(c.size));
    }

    void operator()(const detail::command::CopyTextureToTexture& c) {
        const auto& a = native<Texture>(*c.source.texture);
        const auto& d = native<Texture>(*c.destination.texture);
        // Copies raw texels without filtering or conversion. The z origins and the last size count
        // layers for arrays and slices for 3D textures, so one call serves both kinds.
        glCopyImageSubData(a.name, a.target, GLint(c.source.mip_level), GLint(c.source.origin.x),
                           GLint(c.source.origin.y), GLint(c.source.origin.z), d.name, d.target,
                           GLint(c.destination.mip_level), GLint(c.destination.origin.x), GLint(c.destination.origin.y),
                           GLint(c.destination.origin.z), GLsizei(c.size.width), GLsizei(c.size.height),
                           GLsizei(c.size.depth_or_array_layers));
    }

    void operator()(const detail::command::CopyTextureToBuffer& c) {
        const auto& t = *c.source.texture;
        const auto& f = format_gl(t.descriptor.format);
        const uint32_t texel = texel_bytes(t.descriptor.format);
        // While a pack buffer is bound, GL takes the pixel pointer as a byte offset into it, so
        // the readback goes to the buffer instead of client memory.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, native<Buffer>(*c.destination).name);
        // In texels, as for uploads: 256 bytes per row of an 8-byte format is 32.
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(c.bytes_per_row / texel));
        glPixelStorei(GL_PACK_IMAGE_HEIGHT, GLint(c.rows_per_image));
        // The size argument is the space left behind the offset: a 4096-byte buffer written from
        // 1024 leaves 3072. GL raises an error instead of writing past it.
        glGetTextureSubImage(native<Texture>(t).name, GLint(c.source.mip_level), GLint(c.source.origin.x),
                             GLint(c.source.origin.y), GLint(c.source.origin.z), GLsizei(c.size.width),
                             GLsizei(c.size.height), GLsizei(c.size.depth_or_array_layers), f.format, f.type,
                             GLsizei(c.destination->size - c.offset), reinterpret_cast<void*>(uintptr_t(c.offset)));
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
        // Left bound, it would turn the client pointer of any later readback in this context into
        // an offset.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }

    void operator()(const detail::command::ResolveQuerySet& c) {
        if (beside_) return;
        auto& n = native<QuerySet>(*c.set);
        const GLuint buffer = native<Buffer>(*c.destination).name;
        for (uint32_t i = 0; i < c.count; ++i) {
            // Results are 64-bit, so each takes 8 bytes: from offset 16, the third one lands at 16
            // + 8 * 2 = 32.
            const auto offset = GLintptr(c.offset + 8 * uint64_t(i));
            if (n.written[c.first + i])
                glGetQueryBufferObjectui64v(n.queries[c.first + i], buffer, GL_QUERY_RESULT, offset);
            else
                glClearNamedBufferSubData(buffer, GL_R32UI, offset, 8, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
        }
        glMemoryBarrier(GL_QUERY_BUFFER_BARRIER_BIT);
    }

private:
    Context& context() { return beside_ ? beside_->context : *b_.context_; }
    GLuint framebuffer(const std::vector<const ViewObject*>& colors, const ViewObject* depth) {
        return beside_ ? beside_->framebuffer(colors, depth) : b_.framebuffer(colors, depth);
    }

    // Brings the context to the pass's state before a draw.
    bool flush() {
        const auto& p = *pipeline_;
        auto& n = native<RenderPipeline>(p);
        // Afterwards the name is final: usable, or 0 if the build failed. A replay beside reads
        // the name without this wait, as it runs on the builder itself.
        if (!beside_) b_.ready(*n.program);
        if (!n.program->name) return false;
        const GLuint vao = beside_ ? beside_->vao(p) : n.vao;
        // The fixed state is applied only when the pipeline changed or something reset `applied_`.
        // State changed elsewhere without that reset would go unnoticed here.
        if (applied_ != pipeline_) {
            glUseProgram(n.program->name);
            glBindVertexArray(vao);
            for (size_t i = 0; i < n.targets.size(); ++i) {
                const auto& t = n.targets[i];
                const auto slot = GLuint(i);
                if (t.blend) {
                    glEnablei(GL_BLEND, slot);
                    glBlendFuncSeparatei(slot, t.src_rgb, t.dst_rgb, t.src_alpha, t.dst_alpha);
                    glBlendEquationSeparatei(slot, t.op_rgb, t.op_alpha);
                } else {
                    glDisablei(GL_BLEND, slot);
                }
                glColorMaski(slot, (t.mask & ColorWrite::Red) != 0, (t.mask & ColorWrite::Green) != 0,
                             (t.mask & ColorWrite::Blue) != 0, (t.mask & ColorWrite::Alpha) != 0);
            }
            // Slots the pipeline leaves unused keep no earlier pipeline's
            // blending: a software rasteriser compiles code per blend
            // state, unused slots included, and the state must not depend
            // on what the context drew before (see `fixed_state`).
            for (auto slot = GLuint(n.targets.size()); slot < b_.core_.limits.max_color_attachments; ++slot) {
                glDisablei(GL_BLEND, slot);
                glColorMaski(slot, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            }
            // With the depth test off GL writes no depth either, so the mask needs no setting in
            // that case.
            if (n.depth_test) {
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(n.depth_func);
                glDepthMask(n.depth_write ? GL_TRUE : GL_FALSE);
            } else {
                glDisable(GL_DEPTH_TEST);
            }
            // The context's front faces are clockwise (see gl_context).
            if (n.cull_back) {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
            } else {
                glDisable(GL_CULL_FACE);
            }
            if (n.bias_constant != 0.0f || n.bias_slope != 0.0f) {
                glEnable(GL_POLYGON_OFFSET_FILL);
                // GL takes the slope factor first and the constant second, the reverse of the
                // order in which the fields are filled.
                glPolygonOffset(n.bias_slope, n.bias_constant);
            } else {
                glDisable(GL_POLYGON_OFFSET_FILL);
            }
            // All bits set is the same as no mask, so the test is left off for it.
            if (n.sample_mask != ~0u) {
                glEnable(GL_SAMPLE_MASK);
                glSampleMaski(0, n.sample_mask);
            } else {
                glDisable(GL_SAMPLE_MASK);
            }
            applied_ = pipeline_;
            // Buffer attachments live in the vertex array, and a newly bound one may still hold
            // those of an earlier use.
            vertex_dirty_ = true;
        }
        if (vertex_dirty_) {
            for (size_t slot = 0; slot < p.buffers.size(); ++slot) {
                // Each slot the pipeline declares must have been set by now; this reads the entry
                // without a check.
                const auto* v = vertex_[slot];
                glVertexArrayVertexBuffer(vao, GLuint(slot), native<Buffer>(*v->buffer).name, GLintptr(v->offset),
                                          GLsizei(p.buffers[slot].array_stride));
            }
            if (index_) glVertexArrayElementBuffer(vao, native<Buffer>(*index_->buffer).name);
            vertex_dirty_ = false;
        }
        apply_groups(*p.layout);
        return true;
    }

    void apply_groups(const PipelineLayoutObject& layout) {
        for (uint32_t g = 0; g < layout.groups.size(); ++g) {
            // A pending bit is set only together with, or after, its `groups_` pointer, so the
            // dereference below does not meet a null one.
            if (!(groups_dirty_ & (1u << g))) continue;
            apply_group(g, *groups_[g]);
        }
        groups_dirty_ = 0;
    }

    // Binds the resources of one group at the GL points that belong to its group and binding
    // numbers. `resources[k]` goes with `entries[k]`, so both lists must have the same order.
    void apply_group(uint32_t g, const detail::command::SetBindGroup& set) {
        const auto& group = *set.group;
        const auto& entries = group.layout->entries;
        size_t dynamic = 0;
        for (size_t k = 0; k < entries.size(); ++k) {
            const auto& entry = entries[k];
            const auto& r = group.resources[k];
            const uint32_t binding = entry.binding;
            if (const auto* buffer = std::get_if<BufferBindingLayout>(&entry.type)) {
                // Dynamic offsets are used up in entry order, and only by entries that ask for
                // one. With a base of 256 and a dynamic offset of 512 the range starts at 768. The
                // sum must meet GL's offset alignment for the buffer kind.
                const uint64_t offset = r.offset + (buffer->has_dynamic_offset ? set.dynamic_offsets[dynamic++] : 0);
                const bool uniform = buffer->type == BufferBindingType::Uniform;
                glBindBufferRange(uniform ? GL_UNIFORM_BUFFER : GL_SHADER_STORAGE_BUFFER,
                                  uniform ? bindings::uniform_block(g, binding) : bindings::storage_block(g, binding),
                                  native<Buffer>(*r.buffer).name, GLintptr(offset), GLsizeiptr(r.size));
            } else if (const auto* texture = std::get_if<TextureBindingLayout>(&entry.type)) {
                const GLuint view = native<View>(*r.view).name;
                const GLuint unit = bindings::texture_unit(g, binding);
                GLuint sampler = b_.nearest_;
                const bool integer =
                    texture->sample_type == TextureSampleType::Uint || texture->sample_type == TextureSampleType::Sint;
                // The layout entry names its sampler by binding number, which is looked up among
                // the group's resources. Integer textures keep the nearest sampler, since GL
                // treats them as incomplete under linear filtering.
                if (texture->sampler && !integer)
                    for (const auto& other : group.resources)
                        if (other.binding == *texture->sampler) sampler = native<Sampler>(*other.sampler).name;
                glBindTextureUnit(unit, view);
                glBindSampler(unit, sampler);
                // Gives shaders that read texels directly a second unit with the nearest sampler,
                // so the first can keep its filtering one. `check_bindings` accepts the second
                // unit only for these entries.
                if (texture->loaded) {
                    const GLuint twin = bindings::loaded_texture_unit(g, binding);
                    glBindTextureUnit(twin, view);
                    glBindSampler(twin, b_.nearest_);
                }
            } else if (const auto* storage = std::get_if<StorageTextureBindingLayout>(&entry.type)) {
                // Arrays and 3D views are bound layered, so the shader can reach any layer; a
                // plain 2D view is not. The access and format come from the layout entry, while
                // level 0 is the view's first.
                glBindImageTexture(bindings::image_unit(g, binding), native<View>(*r.view).name, 0,
                                   r.view->dimension != TextureViewDimension::D2 ? GL_TRUE : GL_FALSE, 0,
                                   image_access(storage->access), format_gl(storage->format).internal);
            }
        }
    }

    Backend& b_;
    const CommandBufferObject& list_;
    Beside* beside_ = nullptr;
    const detail::command::BeginRenderPass* pass_ = nullptr;
    GLuint fbo_ = 0;
    const RenderPipelineObject* pipeline_ = nullptr;
    // The pipeline whose state the context holds now, or null if that is unknown. It trails
    // `pipeline_`, which is the one last asked for.
    const RenderPipelineObject* applied_ = nullptr;
    const ComputePipelineObject* compute_ = nullptr;
    std::array<const detail::command::SetBindGroup*, bindings::kGroups> groups_{};
    // One bit per group: bit 2 set means group 2 must be bound before the next draw or dispatch.
    uint32_t groups_dirty_ = 0;
    std::vector<const detail::command::SetVertexBuffer*> vertex_;
    const detail::command::SetIndexBuffer* index_ = nullptr;
    // Starts true, because nothing is known about what a vertex array holds before the first draw.
    bool vertex_dirty_ = true;
};

// Runs the work with this device's context current and the device marked active, so GL errors
// during it fall under this scope.
bool Backend::run_native(const std::function<void()>& work) {
    enter("running a foreign painter");
    work();
    context_->scope.clear();
    return true;
}

void Backend::ready(Program& program) {
    // A serial of 0 means built directly or already waited for, which keeps the repeated calls
    // from draws cheap.
    if (!program.serial) return;
    builder_->wait(program.serial);
    // Cleared on the device's thread once the job is done, so later calls return at once.
    // Releasing the finished work also hands over its messages.
    program.serial = 0;
    deliver(builder_->release());
}

void Backend::deliver(std::vector<std::string> messages) {
    for (const auto& message : messages) core_.error(message);
}

bool Backend::built(uint64_t mark) {
    // Without a builder no work was ever posted, so nothing can be outstanding.
    if (!builder_) return true;
    const bool done = builder_->done(mark);
    // Called on each poll, even if the mark is not reached, so errors of jobs already finished are
    // not held back.
    deliver(builder_->release());
    return done;
}

void Backend::submit_beside(std::shared_ptr<const CommandBufferObject> list) {
    if (!beside_builder()) {
        // Without a second context the list goes to the base class's handling instead.
        detail::Backend::submit_beside(std::move(list));
        return;
    }
    // What this context made for the list (targets, vertices) reaches the
    // builder's only once flushed.
    enter("submitting beside");
    glFlush();
    // The job reads the list through a plain pointer, and the shared pointer handed to the builder
    // keeps it alive. The const cast changes only the type of that owner; the replay still sees a
    // const list.
    const CommandBufferObject* l = list.get();
    last_posted_ = builder_->post(
        [this, l](std::vector<std::string>& messages) {
            // Lives for this one job: its destructor unbinds everything and deletes the
            // framebuffers and vertex arrays while the builder's context is still current.
            Beside beside{builder_->context(), [&messages](const std::string& m) { messages.push_back(m); }, {}, {}};
            Replay(*this, *l, &beside).run();
        },
        std::const_pointer_cast<CommandBufferObject>(list));
}

void Backend::submit(std::span<const CommandBufferObject* const> buffers) {
    enter("submitting");
    // Each list gets a new replay, so no pipeline, group or buffer carries over from one list to
    // the next.
    for (const auto* list : buffers) Replay(*this, *list).run();
    context_->scope.clear();
}

// For lists submitted while a painter is running, in the middle of another replay. It does not
// call `enter`, and puts back the two things the painter and the outer replay count on: the draw
// framebuffer and the scope text.
void Backend::submit_inside_paint(std::span<const CommandBufferObject* const> buffers) {
    GLint painter_framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &painter_framebuffer);
    const std::string scope = context_->scope;
    for (const auto* list : buffers) Replay(*this, *list).run();
    // A render pass in the lists ends with framebuffer 0 bound, so without this the painter would
    // go on drawing into the wrong target.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(painter_framebuffer));
    context_->scope = scope;
}

}  // namespace morvek_pc::gpu::gl
