layout(binding = @unit(2, 0)) uniform sampler2DArray material_images;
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

// The atlas texel (xy) and page (z) of a region coordinate in level 0. The
// page comes of a float division, exact for coordinates below 2^24, where a
// software rasteriser would divide the integers one pixel at a time.
ivec3 material_point(uint index, vec2 region) {
    vec4 rect = material_rect(index, 0u);
    int side = max(textureSize(material_images, 0).x, 1);
    ivec2 size = max(ivec2(rect.zw), ivec2(1));
    ivec2 t = clamp(ivec2(floor(region * rect.zw)), ivec2(0), size - 1);
    int x = int(rect.x) + t.x;
    int page = int(floor(float(x) / float(side)));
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
