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

namespace {

// The vertex and material flags, the vertex attributes and the foliage wind:
// the shadow casters read the same text, so a shadow follows its leaves.
constexpr std::string_view kVertexConstants = R"glsl(// Vertex flags.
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

// Material info flags.
const uint MATERIAL_REPLACED = 1u;
const uint MATERIAL_OPAQUE_TEXELS = 2u;
const uint MATERIAL_SEMI_TEXELS = 4u;
const uint MATERIAL_HEIGHT_LAYER = 8u;
const uint MATERIAL_REPEATING = 16u;
const uint MATERIAL_WORLD_MAPPED = 32u;
const uint MATERIAL_AUTHORED = 64u;
const uint MATERIAL_ALL_OPAQUE = 128u;
const uint MATERIAL_EXTERNAL = 256u;
const vec3 LUMINANCE = vec3(0.2126, 0.7152, 0.0722);
)glsl";

constexpr std::string_view kVertexInputs = R"glsl(layout(location = 0) in vec3 vertex_position;
layout(location = 1) in vec3 vertex_color;
layout(location = 2) in vec2 vertex_uv;
layout(location = 3) in uint vertex_page;
layout(location = 4) in uint vertex_palette;
layout(location = 5) in uint vertex_flags;
layout(location = 6) in uint vertex_material;
layout(location = 7) in vec3 vertex_normal;
layout(location = 8) in float vertex_opacity;
)glsl";

// Leaves and plants sway with a slow gust, branches (FLUTTER) with a
// faster bend and a flutter; `weight` (the flags' top byte) is how far a
// vertex is from its stem, `strength` the wind's, 0 for still air.
constexpr std::string_view kFoliageWind = R"glsl(vec3 foliage_displace(vec3 position, uint flags, float t, float strength) {
    if (strength == 0.0 || (flags & FOLIAGE) == 0u) return position;
    float w = float(flags >> 24u) / 255.0;
    float phase = dot(position.xz, vec2(0.0003, 0.0004));
    vec2 gust = vec2(sin(0.9 * t + phase), cos(0.67 * t + phase));
    vec2 branch = vec2(0.0);
    float flutter = 0.0;
    if ((flags & FLUTTER) != 0u) {
        float b = dot(position, vec3(0.0013, 0.0018, 0.0009));
        branch = 32.0 * vec2(sin(1.8 * t + b), cos(1.3 * t + 1.2 * b));
        flutter = sin(5.5 * t + dot(position, vec3(0.007, 0.008, 0.013))) * sin(2.7 * t + phase);
    }
    vec2 offset = ((45.0 * gust + branch) * w * w + vec2(flutter, 0.7 * flutter) * 14.0 * w) * strength;
    return position + vec3(offset.x, 0.0, offset.y);
}
)glsl";

// The pieces of the program, in their order in the module.
constexpr std::string_view kRecords = R"glsl(layout(std140, binding = @block(0, 0)) uniform CameraBlock {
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

)glsl";

constexpr std::string_view kVertexStage = R"glsl(const float RAIN_VOLUME_FAR = 250000.0;

struct SurfaceMaterial {
    vec3 color;
    vec4 emission;
    vec3 normal;
    vec3 surface_normal;
    float footprint;
    float cavity;
    vec2 uv;
    float coverage;
    bool semi;
    bool screen;
    bool hdr;
    bool linear_lighting;
};

struct TerrainSurface {
    vec3 diffuse;
    vec3 emission;
    vec3 normal;
    vec3 wet_normal;
    vec3 surface;
    float power;
    float specular;
};

struct InterpolatedShadows {
    vec4 a;
    vec4 b;
    bool valid;
};

// Defined after the table, the surface pieces and the depth block.
uint material_count();
vec4 material_source(uint index);
uvec4 material_info(uint index);
vec4 material_emissive(uint index);
vec4 material_relief(uint index);
vec4 material_rect(uint index, uint level);
float point_depth(ivec2 texel, int layer, float radius);
float shelter_depth(ivec2 texel, int layer);
float coarse_visibility(vec2 uv, int layer, float depth, vec2 gradient, float radius);
float coarse_box_visibility(vec2 uv, vec4 box, int layer, float depth, vec2 gradient);
vec3 foliage_position(vec3 position, uint flags);

bool has_flag(uint flags, uint flag) { return (flags & flag) != 0u; }
// The top byte of a foliage word is its wind weight, so these bits count
// only without FOLIAGE.
bool high_flag(uint flags, uint flag) { return (flags & FOLIAGE) == 0u && (flags & flag) != 0u; }
bool original_hd_blood(uint flags) {
    return has_flag(flags, STAIN) && high_flag(flags, BLOOD_HD) && !has_flag(flags, SOFT);
}
bool baked_fog(uint flags) { return has_flag(flags, FOG) && high_flag(flags, BAKED_FOG); }
bool weapon_coat(uint flags) { return high_flag(flags, WEAPON_COAT) && has_flag(flags, STAIN); }
bool blends_all(uint flags) { return high_flag(flags, BLEND_ALL); }
float luminance(vec3 color) { return dot(color, LUMINANCE); }
vec3 encode_gamma(vec3 color) { return pow(max(color, vec3(0.0)), vec3(1.0 / 2.2)); }
vec3 decode_gamma(vec3 color) { return pow(max(color, vec3(0.0)), vec3(2.2)); }
bool hdr_output() { return HDR_ENABLED && camera.viewport.z != 0.0; }
bool lighting_active() { return LIGHTING_ENABLED && lighting.options.w != 0.0; }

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
)glsl";

constexpr std::string_view kVertexStageRest = R"glsl(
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
    vec3 world = foliage_position(v.position, v.flags);
    Fragment f;
    if (has_flag(v.flags, SCREEN)) {
        float half_width = has_flag(v.flags, SCREEN_WIDE) ? 160.0 : 120.0 * camera.viewport.x;
        f.position = vec4(world.x / half_width, -world.y / 120.0, world.z, 1.0);
        f.depth = 0.0;
    } else {
        f.position = camera.matrix * vec4(world, 1.0);
        f.depth = f.position.w;
        if (has_flag(v.flags, XRAY)) f.position.z = 0.0;
        // Just inside the far plane, never clipped by it.
        if (has_flag(v.flags, SKY)) f.position.z = f.position.w * 0.99999994;
    }
    f.color = v.color;
    f.uv = v.uv;
    f.page = v.page;
    f.palette = v.palette;
    f.flags = v.flags;
    f.world = world;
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
#endif

// Retail texels: the texture memory read word by word, x wrapping at 1024
// and y at 512 (unsigned, so negative coordinates wrap too).
uint word(int x, int y) { return texelFetch(vram, ivec2(int(uint(x) & 1023u), int(uint(y) & 511u)), 0).r; }

uint texel(ivec2 coordinate, uint page, uint palette) {
    uint u = uint(coordinate.x) & 255u;
    uint v = uint(coordinate.y) & 255u;
    uint depth = (page >> 7u) & 3u;
    int x = int((page & 15u) * 64u);
    int y = int(((page >> 4u) & 1u) * 256u) + int(v);
    int palette_x = int((palette & 63u) * 16u);
    int palette_y = int(palette >> 6u);
    if (depth == 0u) {
        uint index = (word(x + int(u / 4u), y) >> ((u & 3u) * 4u)) & 15u;
        return word(palette_x + int(index), palette_y);
    }
    if (depth == 1u) {
        uint index = (word(x + int(u / 2u), y) >> ((u & 1u) * 8u)) & 255u;
        return word(palette_x + int(index), palette_y);
    }
    return word(x + int(u), y);
}

vec3 rgb(uint w) { return vec3(float(w & 31u), float((w >> 5u) & 31u), float((w >> 10u) & 31u)) / 31.0; }

// Bilinear in texel space over the neighbours of the nearest texel's
// semi-transparency class; transparent neighbours do not count.
vec3 filtered(vec2 uv, uint page, uint palette) {
    uint nearest = texel(ivec2(floor(uv + 0.001)), page, palette);
    vec2 p = uv - 0.5;
    vec2 base = floor(p);
    vec2 f = p - base;
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            uint w = texel(ivec2(base) + ivec2(i, j), page, palette);
            if (w == 0u || (w & 0x8000u) != (nearest & 0x8000u)) continue;
            float k = (i == 0 ? 1.0 - f.x : f.x) * (j == 0 ? 1.0 - f.y : f.y);
            sum += rgb(w) * k;
            weight += k;
        }
    }
    if (weight < 0.0001) return rgb(nearest);
    return sum / weight;
}
)glsl";

constexpr std::string_view kLighting = R"glsl(
#if defined(MORVEK_FRAGMENT)
// The sky and rain colours, shared by lighting, weather and water.
vec3 rain_color() {
    return mix(vec3(0.025, 0.04, 0.065), vec3(0.22, 0.28, 0.34), camera.detail.w) +
           vec3(0.3, 0.34, 0.4) * lighting.source.z;
}

vec3 storm_light(vec3 normal, float shelter) {
    if (!WEATHER_ENABLED || lighting.source.z <= 0.0) return vec3(0.0);
    return vec3(1.2, 1.4, 1.7) * lighting.source.z * shelter * (0.2 + 0.8 * max(0.0, -normal.y));
}

// The light grid: the lights of the receiver's cell, four indices per
// texel, 1-based, 0 ending the list.
struct LightList {
    uint first;
    uint count;
    uint at;
};

LightList local_lights(vec3 position) {
    LightList list;
    list.first = 0u;
    list.count = 0u;
    list.at = 0u;
    vec3 cell = floor((position - lighting.grid.xyz) * lighting.grid.w);
    if (any(lessThan(cell, vec3(0.0))) || any(greaterThanEqual(cell, lighting.grid_size.xyz))) return list;
    uvec3 c = uvec3(cell);
    uvec3 size = uvec3(lighting.grid_size.xyz);
    list.first = ((c.z * size.y + c.y) * size.x + c.x) * (MAX_LIGHTS / 4u);
    list.count = min(uint(max(lighting.options.z, 0.0)), MAX_LIGHTS);
    return list;
}

uint next_light(inout LightList list) {
    if (list.at >= list.count) return 0u;
    uint index = list.first + list.at / 4u;
    uvec2 size = uvec2(max(textureSize(light_cells, 0), ivec2(1)));
    uint width = size.x;
    if (index / width >= size.y) {
        list.at = list.count;
        return 0u;
    }
    uint light = texelFetch(light_cells, ivec2(int(index % width), int(index / width)), 0)[list.at % 4u];
    list.at = (light == 0u || light > MAX_SCENE_LIGHTS) ? list.count : list.at + 1u;
    return light > MAX_SCENE_LIGHTS ? 0u : light;
}

float light_falloff(float distance, float radius) { return 1.0 - smoothstep(0.0, 1.0, distance / radius); }

// Receiver-plane depth gradient in map uv units of an orthographic map.
vec2 plane_gradient(mat4 inverse, vec3 normal, vec3 position) {
    vec4 plane = transpose(inverse) * vec4(normal, -dot(normal, position));
    if (abs(plane.z) <= 0.00001) return vec2(0.0);
    return vec2(-2.0, 2.0) * plane.xy / plane.z;
}

float sun_visibility(vec3 position, vec3 normal) {
    if (lighting.sun_color.w == 0.0) return 1.0;
    vec3 receiver = position + lighting.sun_direction.xyz * 2.0;
    vec4 clip = lighting.matrices[48] * vec4(receiver, 1.0);
    vec3 ndc = clip.xyz / clip.w;
    vec2 uv = ndc.xy * vec2(0.5, -0.5) + 0.5;
    if (any(lessThan(vec3(uv, ndc.z), vec3(0.0))) || any(greaterThan(vec3(uv, ndc.z), vec3(1.0)))) return 1.0;
    vec2 size = vec2(textureSize(sun_map, 0));
    vec2 gradient = plane_gradient(lighting.sun_inverse, normal, receiver);
    float reference = ndc.z - dot(abs(gradient), 0.5 / size);
    float visibility;
    if (lighting.lamps.y == 0.0) {
        visibility = textureLod(sun_map, vec3(uv, reference), 0.0);
    } else {
        visibility = 0.0;
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                vec2 offset = vec2(i, j) * lighting.lamps.y / size;
                visibility += textureLod(sun_map, vec3(uv + offset, reference + dot(gradient, offset)), 0.0);
            }
        }
        visibility /= 9.0;
    }
    float edge = max(abs(uv.x - 0.5), abs(uv.y - 0.5)) * 2.0;
    return mix(visibility, 1.0, smoothstep(0.85, 1.0, edge));
}

float daylight_exposure(float visibility) {
    return 1.0 / (1.0 + 24.0 * lighting.source.y * lighting.sun_direction.w * visibility);
}

float local_exposure(vec3 position, vec3 normal) {
    if (lighting.source.y == 0.0 || lighting.sun_direction.w == 0.0) return 1.0;
    return daylight_exposure(sun_visibility(position, normal));
}

float shadow_compare(vec2 point, int layer, float reference) {
    // textureGrad: comparisons may sit in non-uniform control flow.
    return textureGrad(shadow_maps, vec4(point, float(layer), reference), vec2(0.0), vec2(0.0));
}

float shadow_visibility(vec2 uv, int layer, float depth, vec2 gradient, float penumbra, float scale) {
    vec2 size = vec2(textureSize(shadow_maps, 0).xy);
    vec2 low = 0.5 / size;
    vec2 high = max(vec2(scale) - 0.5 / size, low);
    float reference = depth - dot(abs(gradient), 0.5 / size);
    if (lighting.lamps.y == 0.0 && penumbra == 0.0) {
        vec2 p = clamp(uv, low, high);
        return shadow_compare(p, layer, reference + dot(gradient, p - uv));
    }
    if (penumbra * size.x > 1.0) {
        bool coarse = COARSE_SHADOWS && WEATHER_ENABLED;
        if (coarse) {
            float decided = coarse_visibility(uv, layer, reference, gradient, penumbra);
            if (decided >= 0.0) return decided;
        }
        float sum = 0.0;
        for (uint group = 0u; group < SHADOW_FILTER_TAPS; group += SHADOW_FILTER_GROUP) {
            uint end = min(group + SHADOW_FILTER_GROUP, SHADOW_FILTER_TAPS);
            if (coarse && penumbra * size.x >= float(SHADOW_BOUND_TILE)) {
                // Widened to enclose the rounding between the processor's
                // boxes and the taps computed here.
                vec4 box = vec4(lighting.shadow_filter[group].w, lighting.shadow_filter[group + 1u].w,
                                lighting.shadow_filter[group + 2u].w, lighting.shadow_filter[group + 3u].w) *
                               penumbra +
                           vec4(-0.000001, -0.000001, 0.000001, 0.000001);
                float decided = coarse_box_visibility(uv, box, layer, reference, gradient);
                if (decided >= 0.0) {
                    sum += decided * float(end - group);
                    continue;
                }
            }
            for (uint i = group; i < end; ++i) {
                vec2 direction;
                float radius;
                if (WEATHER_ENABLED) {
                    vec4 tap = lighting.shadow_filter[i];
                    direction = tap.xy;
                    radius = tap.z;
                } else {
                    float angle = float(i) * 2.3999632;
                    direction = vec2(cos(angle), sin(angle));
                    radius = sqrt((float(i) + 0.5) / float(SHADOW_FILTER_TAPS));
                }
                vec2 p = clamp(uv + direction * radius * penumbra, low, high);
                sum += shadow_compare(p, layer, reference + dot(gradient, p - uv));
            }
        }
        return sum / float(SHADOW_FILTER_TAPS);
    }
    float sum = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            vec2 p = clamp(uv + vec2(i, j) * lighting.lamps.y / size, low, high);
            sum += shadow_compare(p, layer, reference + dot(gradient, p - uv));
        }
    }
    return sum / 9.0;
}

float point_visibility(Light light, vec3 position, vec3 normal) {
    float code = light.color.w;
    if (code < 1.0) return 1.0;
    float strength = 2.0 * fract(code);
    if (strength == 0.0) return 1.0;
    int slot = int(floor(code)) - 1;
    if (slot >= int((SHADOW_FACES - 1u) / 6u)) return 1.0;
    vec3 receiver = position;
    if (FLAME_MOTION) {
        // Along the receiving surface only, so the flicker never makes the
        // surface shadow itself.
        vec3 offset = lighting.shadow_extent[slot].yzw;
        receiver += offset - normal * dot(offset, normal);
    }
    vec3 delta = receiver - light.position.xyz;
    float distance = max(length(delta), 1.0);
    vec3 a = abs(delta);
    int face;
    if (a.x >= a.y && a.x >= a.z) face = delta.x >= 0.0 ? 0 : 1;
    else if (a.y >= a.z) face = delta.y >= 0.0 ? 2 : 3;
    else face = delta.z >= 0.0 ? 4 : 5;
    int layer = slot * 6 + face;
    float scale = ADAPTIVE_SHADOWS ? lighting.shadow_extent[slot].x : 1.0;
    mat4 m = lighting.matrices[layer];
    vec4 clip = m * vec4(receiver - delta / distance * 2.0, 1.0);
    vec2 uv = (clip.xy / clip.w * vec2(0.5, -0.5) + 0.5) * scale;
    float depth = clip.z / clip.w;
    float radius = light.position.w;
    vec2 gradient = vec2(0.0);
    float plane = dot(normal, receiver - light.position.xyz);
    if (abs(plane) > 0.001) {
        float projection = SHADOW_NEAR * radius / (radius - SHADOW_NEAR);
        vec3 right = vec3(m[0][0], m[1][0], m[2][0]);
        vec3 up = vec3(m[0][1], m[1][1], m[2][1]);
        gradient = 2.0 * projection / plane * vec2(-dot(normal, right), dot(normal, up)) / scale;
    }
    float penumbra = 0.0;
    if (lighting.source.x > 0.0) {
        float search = min(0.1, lighting.source.x / max(clip.w, 1.0)) * scale;
        vec2 size = vec2(textureSize(shadow_maps, 0).xy);
        vec2 low = 0.5 / size;
        vec2 high = max(vec2(scale) - 0.5 / size, low);
        vec2 offsets[5] = vec2[5](vec2(-search, -search), vec2(search, -search), vec2(-search, search),
                                  vec2(search, search), vec2(0.0));
        float sum = 0.0;
        float blockers = 0.0;
        for (int i = 0; i < 5; ++i) {
            vec2 p = clamp(uv + offsets[i], low, high);
            float stored = point_depth(ivec2(p * size), layer, radius);
            if (stored < depth + dot(gradient, offsets[i]) - 0.00001) {
                sum += SHADOW_NEAR * radius / max(0.001, radius - stored * (radius - SHADOW_NEAR));
                blockers += 1.0;
            }
        }
        if (blockers > 0.0) {
            float blocker = max(sum / blockers, SHADOW_NEAR);
            penumbra = clamp(lighting.source.x * (clip.w - blocker) / (2.0 * blocker * clip.w), 0.0, 0.25);
        }
    }
    float visibility = shadow_visibility(uv, layer, depth, gradient, penumbra * scale, scale);
    return mix(1.0, visibility, strength);
}

vec3 illumination(vec3 position, vec3 normal, vec3 face_normal, bool reuse_sun) {
    if (!lighting_active()) return vec3(1.0);
    vec3 light = lighting.options.x * mix(vec3(1.0), vec3(0.6, 0.75, 1.0), lighting.lamps.z);
    float intensity = lighting.sun_direction.w;
    float diffuse = max(0.0, dot(normal, lighting.sun_direction.xyz));
    float visibility = 1.0;
    bool sampled = false;
    if (intensity > 0.0 && diffuse > 0.0) {
        visibility = sun_visibility(position, face_normal);
        sampled = true;
        light += lighting.sun_color.rgb * intensity * diffuse * visibility;
    }
    float exposure = 1.0;
    if (lighting.source.y != 0.0 && intensity > 0.0)
        exposure = daylight_exposure(reuse_sun && sampled ? visibility : sun_visibility(position, face_normal));
    LightList list = local_lights(position);
    for (uint i = next_light(list); i != 0u; i = next_light(list)) {
        Light l = lighting.lights[i - 1u];
        vec3 delta = position - l.position.xyz;
        float d = length(delta);
        if (d >= l.position.w || d < 1.0) continue;
        float facing = max(0.0, dot(normal, -delta / d));
        if (facing == 0.0) continue;
        float falloff = light_falloff(d, l.position.w);
        light += l.color.rgb * lighting.options.y * falloff * falloff * facing *
                 point_visibility(l, position, face_normal) * exposure;
    }
    return light;
}

// Specular glints of the sun and of the grid lights.
vec3 sun_glint(vec3 position, vec3 normal, vec3 face_normal, vec3 view, float power, float specular) {
    float intensity = lighting.sun_direction.w;
    if (intensity <= 0.0) return vec3(0.0);
    vec3 h = normalize(lighting.sun_direction.xyz + view);
    return lighting.sun_color.rgb * intensity * specular * pow(max(dot(normal, h), 0.0), power) *
           sun_visibility(position, face_normal);
}

vec3 point_glints(vec3 position, vec3 normal, vec3 face_normal, vec3 view, float power, float specular) {
    vec3 sum = vec3(0.0);
    float exposure = local_exposure(position, face_normal);
    LightList list = local_lights(position);
    for (uint i = next_light(list); i != 0u; i = next_light(list)) {
        Light l = lighting.lights[i - 1u];
        vec3 delta = position - l.position.xyz;
        float d = length(delta);
        if (d >= l.position.w || d < 1.0) continue;
        vec3 to_light = -delta / d;
        if (dot(normal, to_light) <= 0.0) continue;
        float falloff = light_falloff(d, l.position.w);
        vec3 glint = l.color.rgb * lighting.options.y * falloff * falloff *
                     pow(max(dot(normal, normalize(to_light + view)), 0.0), power) * specular;
        if (max(glint.r, max(glint.g, glint.b)) < 0.001) continue;
        sum += glint * point_visibility(l, position, face_normal) * exposure;
    }
    return sum;
}

float fresnel(vec3 normal, vec3 view) { return 0.025 + 0.975 * pow(1.0 - max(0.0, dot(normal, view)), 5.0); }

vec3 surface_reflection(vec3 position, vec3 normal, vec3 face_normal, float puddle) {
    vec3 view = normalize(camera.eye.xyz - position);
    float f = fresnel(normal, view);
    vec3 reflected = rain_color() * mix(0.02 + 0.22 * f, 0.06 + 0.7 * f, puddle) *
                     (0.3 + 0.7 * max(0.0, -face_normal.y));
    float power = mix(48.0, 180.0, puddle);
    float specular = 0.22 + 1.8 * f;
    if (lighting_active()) {
        reflected += sun_glint(position, normal, face_normal, view, power, specular);
        reflected += point_glints(position, normal, face_normal, view, power, specular);
    }
    return reflected;
}

vec3 wet_reflection(vec3 position, vec3 normal, vec3 face_normal, float puddle) {
    return surface_reflection(position, normal, face_normal, puddle) * lighting.rain.x;
}

// Noise of the weather: a hash per lattice point, smoothly interpolated.
// `precise`: no fused operations, so every device draws the same pattern.
float weather_hash(vec3 cell) {
    precise vec3 h = fract(cell * 0.1031);
    precise float spread = h.x * (h.y + 33.33) + h.y * (h.z + 33.33) + h.z * (h.x + 33.33);
    h += spread;
    precise float hash = fract((h.x + h.y) * h.z);
    return hash;
}

float weather_noise(vec3 p) {
    vec3 i = floor(p);
    vec3 f = p - i;
    vec3 u = f * f * (3.0 - 2.0 * f);
    float a = mix(weather_hash(i), weather_hash(i + vec3(1, 0, 0)), u.x);
    float b = mix(weather_hash(i + vec3(0, 1, 0)), weather_hash(i + vec3(1, 1, 0)), u.x);
    float c = mix(weather_hash(i + vec3(0, 0, 1)), weather_hash(i + vec3(1, 0, 1)), u.x);
    float d = mix(weather_hash(i + vec3(0, 1, 1)), weather_hash(i + vec3(1, 1, 1)), u.x);
    return mix(mix(a, b, u.y), mix(c, d, u.y), u.z);
}

vec3 precipitation_direction(bool precomputed) {
    return precomputed ? lighting.precipitation.xyz : normalize(lighting.weather_inverse[0][2].xyz);
}

vec2 shelter_span(int layer, bool precomputed) {
    if (precomputed) return lighting.weather_span[layer].xy;
    return 2.0 * vec2(length(lighting.weather_inverse[layer][0].xyz), length(lighting.weather_inverse[layer][1].xyz));
}

float shelter_hardware(vec2 uv, int layer, float depth) {
    return textureGrad(weather_map, vec4(uv, float(layer), depth), vec2(0.0), vec2(0.0));
}

// A sloped receiver compares each texel of the bilinear footprint with its
// own reference, so slopes do not shelter themselves.
float weather_compare(vec2 uv, int layer, float depth, vec2 gradient) {
    if (all(lessThan(abs(gradient), vec2(0.000001)))) return shelter_hardware(uv, layer, depth);
    vec2 size = vec2(textureSize(weather_map, 0).xy);
    vec2 p = uv * size - 0.5;
    vec2 base = floor(p);
    vec2 f = p - base;
    float sum = 0.0;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            ivec2 t = clamp(ivec2(base) + ivec2(i, j), ivec2(0), ivec2(size) - 1);
            vec2 centre = (vec2(t) + 0.5) / size;
            float reference = depth + dot(gradient, centre - uv);
            float exposed = reference <= shelter_depth(t, layer) ? 1.0 : 0.0;
            sum += exposed * (i == 0 ? 1.0 - f.x : f.x) * (j == 0 ? 1.0 - f.y : f.y);
        }
    }
    return sum;
}

// The pyramid level whose tiles cover an extent: 32 − leading zeros.
int bound_level(int extent) { return extent <= 0 ? 0 : findMSB(uint(extent)) + 1; }

float weather_bound_exposure(vec3 normal, vec3 position, int layer, vec2 uv, float radius, vec2 span) {
    if (normal.y > -0.9999 || abs(normal.x) > 0.0001 || abs(normal.z) > 0.0001) return -1.0;
    vec2 size = vec2(textureSize(weather_map, 0).xy);
    vec2 reach = 1.31 * radius / span;
    ivec2 tiles = max(ivec2(textureSize(weather_bounds, 0).xy), ivec2(1));
    ivec2 first = clamp(ivec2(floor((uv - reach) * size)) / 4, ivec2(0), tiles - 1);
    ivec2 last = clamp(ivec2(floor((uv + reach) * size)) / 4, ivec2(0), tiles - 1);
    int level = min(bound_level(max(last.x - first.x, last.y - first.y)), textureQueryLevels(weather_bounds) - 1);
    vec2 low = vec2(1e30);
    vec2 high = vec2(-1e30);
    ivec2 corners[4] = ivec2[4](first, ivec2(last.x, first.y), ivec2(first.x, last.y), last);
    for (int i = 0; i < 4; ++i) {
        vec2 bound = texelFetch(weather_bounds, ivec3(corners[i] >> level, layer), level).rg;
        low = min(low, bound);
        high = max(high, bound);
    }
    float margin = 2.0 + 0.002 * radius + (span.x + span.y) / size.x * 0.001;
    if (position.y + margin < low.x) return 1.0;
    if (position.y - margin > high.y) return 0.0;
    return -1.0;
}

float weather_exposure(vec3 normal, vec3 position, bool precomputed, bool bounds) {
    vec3 direction = precipitation_direction(precomputed);
    bool wet = lighting.weather.x + lighting.weather.w > 0.0;
    bool filtered_shelter = wet || (lighting.weather.y > 0.0 && lighting.rain.w > 0.0);
    float exposure = 0.0;
    float remaining = 1.0;
    for (int layer = 0; layer < 2; ++layer) {
        if (remaining < 0.001) break;
        vec4 clip = lighting.weather_matrix[layer] * vec4(position - 35.0 * direction, 1.0);
        vec3 ndc = clip.xyz / clip.w;
        vec2 uv = ndc.xy * vec2(0.5, -0.5) + 0.5;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) continue;
        float weight = layer == 0 ? 1.0 - smoothstep(0.75, 0.95, max(abs(ndc.x), abs(ndc.y))) : remaining;
        weight = min(weight, remaining);
        vec2 gradient = plane_gradient(lighting.weather_inverse[layer], normal, position - 35.0 * direction);
        vec2 span = shelter_span(layer, precomputed);
        float exposed;
        if (filtered_shelter) {
            vec2 size = vec2(textureSize(weather_map, 0).xy);
            ivec2 t = clamp(ivec2(uv * size), ivec2(0), ivec2(size) - 1);
            vec4 blocker = lighting.weather_inverse[layer] * vec4(ndc.xy, shelter_depth(t, layer), 1.0);
            float gap = max(0.0, dot(position - blocker.xyz / blocker.w, direction));
            float radius = ((wet ? 240.0 : 65.0) + min(0.08 * gap, 250.0)) * (wet ? 1.0 : lighting.rain.w);
            exposed = -1.0;
            if (bounds && !RAIN_ENABLED && !wet)
                exposed = weather_bound_exposure(normal, position, layer, uv, radius, span);
            if (exposed < 0.0) {
                vec2 step = radius / span;
                if (wet) {
                    exposed = 0.25 * (weather_compare(uv + vec2(-0.85, -0.4) * step, layer, ndc.z, gradient) +
                                      weather_compare(uv + vec2(-0.25, 0.9) * step, layer, ndc.z, gradient) +
                                      weather_compare(uv + vec2(0.3, -0.8) * step, layer, ndc.z, gradient) +
                                      weather_compare(uv + vec2(0.9, 0.3) * step, layer, ndc.z, gradient));
                } else {
                    vec2 axis_u = vec2(0.92388, 0.382683);
                    vec2 axis_v = vec2(-0.382683, 0.92388);
                    float sum = 0.0;
                    for (int j = -1; j <= 1; ++j) {
                        for (int i = -1; i <= 1; ++i) {
                            float w = (i == 0 && j == 0) ? 4.0 : (i == 0 || j == 0) ? 2.0 : 1.0;
                            vec2 offset = (float(i) * axis_u + float(j) * axis_v) * step;
                            sum += w * weather_compare(uv + offset, layer, ndc.z, gradient);
                        }
                    }
                    exposed = sum / 16.0;
                }
            }
        } else {
            exposed = weather_compare(uv, layer, ndc.z, gradient);
        }
        exposure += exposed * weight;
        remaining -= weight;
    }
    // Whatever no shelter layer covers is open sky.
    return exposure + remaining;
}

float precipitation_incidence(vec3 normal, vec3 direction) {
    // Vertical flux: level ground gathers the same whatever the wind.
    return clamp(-dot(normal, direction) / max(direction.y, 0.001), 0.0, 1.0);
}

float snow_variation(vec3 p) {
    vec3 q = vec3(0.8 * p.x + 0.6 * p.z, p.y, 0.8 * p.z - 0.6 * p.x) / 450.0;
    return 0.7 * weather_noise(q) + 0.3 * weather_noise(2.1 * q + vec3(17.0, 4.0, 29.0));
}

float snow_coverage(vec3 normal, float shelter, float incidence, float variation) {
    float retention = max(smoothstep(0.2, 0.85, -normal.y),
                          0.08 * smoothstep(0.3, 0.75, variation) * (1.0 - smoothstep(0.0, 0.1, normal.y)));
    return retention * shelter *
           smoothstep(0.04 + 0.2 * variation, 0.5 + 0.2 * variation, lighting.weather.y * incidence);
}

float weather_snow(vec3 normal, vec3 position, bool precomputed, bool bounds) {
    if (lighting.weather.y <= 0.0) return 0.0;
    float incidence = precipitation_incidence(normal, precipitation_direction(precomputed));
    if (incidence == 0.0) return 0.0;
    float shelter = weather_exposure(normal, position, precomputed, bounds);
    return snow_coverage(normal, shelter, incidence, snow_variation(position));
}

// The ripple of one raindrop ring at distance `ring` from its crest.
float ripple_wave(float ring) { return sin(60.0 * ring) * exp(-110.0 * ring * ring); }

vec3 rain_ripples(vec3 position, float footprint, bool rain) {
    float fade = 1.0 - smoothstep(12.0, 80.0, footprint);
    if (!rain || lighting.rain.z == 0.0 || fade == 0.0) return vec3(0.0);
    vec2 p = position.xz / 380.0;
    vec2 cell = floor(p);
    vec2 g = vec2(0.0);
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            vec2 c = cell + vec2(i, j);
            precise vec3 h = fract(vec3(c.x, c.y, c.x) * 0.1031);
            precise float spread = h.x * (h.y + 33.33) + h.y * (h.z + 33.33) + h.z * (h.x + 33.33);
            h += spread;
            precise vec2 seed = fract(vec2(h.x + h.y, h.x + h.z) * vec2(h.z, h.y));
            float age = fract(0.85 * lighting.weather.z + seed.x);
            vec2 d = p - (c + seed);
            float l = length(d);
            if (l <= 0.0) continue;
            g += d / l * ripple_wave(l - 0.62 * age) * (1.0 - age) * smoothstep(0.0, 0.12, age);
        }
    }
    return vec3(g.x, 0.0, g.y) * fade * lighting.rain.z * 0.075;
}

struct WetSurface {
    float wet;
    float puddle;
    vec3 normal;
};

WetSurface prepare_wet_surface(vec3 position, vec3 normal, vec3 face_normal, float footprint, float shelter,
                               float incidence, bool rain) {
    WetSurface w;
    float slope = clamp(-face_normal.y, 0.0, 1.0);
    float variation = weather_noise(position / 450.0);
    w.puddle = 0.0;
    if (slope > 0.96 && lighting.weather.w > 0.0) {
        float basin = 0.8 * weather_noise(position / 1400.0) + 0.2 * variation;
        float level = 0.6 * lighting.weather.w;
        w.puddle = (1.0 - smoothstep(level - 0.07, level + 0.07, basin)) * smoothstep(0.0, 0.12, lighting.weather.w) *
                   smoothstep(0.96, 0.998, slope) * shelter * incidence;
    }
    w.wet = max(lighting.weather.x * shelter * incidence * (0.75 + 0.25 * variation), w.puddle);
    w.normal = normal;
    if (w.wet > 0.0 && lighting.rain.x > 0.0)
        w.normal = normalize(mix(normal, face_normal, 0.9 * w.puddle) + rain_ripples(position, footprint, rain) * w.puddle);
    return w;
}

vec3 weather_surface(vec3 color, vec3 light, SurfaceMaterial s, Fragment f, bool unlit, bool precomputed, bool rain,
                     bool bounds) {
    if (lighting.weather.x <= 0.0 && lighting.weather.y <= 0.0 && lighting.weather.w <= 0.0) return color;
    float incidence = precipitation_incidence(s.surface_normal, precipitation_direction(precomputed));
    if (incidence == 0.0) return color;
    float shelter = weather_exposure(s.surface_normal, f.world, precomputed, bounds);
    if (shelter == 0.0) return color;
    WetSurface w = prepare_wet_surface(f.world, s.normal, s.surface_normal, s.footprint, shelter, incidence, rain);
    if (w.wet > 0.0) {
        color *= 1.0 - 0.32 * w.wet - 0.08 * w.puddle;
        if (lighting.rain.x > 0.0) {
            vec3 reflected = wet_reflection(f.world, w.normal, s.surface_normal, w.puddle) * w.wet;
            if (!s.linear_lighting) reflected = encode_gamma(reflected) * 0.5;
            color += reflected;
        }
    }
    if (lighting.weather.y > 0.0) {
        float coverage = snow_coverage(s.surface_normal, shelter, incidence, snow_variation(f.world));
        float grain = mix(weather_noise(f.world / 18.0), 0.5, smoothstep(8.0, 30.0, s.footprint));
        vec3 white = vec3(0.68, 0.74, 0.8) * (0.9 + 0.1 * grain);
        if (s.linear_lighting) white = decode_gamma(white);
        vec3 snow_light = unlit ? illumination(f.world, s.normal, s.surface_normal, false) +
                                      storm_light(s.surface_normal, shelter)
                                : light;
        color = mix(color, white * snow_light, coverage);
    }
    return color;
}

// The shelter of a point of the view segment, two comparisons per layer.
float segment_shelter(vec3 position, vec2 spread, bool precomputed) {
    float exposure = 0.0;
    float remaining = 1.0;
    for (int layer = 0; layer < 2; ++layer) {
        if (remaining < 0.001) break;
        vec4 clip = lighting.weather_matrix[layer] * vec4(position, 1.0);
        vec3 ndc = clip.xyz / clip.w;
        vec2 uv = ndc.xy * vec2(0.5, -0.5) + 0.5;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) continue;
        float weight = layer == 0 ? 1.0 - smoothstep(0.75, 0.95, max(abs(ndc.x), abs(ndc.y))) : remaining;
        weight = min(weight, remaining);
        vec2 offset = spread / shelter_span(layer, precomputed);
        float exposed = 0.5 * (shelter_hardware(uv - offset, layer, ndc.z) + shelter_hardware(uv + offset, layer, ndc.z));
        exposure += exposed * weight;
        remaining -= weight;
    }
    return exposure + remaining;
}

vec3 rain_atmosphere(vec3 color, Fragment f, bool linear_lighting, bool rain) {
    if (!rain || !WEATHER_ENABLED || lighting.rain.y <= 0.0) return color;
    float haze;
    vec4 clip = camera.matrix * vec4(f.world, 1.0);
    if (CACHED_RAIN && camera.motion.z != 0.0 && clip.w > 0.0 && clip.w < RAIN_VOLUME_FAR) {
        vec2 screen = clip.xy / clip.w * vec2(0.5, -0.5) + 0.5;
        float layers = float(max(textureSize(rain_haze, 0).z, 1));
        float z = log2(1.0 + clip.w / 1000.0) / log2(1.0 + RAIN_VOLUME_FAR / 1000.0);
        haze = textureLod(rain_haze, vec3(screen, (z * (layers - 1.0) + 0.5) / layers), 0.0).r;
    } else {
        vec3 segment = f.world - camera.eye.xyz;
        float distance = length(segment);
        float radius = 80.0 + min(distance / 30.0, 420.0);
        float shelter = 0.0;
        for (int i = 0; i < 6; ++i) {
            float t = (float(i) + 0.5) / 6.0;
            vec2 spread = vec2(radius, (i % 2) == 0 ? radius : -radius);
            shelter += segment_shelter(camera.eye.xyz + segment * t, spread, false);
        }
        shelter /= 6.0;
        haze = min(0.94, 1.0 - exp(-distance * lighting.rain.y * shelter / 18000.0));
    }
    vec3 rain_tint = rain_color();
    if (!linear_lighting) rain_tint = encode_gamma(rain_tint);
    return mix(color, rain_tint, haze);
}
#endif
)glsl";

constexpr std::string_view kSurface = R"glsl(
#if defined(MORVEK_FRAGMENT)
layout(location = 0) out vec4 scene_color;

struct WaterSurface {
    float transmission;
    vec3 sky;
    float specular;
    float power;
};

struct Detail {
    vec2 coordinate;
    vec3 normal;
    float cavity;
};

// Defined in the material block and the surface pieces.
bool has_material(uint index);
bool material_replaced(uint index);
bool material_authored(uint index);
vec2 material_coordinate(uint index, vec2 uv, vec3 world);
vec2 material_region(uint index, vec2 coordinate);
float material_coverage_at(uint index, vec2 region);
vec4 material_texel(uint index, vec2 region);
vec4 material_emission(uint index, vec3 color);
bool material_transmits(uint index, vec3 color);
vec4 blood_material(uint index, vec2 region, vec2 region_dx, vec2 region_dy);
vec3 material_color(uint index, vec2 region, vec2 region_dx, vec2 region_dy, bool blended, bool semi, vec3 fallback);
Detail surface_detail(Fragment f, vec2 coordinate, vec3 normal, vec3 world_dx, vec3 world_dy, vec2 uv_dx,
                      vec2 uv_dy);
vec3 water_normal(vec3 normal, vec3 world, uint flags, float footprint);
WaterSurface prepare_water(vec3 normal, vec3 world, uint flags);
float water_foam(vec3 world, uint flags);
float water_reflection(uint flags);
vec3 water_color(vec3 color, vec3 light, SurfaceMaterial s, Fragment f);
vec3 weapon_finish(vec3 color, SurfaceMaterial s, Fragment f);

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

float blood_mask(vec2 p) {
    float ripple = sin(11.0 * p.x + sin(9.0 * p.y)) * sin(13.0 * p.y - 3.0 * p.x);
    float radius = length(p) + 0.045 * ripple;
    return 1.0 - smoothstep(0.52, 0.82, radius);
}

// A weapon coat's opacity from its pattern coordinate (xy), amount and
// wetness (z).
float weapon_blood(vec3 color, float opacity) {
    float x = color.x;
    float y = color.y;
    float amount = opacity;
    float threshold = 0.48 + 0.22 * sin(3.7 * y + sin(2.1 * x)) + 0.14 * sin(8.0 * x + sin(0.9 * y)) +
                      0.06 * sin(19.0 * x + 13.0 * y) * sin(21.0 * y);
    float base = 0.94 * smoothstep(threshold - 0.08, threshold + 0.08, amount);
    float strands = smoothstep(0.4, 0.9, sin(8.0 * x + 0.4 * sin(1.7 * y))) *
                    smoothstep(-0.5, 0.8, sin(4.1 * y + 0.5 * sin(x)));
    return mix(base, max(0.78 * base, strands * min(1.4 * amount, 0.97)), color.z);
}

vec3 sky_color(vec3 direction) {
    float daylight = camera.detail.w;
    float height = clamp(-direction.y, 0.0, 1.0);
    vec3 top = mix(vec3(0.00015, 0.0004, 0.0015), vec3(0.018, 0.08, 0.23), daylight);
    vec3 color = mix(camera.fog_color.rgb, top, pow(height, 0.45));
    float along = length(direction) * length(lighting.sun_direction.xyz);
    float alignment = along > 0.0 ? dot(direction, lighting.sun_direction.xyz) / along : 0.0;
    float sun = smoothstep(cos(0.007), cos(0.0045), alignment) * 2.0 + 0.12 * pow(max(alignment, 0.0), 500.0);
    color += sun * lighting.sun_color.rgb * min(1.0, 12.0 * lighting.sun_direction.w);
    if (WEATHER_ENABLED) {
        color = mix(color, rain_color(), clamp(lighting.rain.y, 0.0, 1.0) * (0.5 + 0.4 * (1.0 - height)));
        color += vec3(0.18, 0.22, 0.3) * lighting.source.z;
    }
    color *= camera.options.x;
    if (!hdr_output()) color = encode_gamma(color);
    return color;
}

float distance_fog(float depth) {
    if (camera.fog.w > 0.0) return clamp((depth - camera.fog.z) * camera.fog.w, 0.0, 1.0);
    return clamp(camera.fog.x / max(depth, 1.0) + camera.fog.y, 0.0, 1.0);
}

vec3 fog_color(vec3 color, float depth, bool baked, bool hdr) {
    float fog = distance_fog(depth);
    float haze = hdr ? 1.0 - exp(-max(depth, 0.0) * camera.fog_color.w / 50000.0) : 0.0;
    if (baked && camera.fog.w > 0.0) {
        color += camera.fog_color.rgb * fog;
        return mix(color, camera.fog_color.rgb, haze);
    }
    return mix(color, camera.fog_color.rgb, 1.0 - (1.0 - fog) * (1.0 - haze));
}

SurfaceMaterial empty_surface(Fragment f) {
    SurfaceMaterial s;
    s.color = vec3(0.0);
    s.emission = vec4(0.0);
    s.normal = vec3(0.0, -1.0, 0.0);
    s.surface_normal = vec3(0.0, -1.0, 0.0);
    s.footprint = 0.0;
    s.cavity = 1.0;
    s.uv = f.uv;
    s.coverage = 1.0;
    s.semi = false;
    s.screen = has_flag(f.flags, SCREEN) || has_flag(f.flags, DEBUG);
    s.hdr = false;
    s.linear_lighting = false;
    return s;
}

SurfaceMaterial prepare_material(Fragment f, bool front_facing, bool translucent_pass, bool depth_only) {
    SurfaceMaterial s = empty_surface(f);
    uint flags = f.flags;
    uint index = f.material;
    // 1. Classes.
    bool coat = weapon_coat(flags);
    bool retail_stain = has_flag(flags, STAIN) && !has_flag(flags, SOFT) && !coat;
    bool hd_blood = original_hd_blood(flags);
    // 2. The material's own coordinate.
    vec2 uv = f.uv;
    if (!retail_stain && (flags & (SCREEN | DEBUG | UNLIT)) == 0u) uv = material_coordinate(index, f.uv, f.world);
    // Screen derivatives while control flow is still uniform.
    vec3 world_dx = dFdx(f.world);
    vec3 world_dy = dFdy(f.world);
    vec2 uv_dx = dFdx(uv);
    vec2 uv_dy = dFdy(uv);
    // 3. Face and shading normals.
    vec3 cross_product = cross(world_dy, world_dx);
    float area = length(cross_product);
    vec3 face = area > 0.0 ? cross_product / area : vec3(0.0, -1.0, 0.0);
    vec3 normal = face;
    if (dot(f.normal, f.normal) > 0.0001) {
        normal = normalize(f.normal);
        if (dot(normal, face) < 0.0) normal = -normal;
    }
    s.normal = normal;
    s.surface_normal = face;
    s.uv = uv;
    // 4. The sky gradient itself, and back faces.
    if (has_flag(flags, SKY) && has_flag(flags, SCREEN)) return s;
    if (!front_facing && (flags & (SCREEN | DOUBLE_SIDED)) == 0u) discard;
    // 5. Depth only: nothing to cut out.
    bool replaced_material = material_replaced(index);
    if (depth_only) {
        if ((flags & (TEXTURED | TRANSLUCENT)) == 0u) return s;
        if ((flags & (SCENERY | TEXTURED)) == (SCENERY | TEXTURED) &&
            (flags & (STAIN | EMITTER | SCREEN | DEBUG | UI)) == 0u && replaced_material &&
            has_flag(material_info(index).w, MATERIAL_ALL_OPAQUE))
            return s;
    }
    // 6. Relief and water.
    Detail detail = surface_detail(f, uv, normal, world_dx, world_dy, uv_dx, uv_dy);
    uv = detail.coordinate;
    s.normal = detail.normal;
    s.cavity = detail.cavity;
    s.footprint = max(length(world_dx), length(world_dy));
    if (WATER_ENABLED && has_flag(flags, WATER)) s.normal = water_normal(s.normal, f.world, flags, s.footprint);
    s.uv = uv;
    // 7. Output classes.
    s.hdr = HDR_ENABLED && camera.viewport.z != 0.0 && (flags & (UI | DEBUG)) == 0u;
    s.linear_lighting = s.hdr || (LIGHTING_ENABLED && !s.screen && lighting.options.w != 0.0);
    // 8. Base colour.
    vec3 color = f.color;
    if (coat) color = vec3(1.0);
    else if (has_flag(flags, STAIN) && has_flag(flags, SOFT)) color = vec3(f.color.z);
    if (camera.options.z == 0.0 && !s.screen) color = vec3(1.0);
    if ((flags & (SCENERY | TEXTURED)) == (SCENERY | TEXTURED)) color = mix(color, vec3(1.0), camera.detail.z);
    // 9. Translucency.
    bool semi = has_flag(flags, TRANSLUCENT);
    bool blend_all = blends_all(flags);
    // 10. The texel source.
    vec3 base = vec3(1.0);
    bool textured = has_flag(flags, TEXTURED);
    bool replaced = !retail_stain && !has_flag(flags, DEBUG) &&
                    (has_flag(flags, UI) ? material_authored(index) : replaced_material);
    bool filtered_path = !retail_stain && FILTER_MATERIALS && (!s.screen || replaced) &&
                         (MATERIAL_FILTERING >= 2.0 ||
                          ((replaced || MATERIAL_MAGNIFICATION != 0.0) && MATERIAL_FILTERING != 0.0));
    bool hd_material = hd_blood && replaced_material;
    vec2 region = material_region(index, uv);
    vec2 region_size = has_material(index) ? max(material_source(index).zw, vec2(0.000001)) : vec2(1.0);
    vec2 region_dx = uv_dx / region_size;
    vec2 region_dy = uv_dy / region_size;
    if (textured) {
        if (hd_material) {
            // Retail uvs address texel boundaries, materials their centres.
            region = material_region(index, uv - 0.5);
            semi = semi && material_texel(index, region).a < 0.75;
            vec4 blood = blood_material(index, region, region_dx, region_dy);
            s.coverage = blood.a;
            if (blood.a < (has_flag(flags, ALPHA) ? 0.001 : 0.5)) discard;
            base = blood.rgb / max(blood.a, 0.001);
        } else if (replaced) {
            if (filtered_path && !has_flag(flags, EMITTER) && has_flag(material_info(index).w, MATERIAL_ALL_OPAQUE)) {
                semi = semi && blend_all;
            } else {
                vec4 t = material_texel(index, region);
                if (t.a == 0.0) discard;
                semi = semi && (blend_all || t.a < 0.75);
                base = t.rgb;
            }
        } else {
            uint w = texel(ivec2(floor(uv + 0.001)), f.page, f.palette);
            if (w == 0u) discard;
            semi = semi && (blend_all || (w & 0x8000u) != 0u);
            base = rgb(w);
        }
    }
    s.semi = semi;
    // 11. Each pass keeps its own class of texels.
    if (semi != translucent_pass) discard;
    // 12. The texture.
    if (!depth_only && textured && (s.screen || camera.options.y != 0.0)) {
        if (hd_material) color *= base;
        else if (replaced && filtered_path)
            color *= material_color(index, region, region_dx, region_dy, semi && !blend_all, semi, base);
        else if (!replaced && MATERIAL_FILTERING != 0.0 && !s.screen) color *= filtered(uv, f.page, f.palette);
        else color *= base;
    }
    // 13. Emission.
    if (has_flag(flags, EMITTER) && LIGHTING_ENABLED && !s.screen && lighting.options.w != 0.0 &&
        lighting.lamps.x != 0.0) {
        s.emission = material_emission(index, base);
        if (s.linear_lighting) s.emission.rgb *= pow(max(base, vec3(0.0)), vec3(1.2));
    }
    // 14. Stains.
    if (depth_only) return s;
    if (coat) {
        color = mix(vec3(0.31, 0.006, 0.012), vec3(0.43, 0.009, 0.018), f.color.z) * (0.65 + 0.35 * luminance(color));
    } else if (has_flag(flags, STAIN) && !has_flag(flags, SCENERY) && !retail_stain) {
        color = vec3(0.34, 0.012, 0.018) * (0.4 + 0.6 * luminance(color));
    }
    // 15. Linear light.
    if (s.linear_lighting) color = decode_gamma(color);
    s.color = color;
    return s;
}

vec4 shade(Fragment f, bool front_facing, bool translucent_pass, bool depth_only, bool precomputed, bool rain,
           bool bounds) {
    uint flags = f.flags;
    SurfaceMaterial s = prepare_material(f, front_facing, translucent_pass, depth_only);
    if (has_flag(flags, SKY) && has_flag(flags, SCREEN)) return vec4(sky_color(f.normal), 1.0);
    if (depth_only) return vec4(0.0);
    bool unlit = has_flag(flags, UNLIT) || (has_flag(flags, ALPHA) && has_flag(flags, EMITTER) && !has_flag(flags, TEXTURED));
    vec3 color = s.color;
    vec3 light = vec3(1.0);
    if (!s.screen) {
        if (!unlit) {
            light = illumination(f.world, s.normal, s.surface_normal, WEATHER_ENABLED && !has_flag(flags, ALPHA));
            if (WEATHER_ENABLED && lighting.source.z > 0.0)
                light += storm_light(s.surface_normal, weather_exposure(s.surface_normal, f.world, precomputed, bounds));
        }
        color = mix(color * s.cavity * light, s.emission.rgb, s.emission.a);
        if (WATER_ENABLED && has_flag(flags, WATER)) color = water_color(color, light, s, f);
        color = weapon_finish(color, s, f);
    }
    bool mark = (flags & (STAIN | FOOTPRINT | WET_CONTACT)) != 0u;
    if (WEATHER_ENABLED && !s.screen && (flags & (SCENERY | TRANSLUCENT | WATER)) == SCENERY &&
        (!has_flag(flags, ALPHA) || mark))
        color = weather_surface(color, light, s, f, unlit, precomputed, rain, bounds);
    bool retail_stain = has_flag(flags, STAIN) && !has_flag(flags, SOFT) && !weapon_coat(flags);
    if (has_flag(flags, STAIN) && has_flag(flags, SCENERY) && !retail_stain) {
        vec3 absorption = vec3(0.52, 0.025, 0.045);
        color *= s.linear_lighting ? decode_gamma(absorption) : absorption;
    }
    if (has_flag(flags, FOOTPRINT)) color *= vec3(0.55, 0.62, 0.73);
    if (has_flag(flags, WET_CONTACT)) color = color * 0.62 + surface_reflection(f.world, s.normal, s.surface_normal, 0.15) * 0.45;
    if (has_flag(flags, FOG) && !has_flag(flags, SCREEN)) color = fog_color(color, f.depth, baked_fog(flags), s.hdr);
    if (!s.screen) {
        color = rain_atmosphere(color, f, s.linear_lighting, rain);
        color *= camera.options.x;
    }
    float alpha = original_hd_blood(flags) ? s.coverage : (s.semi ? 1.0 : 0.0);
    if (s.hdr) return vec4(max(color, vec3(0.0)), alpha);
    if (s.linear_lighting) {
        // Compress the highlights, keeping the hue instead of clipping.
        float peak = max(color.r, max(color.g, color.b));
        if (peak > 0.5) color *= (0.5 + (peak - 0.5) / (1.0 + 2.0 * (peak - 0.5))) / peak;
        color = encode_gamma(color);
    }
    return clamp(vec4(color, alpha), 0.0, 1.0);
}

// The opacity of alpha-blended faces, then their shaded colour.
vec4 alpha_color(Fragment f, bool front_facing, bool precomputed, bool bounds) {
    uint flags = f.flags;
    float opacity = f.opacity;
    vec3 face_cross = cross(dFdy(f.world), dFdx(f.world));
    vec3 face = length(face_cross) > 0.0 ? normalize(face_cross) : vec3(0.0, -1.0, 0.0);
    if (weapon_coat(flags)) opacity = weapon_blood(f.color, f.opacity);
    if (original_hd_blood(flags) && !has_flag(flags, TEXTURED)) opacity *= 1.0 - smoothstep(0.72, 0.92, dot(f.uv, f.uv));
    if (has_flag(flags, FOOTPRINT)) {
        float cover = 1.0;
        if (WEATHER_ENABLED) cover = weather_snow(face, f.world, precomputed, bounds);
        if (has_flag(flags, SNOW)) {
            vec3 under;
            if (has_material(f.material) && has_flag(material_info(f.material).w, MATERIAL_EXTERNAL))
                under = material_texel(f.material, material_region(f.material, f.uv)).rgb;
            else under = rgb(texel(ivec2(floor(f.uv + 0.001)), f.page, f.palette));
            cover = max(cover, smoothstep(0.5, 0.78, min(under.r, min(under.g, under.b))));
        }
        opacity *= cover;
    }
    if (has_flag(flags, STAIN) && has_flag(flags, SOFT)) opacity *= blood_mask(f.color.xy);
    else if (has_flag(flags, SOFT)) opacity *= 1.0 - smoothstep(0.1, 1.0, dot(f.uv, f.uv));
    if (opacity <= 0.0) discard;
    vec4 shaded = shade(f, front_facing, false, false, precomputed, RAIN_ENABLED || !precomputed, bounds);
    if (original_hd_blood(flags) && has_flag(flags, TEXTURED)) opacity *= shaded.a;
    return vec4(shaded.rgb, clamp(opacity, 0.0, 1.0));
}

const uint SCENERY_FLAGS = TEXTURED | TRANSLUCENT | DOUBLE_SIDED | FOG | BAKED_FOG | EMITTER | WATER | WATERFALL |
                           FOLIAGE | UNLIT;
const uint GROUND_BLOOD_FLAGS = TEXTURED | TRANSLUCENT | DOUBLE_SIDED | FOG | FOLIAGE;

Fragment ground_blood_input() {
    Fragment f = fragment_input();
    f.flags = (f.flags & GROUND_BLOOD_FLAGS) | SCENERY | STAIN | SOFT | ALPHA;
    return f;
}

void depth_only() {
    Fragment f = fragment_input();
    if (has_flag(f.flags, ALPHA)) discard;
    shade(f, gl_FrontFacing, false, true, true, true, false);
}

void opaque() {
    Fragment f = fragment_input();
    if (has_flag(f.flags, ALPHA)) discard;
    scene_color = vec4(shade(f, gl_FrontFacing, false, false, true, true, false).rgb, 1.0);
}

void scenery() {
    Fragment f = fragment_input();
    f.flags = (f.flags & SCENERY_FLAGS) | SCENERY;
    scene_color = vec4(shade(f, gl_FrontFacing, false, false, true, true, false).rgb, 1.0);
}

void translucent() {
    Fragment f = fragment_input();
    if (has_flag(f.flags, ALPHA)) discard;
    scene_color = vec4(shade(f, gl_FrontFacing, true, false, false, true, false).rgb, 1.0);
}

void alpha() { scene_color = alpha_color(fragment_input(), gl_FrontFacing, false, false); }

void ground_blood() { scene_color = alpha_color(ground_blood_input(), gl_FrontFacing, true, false); }

void snow_blood() { scene_color = alpha_color(ground_blood_input(), gl_FrontFacing, true, true); }

// The overlay set draws what lies behind the scene: the sky gradient and
// the sky layers, unlit faces with no more than these flags. Kept to them,
// a face leaves the compiler only the paths a background takes (texture and
// pack material, the switches, exposure, HDR output, rain haze) and not
// the lights, weather, water, stains and blood, which a software rasteriser
// would otherwise run, masked, for every pixel of the screen. Only the
// opaque member has this entry of its own: every background face passes
// through it, and the translucent members share the layered set's programs
// instead of adding links.
const uint BACKGROUND_FLAGS = TEXTURED | SCREEN | TRANSLUCENT | SCREEN_WIDE | DOUBLE_SIDED | ALPHA | SKY | UNLIT;

vec4 background_color(Fragment f) {
    f.flags = (f.flags & BACKGROUND_FLAGS) | UNLIT;
    if (has_flag(f.flags, ALPHA)) discard;
    return vec4(shade(f, gl_FrontFacing, false, false, true, true, false).rgb, 1.0);
}

void background_opaque() { scene_color = background_color(fragment_input()); }

// Faces whose materials shade as none does (the renderer checks the table
// before it picks these): with the index known to be none, the compiler
// drops every material lookup and filter as well.
void background_plain() {
    Fragment f = fragment_input();
    f.material = 0u;
    scene_color = background_color(f);
}

void scenery_plain() {
    Fragment f = fragment_input();
    f.flags = (f.flags & SCENERY_FLAGS) | SCENERY;
    f.material = 0u;
    scene_color = vec4(shade(f, gl_FrontFacing, false, false, true, true, false).rgb, 1.0);
}

// The forward weather path of scenery and the deferred piece.
TerrainSurface prepare_terrain(SurfaceMaterial s, Fragment f, bool precomputed, bool rain, bool bounds) {
    TerrainSurface t;
    uint flags = f.flags;
    t.diffuse = s.color * s.cavity * (1.0 - s.emission.a);
    t.emission = s.emission.rgb * s.emission.a;
    t.normal = s.normal;
    t.wet_normal = s.normal;
    t.surface = s.surface_normal;
    t.power = 1.0;
    t.specular = 0.0;
    float shelter = 0.0;
    if (WATER_ENABLED && has_flag(flags, WATER)) {
        WaterSurface w = prepare_water(s.normal, f.world, flags);
        t.diffuse *= w.transmission;
        t.emission += w.sky * water_reflection(flags);
        t.diffuse += vec3(water_foam(f.world, flags));
        t.power = w.power;
        t.specular = w.specular * water_reflection(flags);
    } else if (WEATHER_ENABLED && has_flag(flags, SCENERY) &&
               (lighting.weather.x > 0.0 || lighting.weather.y > 0.0 || lighting.weather.w > 0.0)) {
        float incidence = precipitation_incidence(s.surface_normal, precipitation_direction(precomputed));
        shelter = weather_exposure(s.surface_normal, f.world, precomputed, bounds);
        if (incidence > 0.0 && shelter > 0.0) {
            WetSurface w = prepare_wet_surface(f.world, s.normal, s.surface_normal, s.footprint, shelter, incidence, rain);
            if (w.wet > 0.0) {
                float darkening = 1.0 - 0.32 * w.wet - 0.08 * w.puddle;
                t.diffuse *= darkening;
                t.emission *= darkening;
                t.wet_normal = w.normal;
                vec3 view = normalize(camera.eye.xyz - f.world);
                float fr = fresnel(w.normal, view);
                t.emission += rain_color() * mix(0.02 + 0.22 * fr, 0.06 + 0.7 * fr, w.puddle) *
                              (0.3 + 0.7 * max(0.0, -s.surface_normal.y)) * lighting.rain.x * w.wet;
                t.power = mix(48.0, 180.0, w.puddle);
                t.specular = (0.22 + 1.8 * fr) * lighting.rain.x * w.wet;
            }
            if (lighting.weather.y > 0.0) {
                float coverage = snow_coverage(s.surface_normal, shelter, incidence, snow_variation(f.world));
                float grain = mix(weather_noise(f.world / 18.0), 0.5, smoothstep(8.0, 30.0, s.footprint));
                t.diffuse = mix(t.diffuse, decode_gamma(vec3(0.68, 0.74, 0.8) * (0.9 + 0.1 * grain)), coverage);
                t.emission *= 1.0 - coverage;
                t.specular *= 1.0 - coverage;
            }
        }
    }
    if (WEATHER_ENABLED && lighting.source.z > 0.0) t.emission += t.diffuse * storm_light(s.surface_normal, shelter);
    return t;
}

float interpolated_visibility(InterpolatedShadows shadows, Light light, vec3 position, vec3 normal) {
    if (light.color.w >= 1.0 && shadows.valid) {
        int slot = int(floor(light.color.w)) - 1;
        if (slot >= 0 && slot < 4) return shadows.a[slot];
        if (slot >= 4 && slot < 8) return shadows.b[slot - 4];
    }
    return point_visibility(light, position, normal);
}

vec3 light_terrain(TerrainSurface t, vec3 position, InterpolatedShadows shadows) {
    if (!lighting_active()) return t.diffuse + t.emission;
    vec3 view = normalize(camera.eye.xyz - position);
    vec3 light = lighting.options.x * mix(vec3(1.0), vec3(0.6, 0.75, 1.0), lighting.lamps.z);
    vec3 reflected = vec3(0.0);
    float intensity = lighting.sun_direction.w;
    float visibility = 1.0;
    if (intensity > 0.0) {
        visibility = sun_visibility(position, t.surface);
        light += lighting.sun_color.rgb * intensity * max(0.0, dot(t.normal, lighting.sun_direction.xyz)) * visibility;
        if (t.specular != 0.0) {
            vec3 h = normalize(lighting.sun_direction.xyz + view);
            reflected += lighting.sun_color.rgb * intensity * abs(t.specular) *
                         pow(max(dot(t.wet_normal, h), 0.0), t.power) * visibility;
        }
    }
    float exposure = (lighting.source.y != 0.0 && intensity > 0.0) ? daylight_exposure(visibility) : 1.0;
    LightList list = local_lights(position);
    for (uint i = next_light(list); i != 0u; i = next_light(list)) {
        Light l = lighting.lights[i - 1u];
        vec3 delta = position - l.position.xyz;
        float d = length(delta);
        if (d >= l.position.w || d < 1.0) continue;
        vec3 to_light = -delta / d;
        float facing = max(0.0, dot(t.normal, to_light));
        if (facing == 0.0) continue;
        float falloff = light_falloff(d, l.position.w);
        vec3 strength = l.color.rgb * lighting.options.y * falloff * falloff * exposure *
                        interpolated_visibility(shadows, l, position, t.surface);
        light += strength * facing;
        if (t.specular > 0.0)
            reflected += strength * t.specular * pow(max(dot(t.wet_normal, normalize(to_light + view)), 0.0), t.power);
    }
    return t.diffuse * light + t.emission + reflected;
}

void scenery_weather() {
    Fragment f = fragment_input();
    f.flags = (f.flags & (TEXTURED | TRANSLUCENT | DOUBLE_SIDED | FOG | BAKED_FOG | EMITTER | FOLIAGE)) | SCENERY;
    SurfaceMaterial s = prepare_material(f, gl_FrontFacing, false, false);
    TerrainSurface t = prepare_terrain(s, f, true, true, true);
    InterpolatedShadows none;
    none.a = vec4(1.0);
    none.b = vec4(1.0);
    none.valid = false;
    vec3 color = light_terrain(t, f.world, none);
    if (has_flag(f.flags, FOG)) color = fog_color(color, f.depth, baked_fog(f.flags), true);
    if (s.linear_lighting) color = rain_atmosphere(color, f, true, true);
    color *= camera.options.x;
    scene_color = vec4(max(color, vec3(0.0)), 1.0);
}
#endif
)glsl";

constexpr std::string_view kMaterials = R"glsl(layout(binding = @unit(2, 0)) uniform sampler2DArray material_images;
layout(binding = @unit(2, 3)) uniform sampler2DArray material_coverage;

// Index 0 and every index past the table are no material.
bool has_material(uint index) { return index != 0u && index < material_count(); }
bool material_replaced(uint index) { return has_material(index) && has_flag(material_info(index).w, MATERIAL_REPLACED); }
bool material_authored(uint index) {
    return material_replaced(index) && has_flag(material_info(index).w, MATERIAL_AUTHORED);
}

#if defined(MORVEK_FRAGMENT)
vec2 material_coordinate(uint index, vec2 uv, vec3 world) {
    if (!has_material(index) || !has_flag(material_info(index).w, MATERIAL_WORLD_MAPPED)) return uv;
    return world.xz / material_relief(index).zw - 0.5;
}

// The coordinate inside the material's region, 0 to 1 (wrapped when it
// repeats).
vec2 material_region(uint index, vec2 coordinate) {
    if (!has_material(index)) return vec2(0.0);
    vec4 source = material_source(index);
    vec2 region = (coordinate - source.xy + 0.5) / source.zw;
    return has_flag(material_info(index).w, MATERIAL_REPEATING) ? fract(region) : region;
}

// The atlas texel (xy) and page (z) of a region coordinate in level 0.
ivec3 material_point(uint index, vec2 region) {
    vec4 rect = material_rect(index, 0u);
    int side = max(textureSize(material_images, 0).x, 1);
    ivec2 size = max(ivec2(rect.zw), ivec2(1));
    ivec2 t = clamp(ivec2(floor(region * rect.zw)), ivec2(0), size - 1);
    int x = int(rect.x) + t.x;
    int page = x / side;
    return ivec3(x - page * side, int(rect.y) + t.y, page);
}

int material_layers(uint flags) { return has_flag(flags, MATERIAL_HEIGHT_LAYER) ? 3 : 2; }

float material_coverage_at(uint index, vec2 region) {
    return texelFetch(material_coverage, material_point(index, region), 0).r;
}

vec4 material_texel(uint index, vec2 region) {
    uint flags = material_info(index).w;
    ivec3 p = material_point(index, region);
    int first = p.z * material_layers(flags);
    vec4 opaque_texel = has_flag(flags, MATERIAL_OPAQUE_TEXELS) ? texelFetch(material_images, ivec3(p.xy, first), 0) : vec4(0.0);
    vec4 semi_texel = has_flag(flags, MATERIAL_SEMI_TEXELS) ? texelFetch(material_images, ivec3(p.xy, first + 1), 0) : vec4(0.0);
    return vec4(opaque_texel.rgb + semi_texel.rgb, opaque_texel.a + 0.5 * semi_texel.a);
}

struct MaterialMip {
    vec4 rect;  // inside its page
    float side;
    int layer;  // the page's first layer
    uint flags;
};

MaterialMip material_mip(uint index, uint level) {
    MaterialMip m;
    vec4 rect = material_rect(index, level);
    m.side = float(max(textureSize(material_images, 0).x, 1));
    m.flags = material_info(index).w;
    float page = floor(rect.x / m.side);
    m.rect = vec4(rect.x - page * m.side, rect.yzw);
    m.layer = int(page) * material_layers(m.flags);
    return m;
}

vec2 mip_coordinate(MaterialMip m, vec2 region) {
    vec2 p;
    if (has_flag(m.flags, MATERIAL_REPEATING)) p = m.rect.xy + fract(region) * m.rect.zw;
    else p = m.rect.xy + clamp(region * m.rect.zw, vec2(0.5), max(m.rect.zw - 0.5, vec2(0.5)));
    return p / m.side;
}

vec4 material_level(uint index, uint level, vec2 region, bool blended, bool semi) {
    MaterialMip m = material_mip(index, level);
    vec2 p = mip_coordinate(m, region);
    if (blended) return textureLod(material_images, vec3(p, float(m.layer + (semi ? 1 : 0))), 0.0);
    return textureLod(material_images, vec3(p, float(m.layer)), 0.0) +
           textureLod(material_images, vec3(p, float(m.layer + 1)), 0.0);
}

vec4 material_trilinear(uint index, float lod, vec2 region, bool blended, bool semi) {
    uint mips = max(material_info(index).x, 1u);
    lod = clamp(lod, 0.0, float(mips - 1u));
    uint low = uint(floor(lod));
    uint high = min(low + 1u, mips - 1u);
    return mix(material_level(index, low, region, blended, semi), material_level(index, high, region, blended, semi),
               lod - float(low));
}

vec4 material_emission(uint index, vec3 color) {
    if (!has_material(index)) return vec4(0.0);
    vec4 e = material_emissive(index);
    if (all(equal(e.rgb, vec3(0.0)))) return vec4(0.0);
    return vec4(color * e.rgb, smoothstep(e.a - 0.05, e.a + 0.05, luminance(color)));
}

bool material_transmits(uint index, vec3 color) {
    if (!has_material(index)) return false;
    vec4 e = material_emissive(index);
    return any(notEqual(e.rgb, vec3(0.0))) && luminance(color) >= e.a;
}

vec2 level_zero_size(uint index) { return max(vec2(material_info(index).yz), vec2(1.0)); }

vec4 blood_material(uint index, vec2 region, vec2 region_dx, vec2 region_dy) {
    vec2 size = level_zero_size(index);
    float footprint = max(length(region_dx * size), length(region_dy * size));
    return material_trilinear(index, log2(max(footprint, 1.0)), region, false, false);
}

vec4 straight(vec4 c, vec3 fallback) { return c.a <= 0.00001 ? vec4(fallback, 0.0) : vec4(c.rgb / c.a, c.a); }

// Catmull-Rom weights of the four texels around a fraction.
vec4 catmull_rom(float t) {
    float t2 = t * t;
    float t3 = t2 * t;
    return vec4(-0.5 * t + t2 - 0.5 * t3, 1.0 - 2.5 * t2 + 1.5 * t3, 0.5 * t + 2.0 * t2 - 1.5 * t3, -0.5 * t2 + 0.5 * t3);
}

vec4 close_up(uint index, vec2 region, vec2 size, float major, bool blended, bool semi) {
    vec2 t = region * size - 0.5;
    vec2 cell = floor(t);
    vec2 f = t - cell;
    if (MATERIAL_MAGNIFICATION == 3.0) return material_level(index, 0u, (floor(region * size) + 0.5) / size, blended, semi);
    if (MATERIAL_MAGNIFICATION == 1.0) {
        // Sharp texels, with a transition one screen pixel wide.
        float width = max(major, 0.0001);
        vec2 sharp = clamp((f - 0.5) / width + 0.5, 0.0, 1.0);
        return material_level(index, 0u, (cell + sharp + 0.5) / size, blended, semi);
    }
    vec4 wx = catmull_rom(f.x);
    vec4 wy = catmull_rom(f.y);
    vec4 sum = vec4(0.0);
    vec4 low = vec4(1e30);
    vec4 high = vec4(-1e30);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            vec4 c = material_level(index, 0u, (cell + vec2(i - 1, j - 1) + 0.5) / size, blended, semi);
            sum += c * wx[i] * wy[j];
            if (i >= 1 && i <= 2 && j >= 1 && j <= 2) {
                low = min(low, c);
                high = max(high, c);
            }
        }
    }
    // Cut-out edges never brighten: clamped per channel and in straight
    // colour to the four central texels.
    vec4 c = clamp(sum, low, high);
    vec3 straight_low = vec3(1e30);
    vec3 straight_high = vec3(-1e30);
    for (int j = 1; j <= 2; ++j) {
        for (int i = 1; i <= 2; ++i) {
            vec4 s = material_level(index, 0u, (cell + vec2(i - 1, j - 1) + 0.5) / size, blended, semi);
            if (s.a > 0.00001) {
                straight_low = min(straight_low, s.rgb / s.a);
                straight_high = max(straight_high, s.rgb / s.a);
            }
        }
    }
    if (c.a > 0.00001 && straight_low.r <= straight_high.r) c.rgb = clamp(c.rgb / c.a, straight_low, straight_high) * c.a;
    return c;
}

vec3 material_color(uint index, vec2 region, vec2 region_dx, vec2 region_dy, bool blended, bool semi, vec3 fallback) {
    vec2 size = level_zero_size(index);
    vec2 jx = region_dx * size;
    vec2 jy = region_dy * size;
    // The footprint's axes: eigenvalues of its 2 × 2 matrix in texture space.
    float a = jx.x * jx.x + jy.x * jy.x;
    float b = jx.x * jx.y + jy.x * jy.y;
    float c = jx.y * jx.y + jy.y * jy.y;
    float mid = 0.5 * (a + c);
    float spread = sqrt(max(0.25 * (a - c) * (a - c) + b * b, 0.0));
    float major = sqrt(max(mid + spread, 0.0));
    float minor = sqrt(max(mid - spread, 0.0));
    vec2 axis = abs(b) > 1e-12 ? normalize(vec2(mid + spread - c, b)) : (a >= c ? vec2(1.0, 0.0) : vec2(0.0, 1.0));
    vec4 bilinear = material_level(index, 0u, region, blended, semi);
    if (MATERIAL_MAGNIFICATION > 0.0 && major < 1.0) {
        vec4 near = close_up(index, region, size, major, blended, semi);
        return straight(mix(near, bilinear, smoothstep(0.75, 1.0, major)), fallback).rgb;
    }
    if (MATERIAL_FILTERING < 2.0) return straight(bilinear, fallback).rgb;
    minor = max(minor, 1.0);
    major = max(major, minor);
    float count = clamp(ceil(major / minor), 1.0, max(camera.viewport.y, 1.0));
    float lod = log2(max(major / count, minor));
    vec4 sum = vec4(0.0);
    for (float i = 0.0; i < count; i += 1.0) {
        vec2 offset = axis * major * ((i + 0.5) / count - 0.5) / size;
        sum += material_trilinear(index, lod, region + offset, blended, semi);
    }
    return straight(sum / count, fallback).rgb;
}
#endif
)glsl";

constexpr std::string_view kTail = R"glsl(// Surface detail, water, weapon finish and foliage wind.
#if defined(MORVEK_FRAGMENT)
// The height layer (rg gradient, b height) blended between two levels.
vec4 height_texel(uint index, vec2 region, float lod) {
    uint mips = max(material_info(index).x, 1u);
    lod = clamp(lod, 0.0, float(mips - 1u));
    uint low = uint(floor(lod));
    uint high = min(low + 1u, mips - 1u);
    MaterialMip a = material_mip(index, low);
    MaterialMip b = material_mip(index, high);
    vec4 ta = textureLod(material_images, vec3(mip_coordinate(a, region), float(a.layer + 2)), 0.0);
    vec4 tb = textureLod(material_images, vec3(mip_coordinate(b, region), float(b.layer + 2)), 0.0);
    return mix(ta, tb, lod - float(low));
}

float height_sample(uint index, vec2 region, float lod) { return height_texel(index, region, lod).b; }

Detail surface_detail(Fragment f, vec2 coordinate, vec3 normal, vec3 world_dx, vec3 world_dy, vec2 uv_dx,
                      vec2 uv_dy) {
    Detail d;
    d.coordinate = coordinate;
    d.normal = normal;
    d.cavity = 1.0;
    uint index = f.material;
    if (!SURFACE_DETAIL || camera.detail.x == 0.0 || camera.detail.y == 0.0 || camera.options.y == 0.0) return d;
    if ((f.flags & (SCREEN | DEBUG | EMITTER | TRANSLUCENT | TEXTURED | WATER | UNLIT)) != TEXTURED) return d;
    if (!has_material(index)) return d;
    uvec4 info = material_info(index);
    vec4 relief = material_relief(index);
    if (!has_flag(info.w, MATERIAL_HEIGHT_LAYER) || relief.x == 0.0) return d;
    if (!has_flag(f.flags, SCENERY) && relief.y == 0.0) return d;
    vec4 source = material_source(index);
    vec2 size = level_zero_size(index);
    // Derivatives of the region coordinate.
    vec2 rx = uv_dx / source.zw;
    vec2 ry = uv_dy / source.zw;
    float footprint = max(length(rx * size), length(ry * size));
    float fade = 1.0 - smoothstep(1.0, 8.0, footprint);
    float det = rx.x * ry.y - rx.y * ry.x;
    if (fade == 0.0 || abs(det) < 1e-10) return d;
    // World change per unit of the region coordinate.
    vec3 tangent = (world_dx * ry.y - world_dy * rx.y) / det;
    vec3 bitangent = (world_dy * rx.x - world_dx * ry.x) / det;
    vec3 bu = cross(bitangent, normal);
    vec3 nt = cross(normal, tangent);
    float tu = dot(tangent, bu);
    float tv = dot(bitangent, nt);
    if (abs(tu) < 1e-6 || abs(tv) < 1e-6) return d;
    vec3 gradient_u = bu / tu;
    vec3 gradient_v = nt / tv;
    vec2 region = material_region(index, coordinate);
    float strength = camera.detail.y * relief.x * fade;
    if (!has_flag(info.w, MATERIAL_REPEATING))
        strength *= smoothstep(0.0, 0.06, min(min(region.x, region.y), min(1.0 - region.x, 1.0 - region.y)));
    float height = min(length(tangent), length(bitangent)) * 0.06 * strength;
    float lod = log2(max(footprint, 1.0));
    vec3 view = normalize(camera.eye.xyz - f.world);
    float facing = dot(normal, view);
    if (PARALLAX_ENABLED && camera.detail.x == 2.0 && facing > 0.1 && footprint < 2.0) {
        vec2 ray = vec2(dot(view, gradient_u), dot(view, gradient_v)) * height / max(facing, 0.25);
        ray = clamp(ray, vec2(-0.06), vec2(0.06)) * smoothstep(0.1, 0.35, facing) * (1.0 - smoothstep(0.75, 2.0, footprint));
        // March into the height field from half an offset ahead.
        vec2 p = region + ray * 0.5;
        vec2 step = -ray / 8.0;
        float depth = 0.0;
        float surface = 1.0 - height_sample(index, p, lod);
        vec2 previous = p;
        float previous_gap = surface - depth;
        for (int i = 0; i < 8; ++i) {
            if (surface <= depth) break;
            previous = p;
            previous_gap = surface - depth;
            p += step;
            depth += 1.0 / 8.0;
            surface = 1.0 - height_sample(index, p, lod);
        }
        float gap = surface - depth;
        float t = previous_gap - gap != 0.0 ? previous_gap / (previous_gap - gap) : 1.0;
        region = mix(previous, p, clamp(t, 0.0, 1.0));
    }
    vec4 h = height_texel(index, region, lod);
    vec2 g = (h.rg * 255.0 - 128.0) / 127.0 * RELIEF_GRADIENT_RANGE;
    d.normal = normalize(normal - height * (gradient_u * g.x + gradient_v * g.y));
    d.cavity = 1.0 - max(0.0, 0.5 - h.b) * 0.2 * strength;
    d.coordinate = region * source.zw + source.xy - 0.5;
    return d;
}

vec3 water_normal(vec3 normal, vec3 world, uint flags, float footprint) {
    float t = camera.eye.w * camera.water.z;
    float fade = 1.0 - smoothstep(35.0, 160.0, footprint);
    vec3 gradient;
    if (has_flag(flags, WATERFALL)) {
        vec3 down = vec3(0.0, 1.0, 0.0) - normal * normal.y;
        float length_down = length(down);
        down = length_down > 0.0 ? down / length_down : vec3(0.0);
        vec3 across = cross(normal, down);
        float filaments = cos(0.025 * dot(world, across) + 0.002 * world.y - 6.0 * t);
        float pulses = sin(0.014 * world.y - 14.0 * t + 0.008 * dot(world, across));
        gradient = across * filaments * 0.13 + down * pulses * 0.035;
    } else {
        vec2 p = world.xz;
        float warp = 1.3 * sin(dot(p, vec2(0.0017, 0.0023)) + 0.35 * t) + 0.7 * sin(dot(p, vec2(-0.0031, 0.0011)) - 0.27 * t);
        float a = dot(p, vec2(0.007, 0.011)) + 2.1 * t + warp;
        float b = dot(p, vec2(0.021, -0.014)) + 3.3 * t - 0.6 * warp;
        float c = dot(p, vec2(0.013, 0.027)) - 2.7 * t + 0.8 * sin(0.43 * a);
        gradient = vec3(0.1 * cos(a) + 0.06 * cos(b) + 0.03 * cos(c), 0.0, 0.15 * cos(a) - 0.04 * cos(b) + 0.05 * cos(c));
    }
    return normalize(normal + gradient * camera.water.x * fade);
}

WaterSurface prepare_water(vec3 normal, vec3 world, uint flags) {
    WaterSurface w;
    vec3 view = normalize(camera.eye.xyz - world);
    float f = fresnel(normal, view);
    float daylight = camera.detail.w;
    vec3 sky = mix(vec3(0.02, 0.035, 0.055), vec3(0.16, 0.23, 0.3), daylight);
    if (camera.motion.w != 0.0) {
        vec3 reflected = reflect(-view, normal);
        float h = clamp(-reflected.y, 0.0, 1.0);
        vec3 horizon = mix(sky, camera.fog_color.rgb, daylight * 0.5);
        vec3 top = mix(vec3(0.002, 0.004, 0.012), vec3(0.018, 0.08, 0.23), daylight);
        sky = mix(horizon, top, sqrt(h));
        if (WEATHER_ENABLED) sky += rain_color() * lighting.rain.y * 0.6 + storm_light(normal, 1.0);
        w.transmission = 1.0 - f * camera.water.y;
        w.specular = 0.3 + 1.4 * f;
        w.power = 80.0;
    } else {
        w.transmission = 1.0 - 0.18 * f * camera.water.y;
        w.specular = -0.8;  // reflections of the sun only
        w.power = 110.0;
    }
    w.sky = sky * f;
    return w;
}

float water_foam(vec3 world, uint flags) {
    if (!has_flag(flags, WATERFALL)) return 0.0;
    float t = camera.eye.w * camera.water.z;
    return pow(0.5 + 0.5 * sin(dot(world.xz, vec2(0.018, 0.014)) + 0.004 * world.y - 5.0 * t), 8.0) * camera.water.w * 0.1;
}

float water_reflection(uint flags) { return camera.water.y * (has_flag(flags, WATERFALL) ? 0.2 : 1.0); }

vec3 water_color(vec3 color, vec3 light, SurfaceMaterial s, Fragment f) {
    WaterSurface w = prepare_water(s.normal, f.world, f.flags);
    vec3 view = normalize(camera.eye.xyz - f.world);
    vec3 reflected = w.sky;
    if (lighting.sun_direction.w > 0.0 && lighting.options.w != 0.0)
        reflected += sun_glint(f.world, s.normal, s.surface_normal, view, w.power, abs(w.specular));
    if (w.specular > 0.0 && lighting_active())
        reflected += point_glints(f.world, s.normal, s.surface_normal, view, w.power, w.specular);
    reflected *= water_reflection(f.flags);
    if (!s.linear_lighting) reflected = encode_gamma(reflected) * 0.5;
    return color * w.transmission + reflected + light * water_foam(f.world, f.flags);
}

vec3 weapon_finish(vec3 color, SurfaceMaterial s, Fragment f) {
    if (!has_flag(f.flags, WEAPON_METAL) || (f.flags & (FOLIAGE | SCENERY)) != 0u || camera.motion.y <= 0.0) return color;
    vec3 view = normalize(camera.eye.xyz - f.world);
    vec3 sky = sky_color(reflect(-view, s.normal)) / max(camera.options.x, 0.000001);
    if (!hdr_output()) sky = decode_gamma(sky);
    float f_weapon = 0.35 + 0.65 * pow(1.0 - max(dot(s.normal, view), 0.0), 5.0);
    vec3 reflected = sky * f_weapon * 0.25 + surface_reflection(f.world, s.normal, s.surface_normal, 0.45) * 0.75;
    if (!s.linear_lighting) reflected = encode_gamma(reflected) * 0.5;
    float strength = camera.motion.y * (weapon_coat(f.flags) ? 0.18 : 1.0);
    return color * (1.0 - 0.15 * min(strength, 1.0)) + reflected * strength;
}
#endif

vec3 foliage_position(vec3 position, uint flags) {
    return foliage_displace(position, flags, camera.eye.w, camera.motion.x);
}
)glsl";

constexpr std::string_view kCoarse = R"glsl(layout(binding = @unit(1, 9)) uniform sampler2DArray coarse_shadows;

#if defined(MORVEK_FRAGMENT)
// 1 fully lit, 0 fully shadowed, -1 undecided. `box` holds the corner
// offsets (min xy, max xy) around the receiver's uv.
float coarse_box_visibility(vec2 uv, vec4 box, int layer, float depth, vec2 gradient) {
    if (lighting.lamps.w == 0.0) return -1.0;
    vec2 size = vec2(textureSize(shadow_maps, 0).xy);
    float scale = ADAPTIVE_SHADOWS ? lighting.shadow_extent[layer / 6].x : 1.0;
    vec2 low = 0.5 / size;
    vec2 high = max(vec2(scale) - 0.5 / size, low);
    vec2 first_uv = clamp(uv + box.xy, low, high);
    vec2 last_uv = clamp(uv + box.zw, low, high);
    // Both texels of every bilinear comparison inside the box.
    ivec2 limit = ivec2(size) - 1;
    ivec2 first = clamp(ivec2(floor(first_uv * size - 0.5)), ivec2(0), limit) / int(SHADOW_BOUND_TILE);
    ivec2 last = clamp(ivec2(floor(last_uv * size - 0.5)) + 1, ivec2(0), limit) / int(SHADOW_BOUND_TILE);
    int level = min(bound_level(max(last.x - first.x, last.y - first.y)), textureQueryLevels(coarse_shadows) - 1);
    ivec2 corners[4] = ivec2[4](first, ivec2(last.x, first.y), ivec2(first.x, last.y), last);
    float lowest = 1e30;
    float highest = -1e30;
    for (int i = 0; i < 4; ++i) {
        vec2 bound = texelFetch(coarse_shadows, ivec3(corners[i] >> level, layer), level).rg;
        lowest = min(lowest, bound.x);
        highest = max(highest, bound.y);
    }
    vec2 a = first_uv - uv;
    vec2 b = last_uv - uv;
    float d00 = dot(gradient, a);
    float d10 = dot(gradient, vec2(b.x, a.y));
    float d01 = dot(gradient, vec2(a.x, b.y));
    float d11 = dot(gradient, b);
    float nearest = depth + min(min(d00, d10), min(d01, d11));
    float farthest = depth + max(max(d00, d10), max(d01, d11));
    if (farthest < lowest - 0.000002) return 1.0;
    if (nearest > highest + 0.000002) return 0.0;
    return -1.0;
}

float coarse_visibility(vec2 uv, int layer, float depth, vec2 gradient, float radius) {
    return coarse_box_visibility(uv, vec4(-radius, -radius, radius, radius), layer, depth, gradient);
}
#endif
)glsl";

constexpr std::string_view kBloodComposite = R"glsl(layout(binding = @unit(3, 0)) uniform sampler2D blood_opacity;
layout(binding = @unit(3, 1)) uniform usampler2D blood_identity;
layout(binding = @unit(3, 2)) uniform sampler2D blood_surface;

#if defined(MORVEK_ENTRY_blood_vertex)
layout(location = 9) in uint vertex_source;
// Decal k is drawn as instance 1 + the triangles before it, so every
// triangle's identity is unique across decals.
void blood_vertex() {
    Fragment f = project_vertex(vertex_input());
    f.source = vertex_source;
    f.identity = uint(gl_BaseInstanceARB + gl_InstanceID + gl_VertexID / 3);
    emit(f);
}
#endif

#if defined(MORVEK_ENTRY_blood_coverage)
layout(location = 1) out uint coverage_identity;
layout(location = 2) out vec4 coverage_surface;
void blood_coverage() {
    Fragment f = fragment_input();
    f.flags = (f.flags & GROUND_BLOOD_FLAGS) | SCENERY | SOFT | ALPHA;
    float opacity = clamp(f.opacity * blood_mask(f.color.xy), 0.0, 1.0);
    if (opacity <= 0.0) discard;
    shade(f, gl_FrontFacing, false, true, true, RAIN_ENABLED, false);
    vec4 tag = vec4(0.0);
    if (f.source != 0u) {
        vec2 id = vec2(float(f.source & 2047u), float(f.source >> 11u));
        tag = vec4(id, 2047.0 - id);
    }
    scene_color = vec4(opacity, 0.0, 0.0, opacity);
    coverage_identity = f.identity;
    coverage_surface = tag;
}
#endif

#if defined(MORVEK_FRAGMENT)
// Where one source covers the pixel, only the stored triangle draws, with
// the stored opacity.
vec4 composite_blood(bool snow) {
    Fragment f = ground_blood_input();
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 tag = texelFetch(blood_surface, pixel, 0);
    bool single = tag.x + tag.z == 2047.0 && tag.y + tag.w == 2047.0;
    if (single && texelFetch(blood_identity, pixel, 0).r != f.identity) discard;
    vec4 color = alpha_color(f, gl_FrontFacing, true, snow);
    if (single) color.a = texelFetch(blood_opacity, pixel, 0).r;
    return color;
}
void blood_composite() { scene_color = composite_blood(false); }
void snow_blood_composite() { scene_color = composite_blood(true); }
#endif
)glsl";

constexpr std::string_view kWetLighting = R"glsl(layout(binding = @unit(3, 0)) uniform sampler2D surface_diffuse;
layout(binding = @unit(3, 1)) uniform usampler2D surface_geometry;
layout(binding = @unit(3, 2)) uniform sampler2D surface_emission;
layout(binding = @unit(3, 3)) uniform sampler2D coarse_shadow_a;
layout(binding = @unit(3, 4)) uniform sampler2D coarse_shadow_b;

const uint FORWARD_SURFACE = 0xffffffffu;

// Octahedral normals as two signed normalised 16-bit values.
uint oct_pack(vec3 n) {
    vec3 p = n / (abs(n.x) + abs(n.y) + abs(n.z));
    vec2 xy = p.xy;
    if (p.z < 0.0) {
        vec2 signs = vec2(xy.x >= 0.0 ? 1.0 : -1.0, xy.y >= 0.0 ? 1.0 : -1.0);
        xy = (1.0 - abs(xy.yx)) * signs;
    }
    return packSnorm2x16(xy);
}

vec3 oct_unpack(uint pair) {
    vec2 xy = unpackSnorm2x16(pair);
    vec3 n = vec3(xy, 1.0 - abs(xy.x) - abs(xy.y));
    if (n.z < 0.0) {
        vec2 signs = vec2(xy.x >= 0.0 ? 1.0 : -1.0, xy.y >= 0.0 ? 1.0 : -1.0);
        n.xy = (1.0 - abs(xy.yx)) * signs;
    }
    return normalize(n);
}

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
    f.flags = (f.flags & (SCENERY_FLAGS & ~UNLIT)) | SCENERY;
    SurfaceMaterial s = prepare_material(f, gl_FrontFacing, false, false);
    TerrainSurface t = prepare_terrain(s, f, true, true, true);
    bool fogged = has_flag(f.flags, FOG);
    float depth = baked_fog(f.flags) ? -f.depth : f.depth;
    prepared(vec4(t.diffuse, fogged ? -t.power : t.power),
             uvec4(oct_pack(t.normal), oct_pack(t.wet_normal), oct_pack(t.surface), floatBitsToUint(depth)),
             vec4(t.emission, t.specular));
}
void deferred_fallback() {
    Fragment f = fragment_input();
    f.flags = (f.flags & SCENERY_FLAGS) | SCENERY;
    vec4 color = shade(f, gl_FrontFacing, false, false, true, true, false);
    prepared(vec4(color.rgb, 1.0), uvec4(0u, 0u, 0u, FORWARD_SURFACE), vec4(0.0));
}
void deferred_sky() {
    Fragment f = fragment_input();
    prepared(vec4(sky_color(f.normal), 1.0), uvec4(0u, 0u, 0u, FORWARD_SURFACE), vec4(0.0));
}
#endif

#if defined(MORVEK_FRAGMENT)
vec3 surface_position(vec2 pixel, vec2 size, float depth) {
    vec2 ndc = pixel / size * vec2(2.0, -2.0) + vec2(-1.0, 1.0);
    return camera.rays[3].xyz + (camera.rays[0].xyz + camera.rays[1].xyz * ndc.x + camera.rays[2].xyz * ndc.y) * depth;
}
#endif

#if defined(MORVEK_ENTRY_prepare_screen_shadows)
layout(location = 1) out vec4 screen_shadow_b;
// Point visibility of each shadowed light at every fourth pixel.
void prepare_screen_shadows() {
    vec4 a = vec4(1.0);
    vec4 b = vec4(1.0);
    ivec2 pixel = ivec2(gl_FragCoord.xy) * SCREEN_SHADOW_STEP;
    ivec2 size = textureSize(surface_geometry, 0);
    if (all(lessThan(pixel, size))) {
        uvec4 g = texelFetch(surface_geometry, pixel, 0);
        if (g.w != 0u && g.w != FORWARD_SURFACE) {
            float depth = abs(uintBitsToFloat(g.w));
            vec3 position = surface_position(vec2(pixel) + 0.5, vec2(size), depth);
            vec3 face = oct_unpack(g.z);
            LightList list = local_lights(position);
            for (uint i = next_light(list); i != 0u; i = next_light(list)) {
                Light l = lighting.lights[i - 1u];
                if (l.color.w < 1.0 || distance(position, l.position.xyz) >= l.position.w) continue;
                int slot = int(floor(l.color.w)) - 1;
                float v = point_visibility(l, position, face);
                if (slot < 4) a[slot] = v;
                else if (slot < 8) b[slot - 4] = v;
            }
        }
    }
    scene_color = a;
    screen_shadow_b = b;
}
#endif

#if defined(MORVEK_ENTRY_deferred_light)
InterpolatedShadows interpolate_shadows(vec2 pixel, vec3 position, vec3 face, float depth) {
    InterpolatedShadows s;
    s.a = vec4(1.0);
    s.b = vec4(1.0);
    s.valid = false;
    if (!SCREEN_SHADOWS) return s;
    ivec2 coarse = textureSize(coarse_shadow_a, 0);
    ivec2 size = textureSize(surface_geometry, 0);
    vec2 p = pixel / float(SCREEN_SHADOW_STEP) - 0.5;
    vec2 base = floor(p);
    vec2 f = p - base;
    vec4 sum_a = vec4(0.0);
    vec4 sum_b = vec4(0.0);
    float weight = 0.0;
    float tolerance = max(0.25, depth * 0.00002);
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            ivec2 c = clamp(ivec2(base) + ivec2(i, j), ivec2(0), coarse - 1);
            ivec2 at = min(c * SCREEN_SHADOW_STEP, size - 1);
            uvec4 g = texelFetch(surface_geometry, at, 0);
            if (g.w == 0u || g.w == FORWARD_SURFACE) continue;
            if (dot(oct_unpack(g.z), face) < 0.9995) continue;
            vec3 other = surface_position(vec2(at) + 0.5, vec2(size), abs(uintBitsToFloat(g.w)));
            if (abs(dot(other - position, face)) > tolerance) continue;
            float w = (i == 0 ? 1.0 - f.x : f.x) * (j == 0 ? 1.0 - f.y : f.y);
            sum_a += texelFetch(coarse_shadow_a, c, 0) * w;
            sum_b += texelFetch(coarse_shadow_b, c, 0) * w;
            weight += w;
        }
    }
    if (weight > 0.1) {
        s.a = sum_a / weight;
        s.b = sum_b / weight;
        s.valid = true;
    }
    return s;
}

void deferred_light() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    uvec4 g = texelFetch(surface_geometry, pixel, 0);
    if (g.w == 0u) discard;
    vec4 diffuse = texelFetch(surface_diffuse, pixel, 0);
    if (g.w == FORWARD_SURFACE) {
        scene_color = vec4(diffuse.rgb, 1.0);
        return;
    }
    vec4 emission = texelFetch(surface_emission, pixel, 0);
    float stored = uintBitsToFloat(g.w);
    float depth = abs(stored);
    vec2 size = vec2(textureSize(surface_geometry, 0));
    vec3 position = surface_position(gl_FragCoord.xy, size, depth);
    TerrainSurface t;
    t.diffuse = diffuse.rgb;
    t.emission = emission.rgb;
    t.normal = oct_unpack(g.x);
    t.wet_normal = oct_unpack(g.y);
    t.surface = oct_unpack(g.z);
    t.power = abs(diffuse.w);
    t.specular = emission.w;
    vec3 color = light_terrain(t, position, interpolate_shadows(gl_FragCoord.xy, position, t.surface, depth));
    if (diffuse.w < 0.0) color = fog_color(color, depth, stored < 0.0, true);
    Fragment f;
    f.world = position;
    color = rain_atmosphere(color, f, true, true);
    scene_color = vec4(max(color * camera.options.x, vec3(0.0)), 1.0);
}
#endif
)glsl";

constexpr std::string_view kBloodCache = R"glsl(layout(binding = @unit(3, 0)) uniform sampler2DArray masks;

#if defined(MORVEK_ENTRY_cached_blood_vertex)
layout(location = 9) in uint vertex_mask_layer;
void cached_blood_vertex() {
    Fragment f = project_vertex(vertex_input());
    f.source = vertex_mask_layer;
    emit(f);
}
#endif

#if defined(MORVEK_FRAGMENT)
vec4 cached_blood_color(bool snow) {
    Fragment f = ground_blood_input();
    float mask = texture(masks, vec3(f.color.xy, float(f.source))).r;
    if (mask <= 0.0) discard;
    f.color = vec3(0.0, 0.0, f.color.z);
    f.opacity = mask;
    return alpha_color(f, gl_FrontFacing, true, snow);
}
void cached_blood() { scene_color = cached_blood_color(false); }
void cached_snow_blood() { scene_color = cached_blood_color(true); }
#endif
)glsl";

}  // namespace

std::string head() {
    std::string text(kVertexConstants);
    text += kRecords;
    text += kVertexStage;
    text += kVertexInputs;
    text += kVertexStageRest;
    text += kLighting;
    text += kSurface;
    return scene_program::bind(text);
}

std::string material_functions() { return bind(kMaterials); }

std::string material_functions(uint32_t group) {
    std::string text(kMaterials);
    const std::string from = "@unit(2,";
    const std::string to = "@unit(" + std::to_string(group) + ",";
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return scene_program::bind(text);
}

std::string tail() { return scene_program::bind(std::string(kFoliageWind) + std::string(kTail)); }

std::string_view vertex_constants() { return kVertexConstants; }
std::string_view vertex_inputs() { return kVertexInputs; }
std::string_view foliage_wind() { return kFoliageWind; }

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

std::string coarse_shadows() { return bind(kCoarse); }

std::string blood_composite() { return bind(kBloodComposite); }

std::string wet_lighting(bool screen_shadows) {
    std::string text = std::string("const bool SCREEN_SHADOWS = ") + (screen_shadows ? "true" : "false") +
                       "; const int SCREEN_SHADOW_STEP = 4;\n";
    return text + scene_program::bind(kWetLighting);
}

std::string blood_cache() { return bind(kBloodCache); }

}  // namespace morvek_pc::renderer::scene_program
