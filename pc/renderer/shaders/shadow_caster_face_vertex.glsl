
void vertex() {
    vec3 p = foliage_displace(vertex_position, vertex_flags, face.options.y, face.options.z);
    gl_Position = face.matrix * vec4(p, 1.0);
    caster_uv = vertex_uv;
    caster_page = vertex_page;
    caster_palette = vertex_palette;
    caster_flags = vertex_flags;
    caster_material = vertex_material;
    caster_world = p;
}

// One triangle over the whole target at the far depth.
void clear_vertex() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(corner, 1.0, 1.0);
}
#endif

#if defined(MORVEK_FRAGMENT)
uint word(int x, int y) { return texelFetch(vram, ivec2(x & 1023, y & 511), 0).r; }

// The 16-bit pixel at an integer texel coordinate of a texture page.
uint vram_pixel(ivec2 c, uint page, uint palette) {
    int u = c.x & 255;
    int v = c.y & 255;
    uint depth = (page >> 7) & 3u;
    int x = int(page & 15u) * 64;
    int y = int((page >> 4) & 1u) * 256;
    int clut_x = int(palette & 63u) * 16;
    int clut_y = int(palette >> 6);
    if (depth == 0u) {
        uint index = (word(x + u / 4, y + v) >> uint((u & 3) * 4)) & 15u;
        return word(clut_x + int(index), clut_y);
    }
    if (depth == 1u) {
        uint index = (word(x + u / 2, y + v) >> uint((u & 1) * 8)) & 255u;
        return word(clut_x + int(index), clut_y);
    }
    return word(x + u, y + v);
}

vec3 pixel_color(uint p) { return vec3(float(p & 31u), float((p >> 5) & 31u), float((p >> 10) & 31u)) / 31.0; }

bool material_replaced(uint index);
vec2 material_coordinate(uint index, vec2 uv, vec3 world);
vec2 material_region(uint index, vec2 coordinate);
float material_coverage_at(uint index, vec2 region);
vec4 material_texel(uint index, vec2 region);
bool material_transmits(uint index, vec3 color);

// Discards what lets light through.
void cutout() {
    uint flags = caster_flags;
    bool scenery = (flags & 1024u) != 0u;
    bool emitter = (flags & 512u) != 0u;
    bool translucent = (flags & 4u) != 0u;
    // Only scenery shelters from precipitation.
    if (face.options.w != 0.0 && !scenery) discard;
    if ((flags & (SCREEN | DEBUG | ALPHA | WATER)) != 0u) discard;
    if (translucent && (flags & BLEND_ALL) != 0u && (flags & 262144u) == 0u) discard;
    // A flame's light passes the body that burns around it.
    float to_light = distance(caster_world, face.emitter.xyz);
    if (!scenery && face.emission.x > 0.0 && to_light < face.emission.x) discard;
    if (emitter && face.emitter.w > 0.0 && to_light < 4.0 * face.emitter.w) discard;
    if ((flags & 1u) != 0u) {
        uint index = caster_material;
        vec3 color = vec3(0.0);
        bool decoded = false;
        if (material_replaced(index)) {
            vec2 region = material_region(index, material_coordinate(index, caster_uv, caster_world));
            if (!emitter) {
                if (!has_flag(material_info(index).w, MATERIAL_ALL_OPAQUE)) {
                    float coverage = material_coverage_at(index, region);
                    if (coverage == 0.0 || (translucent && coverage < 0.75)) discard;
                }
            } else {
                vec4 t = material_texel(index, region);
                if (t.a == 0.0 || (translucent && t.a < 0.75)) discard;
                color = t.rgb;
                decoded = true;
            }
        } else {
            uint p = vram_pixel(ivec2(floor(caster_uv + 0.001)), caster_page, caster_palette);
            if (p == 0u || (translucent && (p & 0x8000u) != 0u)) discard;
            color = pixel_color(p);
            decoded = true;
        }
        // Lit lantern surfaces let light through.
        if (face.options.x != 0.0 && emitter && decoded && material_transmits(index, color)) discard;
    } else if (translucent) {
        discard;
    }
}

#if defined(MORVEK_ENTRY_readable_depth) || defined(MORVEK_ENTRY_clear_depth)
layout(location = 0) out float readable_out;
#endif

void fragment() { cutout(); }

#if defined(MORVEK_ENTRY_readable_depth)
void readable_depth() {
    cutout();
    readable_out = gl_FragCoord.z;
}
#endif

#if defined(MORVEK_ENTRY_clear_depth)
void clear_depth() { readable_out = 1.0; }
#endif
#endif
