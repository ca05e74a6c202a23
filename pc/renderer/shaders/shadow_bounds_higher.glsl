
void main() {
    Region r = regions[gl_WorkGroupID.z];
    uvec2 texel = gl_GlobalInvocationID.xy + r.area.xy;
    if (texel.x >= r.area.z || texel.y >= r.area.w) return;
    ivec2 last = textureSize(source, 0).xy - 1;
    vec2 bound = vec2(1.0, 0.0);
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            ivec2 p = min(ivec2(texel * 2u) + ivec2(i, j), last);
            vec2 below = texelFetch(source, ivec3(p, int(r.face)), 0).rg;
            bound = vec2(min(bound.x, below.x), max(bound.y, below.y));
        }
    }
    imageStore(target, ivec3(ivec2(texel), int(r.face)), vec4(bound, 0.0, 0.0));
}
