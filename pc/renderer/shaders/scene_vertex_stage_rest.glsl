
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
    emit_material(f.material);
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
