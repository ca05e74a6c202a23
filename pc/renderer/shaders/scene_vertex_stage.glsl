const float RAIN_VOLUME_FAR = 250000.0;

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
// The flags `keep` lets through, with `set` added. Masked last, so that the
// compiler knows every other flag clear and drops the paths they lead to
// (stains, blood, screen and interface faces), which a software rasteriser
// would otherwise run, masked, on every pixel: an added flag taken after
// the mask hides that from it.
uint kept_flags(uint flags, uint keep, uint set) { return (flags | set) & (keep | set); }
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
// The scene's faces may hand their material record on from the vertex
// stage: `emit` calls this, defined with the table.
#define MORVEK_FLAT_MATERIAL 1
void emit_material(uint index);
#endif

#if defined(MORVEK_VERTEX)
