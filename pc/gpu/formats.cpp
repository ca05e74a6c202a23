// Format facts, limit sets and limit comparison.
#include <algorithm>
#include <string>

#include "assets/format.h"
#include "pc/gpu/gpu.h"

namespace morvek_pc::gpu {

namespace {

// One row of facts per texture format. `bytes` is the size of one texel, and `integer` marks the
// uint formats, whose attachments must be cleared through GL's unsigned call rather than the float
// one.
struct FormatFacts {
    std::string_view name;
    uint32_t bytes;
    bool depth;
    bool integer;
};

// Indexed by the enum's numeric value, so the rows must follow the order of the TextureFormat
// enumerators. A swapped pair would report wrong sizes with no error, and a missing last row would
// be zero-filled, giving 0 bytes to code that divides by the texel size.
constexpr std::array<FormatFacts, kTextureFormatCount> kFormats{{
    {"r8unorm", 1, false, false},
    {"r16uint", 2, false, true},
    {"r16float", 2, false, false},
    {"r32float", 4, false, false},
    {"r32uint", 4, false, true},
    {"rgba8unorm", 4, false, false},
    {"rgba8unorm-srgb", 4, false, false},
    {"rgba16float", 8, false, false},
    {"rgba32uint", 16, false, true},
    {"depth32float", 4, true, false},
    {"rg16float", 4, false, false},
    {"rg32float", 8, false, false},
    {"bgra8unorm", 4, false, false},
    {"bgra8unorm-srgb", 4, false, false},
}};

// No range check: `format` must be a real enumerator below kTextureFormatCount.
const FormatFacts& facts(TextureFormat format) { return kFormats[static_cast<size_t>(format)]; }

// Alignment limits are met by anything at most as large; the rest by anything
// at least as large.
bool smaller_is_better(std::string_view name) { return name.starts_with("min_"); }

}  // namespace

std::string_view format_name(TextureFormat format) { return facts(format).name; }
uint32_t texel_bytes(TextureFormat format) { return facts(format).bytes; }
bool is_depth(TextureFormat format) { return facts(format).depth; }
bool is_integer(TextureFormat format) { return facts(format).integer; }

std::string_view backend_name(Backend backend) {
    switch (backend) {
        case Backend::Empty: return "Empty";
        case Backend::Vulkan: return "Vulkan";
        case Backend::Metal: return "Metal";
        case Backend::Dx12: return "Dx12";
        case Backend::Gl: return "Gl";
    }
    return "?";
}

// Component count times four, except Unorm8x4, which packs four one-byte components into 4 bytes.
// The GL backend divides the result by 4 to get a component count back, as in Float32x3: 12 / 4 =
// 3.
uint32_t vertex_format_bytes(VertexFormat format) {
    switch (format) {
        case VertexFormat::Float32:
        case VertexFormat::Uint32:
        case VertexFormat::Sint32:
        case VertexFormat::Unorm8x4: return 4;
        case VertexFormat::Float32x2:
        case VertexFormat::Uint32x2: return 8;
        case VertexFormat::Float32x3:
        case VertexFormat::Uint32x3: return 12;
        case VertexFormat::Float32x4:
        case VertexFormat::Uint32x4: return 16;
    }
    return 4;
}

// An empty list allows nothing, not even a count of 1. After `downlevel` the list is {1}, so 1
// passes and 4 fails.
bool FormatFlags::allows_samples(uint32_t count) const {
    return std::find(sample_counts.begin(), sample_counts.end(), count) != sample_counts.end();
}

// Builds the source strings of one stage: a header, each piece, then a wrapper `main` if the entry
// point has another name. With two pieces and the entry `shade`, the strings number 0, 1, 2 and 3,
// the last being the wrapper that calls `shade`.
std::vector<std::string> stage_texts(std::span<const ShaderSource> pieces, uint32_t stage, std::string_view entry) {
    const char* define = stage == ShaderStage::Vertex     ? "MORVEK_VERTEX"
                         : stage == ShaderStage::Fragment ? "MORVEK_FRAGMENT"
                                                          : "MORVEK_COMPUTE";
    std::vector<std::string> texts;
    // GLSL wants #version ahead of any other code, so the header goes first. It sets no #line and
    // therefore reports as string 0.
    texts.push_back(morvek_assets::format(
        "#version 450 core\n#extension GL_ARB_shader_draw_parameters : enable\n#define {} 1\n#define MORVEK_ENTRY_{} 1\n",
        define, entry));
    for (size_t i = 0; i < pieces.size(); ++i)
        texts.push_back(morvek_assets::format("#line 1 {}\n{}\n", i + 1, pieces[i].text));
    // A text whose entry point is its own `main` needs no wrapper.
    if (entry != "main")
        texts.push_back(morvek_assets::format("#line 1 {}\nvoid main() {{ {}(); }}\n", pieces.size() + 1, entry));
    return drop_unreached_remembered(std::move(texts));
}

Limits Limits::gl_reduced(const Limits& adapter) {
    // Limits not assigned below keep their default-constructed values, whatever the adapter
    // offers; just the three texture dimensions are taken from it.
    Limits limits;
    limits.max_texture_dimension_1d = adapter.max_texture_dimension_1d;
    limits.max_texture_dimension_2d = adapter.max_texture_dimension_2d;
    limits.max_texture_dimension_3d = adapter.max_texture_dimension_3d;
    limits.max_dynamic_storage_buffers_per_pipeline_layout = 0;
    limits.max_storage_buffers_per_shader_stage = 0;
    limits.max_storage_textures_per_shader_stage = 0;
    limits.max_uniform_buffers_per_shader_stage = 11;
    limits.max_uniform_buffer_binding_size = 16384;
    limits.max_storage_buffer_binding_size = 0;
    limits.max_vertex_buffer_array_stride = 255;
    limits.max_inter_stage_shader_components = 31;
    limits.max_color_attachments = 4;
    limits.max_compute_workgroup_storage_size = 0;
    limits.max_compute_invocations_per_workgroup = 0;
    limits.max_compute_workgroup_size_x = 0;
    limits.max_compute_workgroup_size_y = 0;
    limits.max_compute_workgroup_size_z = 0;
    limits.max_compute_workgroups_per_dimension = 0;
    return limits;
}

// Works on its own copy of the report. The zero compute and storage limits from `gl_reduced` go
// with `compute_shaders` being false, so the two should change together.
AdapterReport downlevel(AdapterReport report) {
    report.limits = Limits::gl_reduced(report.limits);
    report.downlevel.compute_shaders = false;
    for (auto& flags : report.formats) {
        flags.sample_counts = {1};
        flags.resolvable = false;
    }
    return report;
}

// Names the first unmet limit in the order `fields` visits them, or returns nothing when all are
// met.
std::optional<std::string> Limits::shortfall(const Limits& wanted) const {
    std::optional<std::string> found;
    Limits::fields(*this, [&](const char* name, const auto& have) {
        // The walk cannot be stopped early, so later fields are skipped once one has failed.
        if (found) return;
        uint64_t want = 0;
        Limits::fields(wanted, [&](const char* other, const auto& value) {
            if (std::string_view(other) == name) want = value;
        });
        const uint64_t offered = have;
        // For a "min_" limit, 256 requested against 64 offered is met, and 32 requested is not.
        // For the others, 8 requested against 16 offered is met.
        const bool met = smaller_is_better(name) ? want >= offered : want <= offered;
        if (!met)
            found = morvek_assets::format("The adapter does not meet the limit {}: {} requested, {} offered", name,
                                          want, offered);
    });
    return found;
}

}  // namespace morvek_pc::gpu
