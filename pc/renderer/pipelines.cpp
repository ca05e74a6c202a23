/*
 * Turns graphics options into shader text and modules, and a module into the scene's render
 * pipelines. Options writes its settings as constants, joins them with the scene program and one
 * appended piece, and hands the result to the device. create_member turns a Member and a blend
 * index into an entry name, blend state, depth test and bias, which Builder puts into a
 * descriptor. Progress holds a counter and the set made so far, and each step makes the next
 * member; create runs those steps to the end in one call.
 */
#include "pc/renderer/pipelines.h"

#include <tuple>
#include <utility>

#include "assets/format.h"
#include "pc/renderer/geometry.h"
#include "pc/renderer/materials/data.h"
#include "pc/renderer/scene_program.h"

namespace morvek_pc::renderer::pipelines {

using morvek_assets::format;

Options Options::startup() {
    Options options;
    options.adaptive_shadows = true;
    return options;
}

std::string Options::constants(bool gl) const {
    // Coarse shadows stay off on the gl path whatever the option says, and CACHED_RAIN below
    // follows gl alone, so the text differs between back ends even for equal options.
    std::string text = format("const bool COARSE_SHADOWS = {}; const uint SHADOW_BOUND_TILE = 32u;\n",
                              coarse_shadows && !gl);
    // Option levels become plain bools here: detail 1 gives SURFACE_DETAIL without
    // PARALLAX_ENABLED, detail 2 gives both, and filtering 1 turns FILTER_MATERIALS on even with
    // magnification 0.
    const std::pair<const char*, bool> switches[] = {
        {"CACHED_RAIN", !gl},
        {"FLAME_MOTION", flame_motion},
        {"ADAPTIVE_SHADOWS", adaptive_shadows},
        {"FILTER_MATERIALS", magnification != 0 || filtering != 0},
        {"LIGHTING_ENABLED", lighting},
        {"SURFACE_DETAIL", detail != 0},
        {"PARALLAX_ENABLED", detail == 2},
        {"HDR_ENABLED", hdr},
        {"WEATHER_ENABLED", weather},
        {"RAIN_ENABLED", rain},
        {"WATER_ENABLED", water},
    };
    bool first = true;
    for (const auto& [name, value] : switches) {
        text += format("{}const bool {} = {};", first ? "" : " ", name, value);
        first = false;
    }
    text += '\n';
    // The literal .0 after the last two placeholders makes float constants of integer options:
    // magnification 3 is written as 3.0.
    text += format(
        "const uint MAX_SCENE_LIGHTS = 256u; const uint MAX_LIGHTS = 16u; const uint SHADOW_FACES = 49u; "
        "const uint SHADOW_FILTER_SAMPLES = 32u; const uint SHADOW_FILTER_TAPS = {}u; "
        "const uint SHADOW_FILTER_GROUP = 8u; const uint MAX_MIPS = 13u; const float SHADOW_NEAR = 20; "
        "const float RELIEF_GRADIENT_RANGE = 32; const float MATERIAL_MAGNIFICATION = {}.0; "
        "const float MATERIAL_FILTERING = {}.0;\n",
        adaptive_shadows ? 16 : 32, magnification, filtering);
    return text;
}

std::vector<gpu::ShaderSource> Options::source(bool gl, bool storage, const gpu::ShaderSource& piece) const {
    std::string program = scene_program::head();
    program += materials::data::shader(storage);
    program += scene_program::material_functions();
    program += scene_program::tail();
    program += scene_program::point_depths(gl);
    // The constants lead because GLSL wants a name declared before its use. The last two pieces
    // get a leading newline, since text() joins pieces with nothing between them and a
    // preprocessor line must start on a line of its own.
    return {
        {"scene constants", constants(gl)},
        {"scene program", std::move(program)},
        {piece.name, "\n" + piece.text},
        {"coarse shadows", "\n" + scene_program::coarse_shadows()},
    };
}

std::string text(const std::vector<gpu::ShaderSource>& pieces) {
    std::string out;
    for (const auto& piece : pieces) out += piece.text;
    return out;
}

gpu::ShaderModule Options::module(const gpu::Device& device, bool gl, const gpu::ShaderSource& piece) const {
    return device.create_shader_module({kModuleLabel, source(gl, materials::data::storage_form(device), piece)});
}

gpu::ShaderModule Options::shader(const gpu::Device& device, bool gl) const {
    return module(device, gl, {"blood composite", scene_program::blood_composite()});
}

gpu::ShaderModule Options::wet_shader(const gpu::Device& device, bool gl, bool screen_shadows) const {
    return module(device, gl, {"wet lighting", scene_program::wet_lighting(screen_shadows)});
}

gpu::ShaderModule Options::blood_cache_shader(const gpu::Device& device, bool gl) const {
    return module(device, gl, {"blood cache", scene_program::blood_cache()});
}

namespace {

using gpu::BlendFactor;
using gpu::BlendOperation;

// A fragment entry and the blend that goes with it; without a blend state the fragment replaces
// the target's colour.
struct Variant {
    const char* entry;
    std::optional<gpu::BlendState> blend;
};

// Source alpha times one plus target alpha times zero: the alpha written is the fragment's own,
// whatever the colour half does.
constexpr gpu::BlendComponent kAlphaKept{BlendFactor::One, BlendFactor::Zero, BlendOperation::Add};
// The alpha half takes the source at One, so that coverage builds up: alpha 0.5 over a target
// alpha of 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
constexpr gpu::BlendState kAlphaBlend{{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
                                      {BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add}};

// Background/2 + foreground/2, background + foreground, background −
// foreground, background + foreground/4 (the constant is set per draw),
// then ordinary alpha.
const std::array<Variant, 6>& variants() {
    // The position is the blend index of BlendSet. With target 0.6 and fragment 0.2, index 1 at
    // constant 0.5 gives 0.4, index 2 gives 0.8, index 3 gives 0.4 and index 4 at constant 0.25
    // gives 0.65. Indices 1 and 4 read the same blend constant, so it must be set anew when draws
    // move from one to the other.
    static const std::array<Variant, 6> kVariants{{
        {"opaque", std::nullopt},
        {"translucent", gpu::BlendState{{BlendFactor::Constant, BlendFactor::Constant, BlendOperation::Add}, kAlphaKept}},
        {"translucent", gpu::BlendState{{BlendFactor::One, BlendFactor::One, BlendOperation::Add}, kAlphaKept}},
        {"translucent",
         gpu::BlendState{{BlendFactor::One, BlendFactor::One, BlendOperation::ReverseSubtract}, kAlphaKept}},
        {"translucent", gpu::BlendState{{BlendFactor::Constant, BlendFactor::One, BlendOperation::Add}, kAlphaKept}},
        {"alpha", kAlphaBlend},
    }};
    return kVariants;
}

// The overlay set's entry for a blend index: its own, cheaper one for the
// opaque member.
const char* overlay_entry(size_t blend) { return blend == 0 ? "background_opaque" : variants().at(blend).entry; }

// The effect set's entry for a blend index: the layered set's, narrowed.
const char* effect_entry(size_t blend) {
    static constexpr std::array<const char*, 3> kEntries{"effect_opaque", "effect_translucent", "effect_alpha"};
    // Indices 1 to 4 share the middle entry because they differ in blend state alone.
    return kEntries[blend == 0 ? 0 : blend == 5 ? 2 : 1];
}

// What the pipelines of one create_member call share. It holds references, so it must not outlive
// the arguments it was built from.
struct Builder {
    const gpu::Device& device;
    gpu::TextureFormat format;
    const gpu::PipelineLayout& layout;
    const gpu::ShaderModule& module;
    uint32_t samples;

    // The defaults describe the common member: a colour target with every channel written, no
    // culling, and the entry's name as label. The vertex entry and layouts are the same for every
    // member, so one vertex format serves them all.
    gpu::RenderPipeline build(const char* entry, std::optional<gpu::BlendState> blend, gpu::CompareFunction compare,
                              bool write, int32_t bias, bool colour = true, const char* label = nullptr,
                              uint32_t mask = gpu::ColorWrite::All, gpu::CullMode cull = gpu::CullMode::None) const {
        gpu::RenderPipelineDescriptor d;
        d.label = label ? label : entry;
        d.layout = layout;
        d.vertex = {module, "vertex", geometry::vertex_layouts()};
        d.topology = gpu::PrimitiveTopology::TriangleList;
        d.cull_mode = cull;
        // Smaller depth is nearer under the Less tests used here, so a negative bias pulls a
        // surface toward the viewer and a positive one pushes it away.
        d.depth_stencil = gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, write, compare, {bias, 0.0f}};
        d.multisample = {samples, ~0u};
        gpu::FragmentState fragment{module, entry, {}};
        // With colour false the target list stays empty but the fragment entry is still attached,
        // which suits a pass that has depth alone.
        if (colour) fragment.targets.emplace_back(format, blend, mask);
        d.fragment = std::move(fragment);
        return device.create_render_pipeline(d);
    }

    // A solid member that culls back faces, labelled "<entry> culled".
    gpu::RenderPipeline culled(const char* entry) const {
        // A named local, because build takes a bare pointer that must last until the pipeline is
        // created inside that call.
        const std::string label = std::string(entry) + " culled";
        return build(entry, std::nullopt, gpu::CompareFunction::Less, true, 0, true, label.c_str(),
                     gpu::ColorWrite::All, gpu::CullMode::Back);
    }
};

}  // namespace

gpu::RenderPipeline create_member(const gpu::Device& device, gpu::TextureFormat format,
                                  const gpu::PipelineLayout& layout, const gpu::ShaderModule& module,
                                  uint32_t samples, Member member, size_t blend) {
    using gpu::CompareFunction;
    const Builder b{device, format, layout, module, samples};
    // The checked lookup comes before the switch, so a blend above 5 throws std::out_of_range for
    // every member, even one that ignores blend.
    const Variant& variant = variants().at(blend);
    switch (member) {
        case Member::Opaque: return b.build("opaque", std::nullopt, CompareFunction::Less, true, 0);
        case Member::SceneryWeather: return b.build("scenery_weather", std::nullopt, CompareFunction::Less, true, 0);
        case Member::Scenery: return b.build("scenery", std::nullopt, CompareFunction::Less, true, 0);
        // Only member 0 of the layered set writes depth.
        case Member::Layered:
            // Bias -2 with LessEqual lets a layer lying exactly on a solid surface pass the depth
            // test instead of flickering against it. Members 1 to 5 leave depth alone, so a
            // blended layer does not hide what is drawn behind it later.
            return b.build(variant.entry, variant.blend, CompareFunction::LessEqual, blend == 0, -2);
        // The backgrounds' sets test depth so that covered pixels go unshaded.
        case Member::Overlay: return b.build(overlay_entry(blend), variant.blend, CompareFunction::LessEqual, false, 0);
        // The bias of 1 stores a depth slightly behind the surface, so the same surface drawn
        // again without bias can pass a Less test against it.
        case Member::DepthOnly: return b.build("depth_only", std::nullopt, CompareFunction::Less, true, 1, false);
        // Both blood members take the layered set's bias to show over the ground they lie on, and
        // write no depth, so overlapping stains blend with one another.
        case Member::SnowBlood: return b.build("snow_blood", kAlphaBlend, CompareFunction::LessEqual, false, -2);
        case Member::GroundBlood: return b.build("ground_blood", kAlphaBlend, CompareFunction::LessEqual, false, -2);
        case Member::BackgroundPlain:
            return b.build("background_plain", std::nullopt, CompareFunction::LessEqual, false, 0);
        case Member::SceneryPlain: return b.build("scenery_plain", std::nullopt, CompareFunction::Less, true, 0);
        case Member::BackgroundReplaced:
            return b.build("background_replaced", std::nullopt, CompareFunction::LessEqual, false, 0);
        case Member::ModelPlain: return b.build("model_plain", std::nullopt, CompareFunction::Less, true, 0);
        case Member::CoveringOpaque:
            // Differs from the overlay set's opaque member in writing depth. Both use one entry,
            // so the label is given here to tell them apart; the next two cases do the same.
            return b.build("background_opaque", std::nullopt, CompareFunction::LessEqual, true, 0, true,
                           "background_opaque covering");
        case Member::CoveringPlain:
            return b.build("background_plain", std::nullopt, CompareFunction::LessEqual, true, 0, true,
                           "background_plain covering");
        case Member::CoveringReplaced:
            return b.build("background_replaced", std::nullopt, CompareFunction::LessEqual, true, 0, true,
                           "background_replaced covering");
        case Member::SceneryReplaced:
            return b.build("scenery_replaced", std::nullopt, CompareFunction::Less, true, 0);
        // As the layered set's members.
        case Member::Effect:
            return b.build(effect_entry(blend), variant.blend, CompareFunction::LessEqual, blend == 0, -2);
        // A target whose colour it keeps, so that it draws in the passes the
        // interface draws in.
        case Member::InterfaceDepth:
            // Mask 0 shuts off the colour channels while the target stays in the descriptor,
            // unlike DepthOnly, which has no target. Always lets the write replace a nearer stored
            // depth with a farther one.
            return b.build("interface_depth", std::nullopt, CompareFunction::Always, true, 0, true, nullptr, 0);
        case Member::ModelPlainCulled: return b.culled("model_plain");
        case Member::SceneryCulled: return b.culled("scenery");
        case Member::SceneryPlainCulled: return b.culled("scenery_plain");
        case Member::SceneryReplacedCulled: return b.culled("scenery_replaced");
    }
    // Every enumerator returns above, so only a value cast from outside the enum gets here.
    return {};
}

Pipelines create(const gpu::Device& device, gpu::TextureFormat format, const gpu::PipelineLayout& layout,
                 const gpu::ShaderModule& module, uint32_t samples, bool weather) {
    Progress progress{device, format, layout, module, samples, weather, {}, 0};
    while (!progress.done()) progress.step();
    // The result is a member of a local, which a return does not move by itself, so the move is
    // spelled out to avoid copying the set.
    return std::move(progress.made);
}

// Nineteen single members and the three blend sets.
static_assert(Progress::kSteps == 19 + 3 * std::tuple_size_v<BlendSet>);

void Progress::step() {
    if (done()) return;
    const size_t n = next++;
    // With blends at 6 the three ranges below are steps 3 to 8, 9 to 14 and 26 to 31, and the
    // single members take 0 to 2, 15 to 25 and 32 to 36. A new member must shift the later numbers
    // and raise kSteps.
    const size_t blends = std::tuple_size_v<BlendSet>;
    const auto member = [&](Member m, size_t blend = 0) {
        return create_member(device, format, layout, module, samples, m, blend);
    };
    // Steps 3 to 8 the layered set, 9 to 14 the overlay set.
    if (n >= 3 && n < 3 + blends) {
        made.layered[n - 3] = member(Member::Layered, n - 3);
        return;
    }
    if (n >= 3 + blends && n < 3 + 2 * blends) {
        // Step 11 gives 11 - 3 - 6 = 2, the overlay set's index 2.
        made.overlay[n - 3 - blends] = member(Member::Overlay, n - 3 - blends);
        return;
    }
    // The six steps before the last the effect set.
    if (n >= 14 + 2 * blends && n < 14 + 3 * blends) {
        made.effect[n - 14 - 2 * blends] = member(Member::Effect, n - 14 - 2 * blends);
        return;
    }
    switch (n) {
        case 0: made.opaque = member(Member::Opaque); return;
        case 1:
            // The step is spent even without weather, so the numbers after it hold;
            // scenery_weather is then left unset.
            if (weather) made.scenery_weather = member(Member::SceneryWeather);
            return;
        case 2: made.scenery = member(Member::Scenery); return;
        case 3 + 2 * blends: made.depth_only = member(Member::DepthOnly); return;
        case 4 + 2 * blends: made.snow_blood = member(Member::SnowBlood); return;
        case 5 + 2 * blends: made.ground_blood = member(Member::GroundBlood); return;
        case 6 + 2 * blends: made.background_plain = member(Member::BackgroundPlain); return;
        case 7 + 2 * blends: made.scenery_plain = member(Member::SceneryPlain); return;
        case 8 + 2 * blends: made.background_replaced = member(Member::BackgroundReplaced); return;
        case 9 + 2 * blends: made.model_plain = member(Member::ModelPlain); return;
        case 10 + 2 * blends: made.covering_opaque = member(Member::CoveringOpaque); return;
        case 11 + 2 * blends: made.covering_plain = member(Member::CoveringPlain); return;
        case 12 + 2 * blends: made.covering_replaced = member(Member::CoveringReplaced); return;
        case 13 + 2 * blends: made.scenery_replaced = member(Member::SceneryReplaced); return;
        case 14 + 3 * blends: made.interface_depth = member(Member::InterfaceDepth); return;
        case 15 + 3 * blends: made.model_plain_culled = member(Member::ModelPlainCulled); return;
        case 16 + 3 * blends: made.scenery_culled = member(Member::SceneryCulled); return;
        case 17 + 3 * blends: made.scenery_plain_culled = member(Member::SceneryPlainCulled); return;
        case 18 + 3 * blends: made.scenery_replaced_culled = member(Member::SceneryReplacedCulled); return;
        default: return;
    }
}

}  // namespace morvek_pc::renderer::pipelines
