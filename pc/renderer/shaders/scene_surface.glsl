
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

// Set by the entries of faces whose materials all read replaced images
// (the renderer checks the table before it picks them): with it known, the
// compiler drops the texture-memory path those faces never take, which a
// software rasteriser would otherwise run, masked, on every pixel.
bool replaced_faces = false;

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
    // Classes.
    bool coat = weapon_coat(flags);
    bool retail_stain = has_flag(flags, STAIN) && !has_flag(flags, SOFT) && !coat;
    bool hd_blood = original_hd_blood(flags);
    // The material's own coordinate.
    vec2 uv = f.uv;
    if (!retail_stain && (flags & (SCREEN | DEBUG | UNLIT)) == 0u) uv = material_coordinate(index, f.uv, f.world);
    // Screen derivatives while control flow is still uniform.
    vec3 world_dx = dFdx(f.world);
    vec3 world_dy = dFdy(f.world);
    vec2 uv_dx = dFdx(uv);
    vec2 uv_dy = dFdy(uv);
    // Face and shading normals.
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
    // The sky gradient itself, and back faces.
    if (has_flag(flags, SKY) && has_flag(flags, SCREEN)) return s;
    if (!front_facing && (flags & (SCREEN | DOUBLE_SIDED)) == 0u) discard;
    // Depth only: nothing to cut out.
    bool replaced_material = replaced_faces || material_replaced(index);
    if (depth_only) {
        if ((flags & (TEXTURED | TRANSLUCENT)) == 0u) return s;
        if ((flags & (SCENERY | TEXTURED)) == (SCENERY | TEXTURED) &&
            (flags & (STAIN | EMITTER | SCREEN | DEBUG | UI)) == 0u && replaced_material &&
            has_flag(material_info(index).w, MATERIAL_ALL_OPAQUE))
            return s;
    }
    // Relief and water.
    Detail detail = surface_detail(f, uv, normal, world_dx, world_dy, uv_dx, uv_dy);
    uv = detail.coordinate;
    s.normal = detail.normal;
    s.cavity = detail.cavity;
    s.footprint = max(length(world_dx), length(world_dy));
    if (WATER_ENABLED && has_flag(flags, WATER)) s.normal = water_normal(s.normal, f.world, flags, s.footprint);
    s.uv = uv;
    // Output classes.
    s.hdr = HDR_ENABLED && camera.viewport.z != 0.0 && (flags & (UI | DEBUG)) == 0u;
    s.linear_lighting = s.hdr || (LIGHTING_ENABLED && !s.screen && lighting.options.w != 0.0);
    // Base colour.
    vec3 color = f.color;
    if (coat) color = vec3(1.0);
    else if (has_flag(flags, STAIN) && has_flag(flags, SOFT)) color = vec3(f.color.z);
    if (camera.options.z == 0.0 && !s.screen) color = vec3(1.0);
    if ((flags & (SCENERY | TEXTURED)) == (SCENERY | TEXTURED)) color = mix(color, vec3(1.0), camera.detail.z);
    // Translucency.
    bool semi = has_flag(flags, TRANSLUCENT);
    bool blend_all = blends_all(flags);
    // The texel source.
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
    // Each pass keeps its own class of texels.
    if (semi != translucent_pass) discard;
    // The texture.
    if (!depth_only && textured && (s.screen || camera.options.y != 0.0)) {
        if (hd_material) color *= base;
        else if (replaced && filtered_path)
            color *= material_color(index, region, region_dx, region_dy, semi && !blend_all, semi, base);
        else if (!replaced && MATERIAL_FILTERING != 0.0 && !s.screen) color *= filtered(uv, f.page, f.palette);
        else color *= base;
    }
    // Emission.
    if (has_flag(flags, EMITTER) && LIGHTING_ENABLED && !s.screen && lighting.options.w != 0.0 &&
        lighting.lamps.x != 0.0) {
        s.emission = material_emission(index, base);
        if (s.linear_lighting) s.emission.rgb *= pow(max(base, vec3(0.0)), vec3(1.2));
    }
    // Stains.
    if (depth_only) return s;
    if (coat) {
        color = mix(vec3(0.31, 0.006, 0.012), vec3(0.43, 0.009, 0.018), f.color.z) * (0.65 + 0.35 * luminance(color));
    } else if (has_flag(flags, STAIN) && !has_flag(flags, SCENERY) && !retail_stain) {
        color = vec3(0.34, 0.012, 0.018) * (0.4 + 0.6 * luminance(color));
    }
    // Linear light.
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
    f.flags = kept_flags(f.flags, GROUND_BLOOD_FLAGS, SCENERY | STAIN | SOFT | ALPHA);
    return f;
}

void depth_only() {
    Fragment f = fragment_input();
    if (has_flag(f.flags, ALPHA)) discard;
    shade(f, gl_FrontFacing, false, true, true, true, false);
}

// The interface's own depth under its triangles: they write the far plane
// (the viewport holds them there) and no colour, so that the interface
// drawn next is tested against itself and never against the world.
void interface_depth() {}

// The solid and semi-transparent texels of faces without ALPHA.
vec4 opaque_color(Fragment f) {
    if (has_flag(f.flags, ALPHA)) discard;
    return vec4(shade(f, gl_FrontFacing, false, false, true, true, false).rgb, 1.0);
}

vec4 translucent_color(Fragment f) {
    if (has_flag(f.flags, ALPHA)) discard;
    return vec4(shade(f, gl_FrontFacing, true, false, false, true, false).rgb, 1.0);
}

void opaque() { scene_color = opaque_color(fragment_input()); }

// Models whose faces carry no flag but these (the renderer checks the mesh
// before it picks this entry): with the rest known to be clear, the
// compiler drops the stains, blood, weapon finishes, snow, water and
// screen paths, which a software rasteriser would otherwise run, masked,
// on every pixel a body covers.
const uint MODEL_FLAGS = TEXTURED | TRANSLUCENT | BLEND_ALL | DOUBLE_SIDED | FOG | BAKED_FOG | UNLIT;

void model_plain() {
    Fragment f = fragment_input();
    f.flags &= MODEL_FLAGS;
    scene_color = vec4(shade(f, gl_FrontFacing, false, false, true, true, false).rgb, 1.0);
}

void scenery() {
    Fragment f = fragment_input();
    f.flags = kept_flags(f.flags, SCENERY_FLAGS, SCENERY);
    scene_color = vec4(shade(f, gl_FrontFacing, false, false, true, true, false).rgb, 1.0);
}

void translucent() { scene_color = translucent_color(fragment_input()); }

void alpha() { scene_color = alpha_color(fragment_input(), gl_FrontFacing, false, false); }

void ground_blood() { scene_color = alpha_color(ground_blood_input(), gl_FrontFacing, true, false); }

void snow_blood() { scene_color = alpha_color(ground_blood_input(), gl_FrontFacing, true, true); }

// World effects whose vertices all carry UNLIT, no flag but these and no
// material (the renderer checks each draw before it picks these), as a
// fight's blood pools, sparks and glows do: with the rest known, the
// compiler drops the lights, weather, water, weapon finishes, snow, screen
// paths and material lookups, which a software rasteriser would otherwise
// run, masked, on every pixel an effect covers.
const uint EFFECT_FLAGS = TEXTURED | TRANSLUCENT | BLEND_ALL | DOUBLE_SIDED | FOG | BAKED_FOG | STAIN | SOFT | ALPHA |
                          BLOOD_HD | UNLIT;

Fragment effect_input() {
    Fragment f = fragment_input();
    f.flags = (f.flags & EFFECT_FLAGS) | UNLIT;
    f.material = 0u;
    return f;
}

void effect_opaque() { scene_color = opaque_color(effect_input()); }

void effect_translucent() { scene_color = translucent_color(effect_input()); }

void effect_alpha() { scene_color = alpha_color(effect_input(), gl_FrontFacing, false, false); }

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
    f.flags = kept_flags(f.flags, BACKGROUND_FLAGS, UNLIT);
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
    f.flags = kept_flags(f.flags, SCENERY_FLAGS, SCENERY);
    f.material = 0u;
    scene_color = vec4(shade(f, gl_FrontFacing, false, false, true, true, false).rgb, 1.0);
}

// Backgrounds whose materials all read replaced images (a model's own
// picture, an artwork pack's, a refined one), as the second game's skies
// do: with that known, the texture-memory path drops out. SKY changes a
// pixel only with SCREEN, as the sky gradient of daylight, which carries no
// material and so never comes here; without it the gradient, which a
// software rasteriser would otherwise work out for every pixel, drops out
// too.
void background_replaced() {
    replaced_faces = true;
    Fragment f = fragment_input();
    f.flags &= ~SKY;
    scene_color = background_color(f);
}

// Scenery whose materials all read replaced images, as the second game's
// floor does with its own pictures: with that known, the texture-memory
// path drops out of every pixel the floor covers.
void scenery_replaced() {
    replaced_faces = true;
    scenery();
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
    f.flags = kept_flags(f.flags, TEXTURED | TRANSLUCENT | DOUBLE_SIDED | FOG | BAKED_FOG | EMITTER | FOLIAGE, SCENERY);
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
