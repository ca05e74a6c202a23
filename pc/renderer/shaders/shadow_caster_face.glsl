const uint MAX_MIPS = 13u;
// The shared material functions' filtering knobs: casters take texels as
// they are and never magnify.
const float MATERIAL_MAGNIFICATION = 0.0;
const float MATERIAL_FILTERING = 0.0;
struct CasterView {
    vec4 viewport;
};
const CasterView camera = CasterView(vec4(1.0));

// Defined by the material table.
uint material_count();
vec4 material_source(uint index);
uvec4 material_info(uint index);
vec4 material_emissive(uint index);
vec4 material_relief(uint index);
vec4 material_rect(uint index, uint level);

layout(std140, binding = @block(0, 0)) uniform FaceBlock {
    mat4 matrix;
    vec4 options;   // lamps, time, sway, shelter
    vec4 emitter;   // light position, source size
    vec4 emission;  // flame size
} face;
layout(binding = @unit(0, 1)) uniform usampler2D vram;

bool has_flag(uint flags, uint flag) { return (flags & flag) != 0u; }
float luminance(vec3 color) { return dot(color, LUMINANCE); }
vec3 foliage_displace(vec3 position, uint flags, float t, float k);

#if defined(MORVEK_VERTEX)
#define CASTER_VARYING out
#else
#define CASTER_VARYING in
#endif
#if defined(MORVEK_VERTEX) || defined(MORVEK_FRAGMENT)
layout(location = 0) CASTER_VARYING vec2 caster_uv;
layout(location = 1) flat CASTER_VARYING uint caster_page;
layout(location = 2) flat CASTER_VARYING uint caster_palette;
layout(location = 3) flat CASTER_VARYING uint caster_flags;
layout(location = 4) flat CASTER_VARYING uint caster_material;
layout(location = 5) CASTER_VARYING vec3 caster_world;
#endif

#if defined(MORVEK_VERTEX)
