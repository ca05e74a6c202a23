#include "pc/renderer/scene_program.h"

#include <cctype>
#include <cstdlib>

#include "pc/gpu/bindings.h"

namespace morvek_pc::renderer::scene_program {

namespace bindings = gpu::bindings;

std::string bind(std::string_view text) {
    struct Token {
        std::string_view name;
        uint32_t (*point)(uint32_t, uint32_t);
    };
    static constexpr Token kTokens[] = {
        {"@block(", bindings::uniform_block},
        {"@storage(", bindings::storage_block},
        {"@unit(", bindings::texture_unit},
        {"@loaded(", bindings::loaded_texture_unit},
    };
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '@') {
            for (const auto& token : kTokens) {
                if (text.substr(i).starts_with(token.name)) {
                    const size_t close = text.find(')', i);
                    const std::string arguments(text.substr(i + token.name.size(), close - i - token.name.size()));
                    char* rest = nullptr;
                    const auto group = uint32_t(std::strtoul(arguments.c_str(), &rest, 10));
                    while (*rest == ',' || std::isspace(static_cast<unsigned char>(*rest))) ++rest;
                    const auto binding = uint32_t(std::strtoul(rest, nullptr, 10));
                    out += std::to_string(token.point(group, binding));
                    i = close + 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

std::string head() {
    return bind(R"(// Vertex flags.
const uint TEXTURED = 1u;
const uint SCREEN = 2u;
const uint TRANSLUCENT = 4u;
const uint SCREEN_WIDE = 8u;
const uint DOUBLE_SIDED = 16u;
const uint FOG = 32u;
const uint DEBUG = 64u;
const uint XRAY = 128u;
const uint UI = 256u;
const uint EMITTER = 512u;
const uint SCENERY = 1024u;
const uint ALPHA = 2048u;
const uint STAIN = 4096u;
const uint SKY = 8192u;
const uint SOFT = 16384u;
const uint WATER = 65536u;
const uint WATERFALL = 131072u;
const uint FOLIAGE = 262144u;
const uint FLUTTER = 524288u;
const uint FOOTPRINT = 1048576u;
const uint WET_CONTACT = 2097152u;
const uint UNLIT = 8388608u;
const uint BLOOD_HD = 16777216u;
const uint SNOW = 33554432u;
const uint WEAPON_METAL = 67108864u;
const uint WEAPON_COAT = 134217728u;
const uint BAKED_FOG = 268435456u;
const uint BLEND_ALL = 536870912u;

layout(std140, binding = @block(0, 0)) uniform CameraBlock {
    mat4 matrix;
    vec4 viewport;
    vec4 fog;
    vec4 options;
    vec4 fog_color;
    vec4 detail;
    vec4 eye;
    vec4 water;
    vec4 motion;
    mat4 rays;
} camera;
layout(binding = @unit(0, 1)) uniform usampler2D vram;

struct Light {
    vec4 position;
    vec4 color;
};

layout(std140, binding = @block(1, 0)) uniform LightingBlock {
    Light lights[MAX_SCENE_LIGHTS];
    mat4 matrices[SHADOW_FACES];
    vec4 options;
    vec4 lamps;
    mat4 sun_inverse;
    vec4 sun_direction;
    vec4 sun_color;
    mat4 weather_matrix[2];
    mat4 weather_inverse[2];
    vec4 weather;
    vec4 rain;
    vec4 source;
    vec4 grid;
    vec4 grid_size;
    vec4 shadow_filter[SHADOW_FILTER_SAMPLES];
    vec4 precipitation;
    vec4 weather_span[2];
    vec4 shadow_extent[(SHADOW_FACES - 1u) / 6u];
} lighting;
layout(binding = @unit(1, 1)) uniform sampler2DArrayShadow shadow_maps;
layout(binding = @unit(1, 3)) uniform sampler2DShadow sun_map;
layout(binding = @unit(1, 4)) uniform sampler2DArrayShadow weather_map;
layout(binding = @unit(1, 7)) uniform usampler2D light_cells;
layout(binding = @unit(1, 8)) uniform sampler2DArray weather_bounds;
layout(binding = @unit(1, 10)) uniform sampler3D rain_haze;

struct Vertex {
    vec3 position;
    vec3 color;
    vec2 uv;
    uint page;
    uint palette;
    uint flags;
    uint material;
    vec3 normal;
    float opacity;
};

struct Fragment {
    vec4 position;
    vec3 color;
    vec2 uv;
    uint page;
    uint palette;
    uint flags;
    float depth;
    vec3 world;
    uint material;
    vec3 normal;
    float opacity;
    uint identity;
    uint source;
};

#if defined(MORVEK_VERTEX)
#define FRAGMENT_VARYING out
#else
#define FRAGMENT_VARYING in
#endif

#if defined(MORVEK_VERTEX) || defined(MORVEK_FRAGMENT)
layout(location = 0) FRAGMENT_VARYING vec3 fragment_color;
layout(location = 1) centroid FRAGMENT_VARYING vec2 fragment_uv;
layout(location = 2) flat FRAGMENT_VARYING uint fragment_page;
layout(location = 3) flat FRAGMENT_VARYING uint fragment_palette;
layout(location = 4) flat FRAGMENT_VARYING uint fragment_flags;
layout(location = 5) FRAGMENT_VARYING float fragment_depth;
layout(location = 6) FRAGMENT_VARYING vec3 fragment_world;
layout(location = 7) flat FRAGMENT_VARYING uint fragment_material;
layout(location = 8) FRAGMENT_VARYING vec3 fragment_normal;
layout(location = 9) FRAGMENT_VARYING float fragment_opacity;
layout(location = 10) flat FRAGMENT_VARYING uint fragment_identity;
layout(location = 11) flat FRAGMENT_VARYING uint fragment_source;
#endif

#if defined(MORVEK_VERTEX)
layout(location = 0) in vec3 vertex_position;
layout(location = 1) in vec3 vertex_color;
layout(location = 2) in vec2 vertex_uv;
layout(location = 3) in uint vertex_page;
layout(location = 4) in uint vertex_palette;
layout(location = 5) in uint vertex_flags;
layout(location = 6) in uint vertex_material;
layout(location = 7) in vec3 vertex_normal;
layout(location = 8) in float vertex_opacity;

invariant gl_Position;

Vertex vertex_input() {
    Vertex v;
    v.position = vertex_position;
    v.color = vertex_color;
    v.uv = vertex_uv;
    v.page = vertex_page;
    v.palette = vertex_palette;
    v.flags = vertex_flags;
    v.material = vertex_material;
    v.normal = vertex_normal;
    v.opacity = vertex_opacity;
    return v;
}

Fragment project_vertex(Vertex v) {
    Fragment f;
    f.position = camera.matrix * vec4(v.position, 1.0);
    f.color = v.color;
    f.uv = v.uv;
    f.page = v.page;
    f.palette = v.palette;
    f.flags = v.flags;
    f.depth = (v.flags & SCREEN) != 0u ? 0.0 : f.position.w;
    f.world = v.position;
    f.material = v.material;
    f.normal = v.normal;
    f.opacity = v.opacity;
    f.identity = 0u;
    f.source = 0u;
    return f;
}

void emit(Fragment f) {
    gl_Position = f.position;
    fragment_color = f.color;
    fragment_uv = f.uv;
    fragment_page = f.page;
    fragment_palette = f.palette;
    fragment_flags = f.flags;
    fragment_depth = f.depth;
    fragment_world = f.world;
    fragment_material = f.material;
    fragment_normal = f.normal;
    fragment_opacity = f.opacity;
    fragment_identity = f.identity;
    fragment_source = f.source;
}

void vertex() { emit(project_vertex(vertex_input())); }

// The vertex with the per-vertex source of the blood pieces.
void emit_with_source(uint source) {
    Fragment f = project_vertex(vertex_input());
    f.source = source;
    emit(f);
}
#endif

#if defined(MORVEK_FRAGMENT)
layout(location = 0) out vec4 scene_color;

Fragment fragment_input() {
    Fragment f;
    f.position = gl_FragCoord;
    f.color = fragment_color;
    f.uv = fragment_uv;
    f.page = fragment_page;
    f.palette = fragment_palette;
    f.flags = fragment_flags;
    f.depth = fragment_depth;
    f.world = fragment_world;
    f.material = fragment_material;
    f.normal = fragment_normal;
    f.opacity = fragment_opacity;
    f.identity = fragment_identity;
    f.source = fragment_source;
    return f;
}

void opaque() { scene_color = vec4(fragment_input().color, 1.0); }
void scenery() { scene_color = vec4(fragment_input().color, 1.0); }
void translucent() { scene_color = vec4(fragment_input().color, 1.0); }
// The vertex colour with the vertex opacity.
void blend_vertex_colour() {
    Fragment f = fragment_input();
    scene_color = vec4(f.color, f.opacity);
}
void alpha() { blend_vertex_colour(); }
void depth_only() {}
void ground_blood() { blend_vertex_colour(); }
void snow_blood() { blend_vertex_colour(); }
void scenery_weather() { scene_color = vec4(fragment_input().color, 1.0); }
#endif
)");
}

std::string material_functions() {
    return bind(R"(layout(binding = @unit(2, 0)) uniform sampler2DArray material_images;
layout(binding = @unit(2, 3)) uniform sampler2DArray material_coverage;

// Index 0 and every index past the table are no material.
bool has_material(uint index) { return index != 0u && index < material_count(); }
)");
}

std::string tail() { return "// Surface detail, water, weapon finish and foliage wind.\n"; }

std::string point_depths(bool gl) {
    if (gl)
        return bind(R"(layout(binding = @unit(1, 5)) uniform sampler2DArray point_depths;
layout(binding = @unit(1, 6)) uniform sampler2DArray shelter_depths;
float point_depth(ivec2 texel, int layer, float radius) { return texelFetch(point_depths, ivec3(texel, layer), 0).r; }
float shelter_depth(ivec2 texel, int layer) { return texelFetch(shelter_depths, ivec3(texel, layer), 0).r; }
)");
    return bind(R"(layout(binding = @loaded(1, 1)) uniform sampler2DArray shadow_map_texels;
layout(binding = @loaded(1, 4)) uniform sampler2DArray weather_map_texels;
float point_depth(ivec2 texel, int layer, float radius) { return texelFetch(shadow_map_texels, ivec3(texel, layer), 0).r; }
float shelter_depth(ivec2 texel, int layer) { return texelFetch(weather_map_texels, ivec3(texel, layer), 0).r; }
)");
}

std::string coarse_shadows() {
    return bind(R"(layout(binding = @unit(1, 9)) uniform sampler2DArray coarse_shadows;
// 1 fully lit, 0 fully shadowed, -1 undecided.
float coarse_visibility(vec2 uv, int layer, float depth, vec2 gradient, float radius) { return -1.0; }
float coarse_box_visibility(vec4 box, int layer, float depth, vec2 gradient) { return -1.0; }
)");
}

std::string blood_composite() {
    return bind(R"(layout(binding = @unit(3, 0)) uniform sampler2D blood_opacity;
layout(binding = @unit(3, 1)) uniform usampler2D blood_triangles;
layout(binding = @unit(3, 2)) uniform sampler2D blood_sources;

#if defined(MORVEK_ENTRY_blood_vertex)
layout(location = 9) in uint vertex_source;
void blood_vertex() { emit_with_source(vertex_source); }
#endif

#if defined(MORVEK_ENTRY_blood_coverage)
layout(location = 1) out uint coverage_triangle;
layout(location = 2) out vec4 coverage_source;
void blood_coverage() {
    Fragment f = fragment_input();
    scene_color = vec4(f.opacity);
    coverage_triangle = uint(gl_PrimitiveID) + 1u;
    coverage_source = vec4(float(f.source));
}
#endif

#if defined(MORVEK_FRAGMENT)
void blood_composite() { blend_vertex_colour(); }
void snow_blood_composite() { blend_vertex_colour(); }
#endif
)");
}

std::string wet_lighting(bool screen_shadows) {
    std::string text = std::string("const bool SCREEN_SHADOWS = ") + (screen_shadows ? "true" : "false") +
                       "; const int SCREEN_SHADOW_STEP = 4;\n";
    text += bind(R"(layout(binding = @unit(3, 0)) uniform sampler2D surface_diffuse;
layout(binding = @unit(3, 1)) uniform usampler2D surface_geometry;
layout(binding = @unit(3, 2)) uniform sampler2D surface_emission;
layout(binding = @unit(3, 3)) uniform sampler2D coarse_shadow_a;
layout(binding = @unit(3, 4)) uniform sampler2D coarse_shadow_b;

const uint FORWARD_SURFACE = 0xffffffffu;

#if defined(MORVEK_ENTRY_deferred_vertex)
// A triangle over the whole target.
void deferred_vertex() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(corner, 0.0, 1.0);
}
#endif

#if defined(MORVEK_ENTRY_deferred_material) || defined(MORVEK_ENTRY_deferred_fallback) || defined(MORVEK_ENTRY_deferred_sky)
layout(location = 1) out uvec4 prepared_geometry;
layout(location = 2) out vec4 prepared_emission;
void prepared(vec4 diffuse, uvec4 geometry, vec4 emission) {
    scene_color = diffuse;
    prepared_geometry = geometry;
    prepared_emission = emission;
}
void deferred_material() {
    Fragment f = fragment_input();
    prepared(vec4(f.color, 0.0), uvec4(0u, 0u, 0u, floatBitsToUint(f.depth)), vec4(0.0));
}
void deferred_fallback() {
    Fragment f = fragment_input();
    prepared(vec4(f.color, 1.0), uvec4(0u, 0u, 0u, FORWARD_SURFACE), vec4(0.0));
}
void deferred_sky() {
    Fragment f = fragment_input();
    prepared(vec4(f.color, 1.0), uvec4(0u, 0u, 0u, FORWARD_SURFACE), vec4(0.0));
}
#endif

#if defined(MORVEK_ENTRY_prepare_screen_shadows)
layout(location = 1) out vec4 screen_shadow_b;
void prepare_screen_shadows() {
    scene_color = vec4(1.0);
    screen_shadow_b = vec4(1.0);
}
#endif

#if defined(MORVEK_ENTRY_deferred_light)
void deferred_light() { discard; }
#endif
)");
    return text;
}

std::string blood_cache() {
    return bind(R"(layout(binding = @unit(3, 0)) uniform sampler2DArray blood_masks;

#if defined(MORVEK_ENTRY_cached_blood_vertex)
layout(location = 9) in uint vertex_mask_layer;
void cached_blood_vertex() { emit_with_source(vertex_mask_layer); }
#endif

#if defined(MORVEK_FRAGMENT)
void cached_blood() { blend_vertex_colour(); }
void cached_snow_blood() { blend_vertex_colour(); }
#endif
)");
}

}  // namespace morvek_pc::renderer::scene_program
