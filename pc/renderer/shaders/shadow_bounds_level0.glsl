
shared vec2 partial[64];

void main() {
    Region r = regions[gl_WorkGroupID.z];
    uvec2 tile = gl_WorkGroupID.xy + r.area.xy;
    if (tile.x >= r.area.z || tile.y >= r.area.w) return;
    ivec2 last = textureSize(source, 0).xy - 1;
    ivec2 start = ivec2(tile * BASE_TILE + gl_LocalInvocationID.xy * 4u);
    vec2 bound = vec2(1.0, 0.0);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            ivec2 p = min(start + ivec2(i, j), last);
            float depth = texelFetch(source, ivec3(p, int(r.face)), 0).r;
            bound = vec2(min(bound.x, depth), max(bound.y, depth));
        }
    }
    uint index = gl_LocalInvocationIndex;
    partial[index] = bound;
    memoryBarrierShared();
    barrier();
    for (uint width = 32u; width > 0u; width >>= 1u) {
        if (index < width) {
            vec2 other = partial[index + width];
            partial[index] = vec2(min(partial[index].x, other.x), max(partial[index].y, other.y));
        }
        memoryBarrierShared();
        barrier();
    }
    if (index == 0u) imageStore(target, ivec3(ivec2(tile), int(r.face)), vec4(partial[0], 0.0, 0.0));
}
