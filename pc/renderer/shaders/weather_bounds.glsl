#if defined(MORVEK_VERTEX)
void vertex() {
    int i = gl_VertexID;
    vec2 corner = vec2(float((i << 1) & 2), float(i & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
#if defined(MORVEK_FRAGMENT)
layout(binding = @unit(0, 0)) uniform sampler2DArray source;
layout(std140, binding = @block(0, 1)) uniform Transform {
    vec4 height;
    uint layer;
} transform;
layout(location = 0) out vec2 bounds;

// The world height of a shelter texel: both the lowest and the highest.
vec2 height_bounds(ivec2 point, float depth, ivec2 size) {
    vec2 ndc = (vec2(point) + 0.5) / vec2(size) * vec2(2.0, -2.0) + vec2(-1.0, 1.0);
    float h = dot(transform.height, vec4(ndc, depth, 1.0));
    return vec2(h, h);
}

void fragment() {
    ivec2 size = textureSize(source, 0).xy;
    ivec2 start = ivec2(gl_FragCoord.xy) * STRIDE;
    vec2 result = vec2(1e30, -1e30);
    for (int j = 0; j < STRIDE; ++j) {
        for (int i = 0; i < STRIDE; ++i) {
            ivec2 point = min(start + ivec2(i, j), size - 1);
            vec2 b = SAMPLE;
            result = vec2(min(result.x, b.x), max(result.y, b.y));
        }
    }
    bounds = result;
}
#endif
