// Surface detail, water, weapon finish and foliage wind.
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
