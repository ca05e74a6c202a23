layout(binding = @unit(3, 0)) uniform sampler2D surface_diffuse;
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
    f.flags = kept_flags(f.flags, SCENERY_FLAGS & ~UNLIT, SCENERY);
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
    f.flags = kept_flags(f.flags, SCENERY_FLAGS, SCENERY);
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
