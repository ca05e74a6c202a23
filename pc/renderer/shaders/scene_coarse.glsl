layout(binding = @unit(1, 9)) uniform sampler2DArray coarse_shadows;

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
