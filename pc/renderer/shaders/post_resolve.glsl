#if defined(MORVEK_FRAGMENT)
layout(binding = @unit(0, 0)) uniform sampler2DMS depth_map;
layout(location = 0) out vec4 nearest;
void fragment() {
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    float depth = 1.0;
    for (int i = 0; i < SAMPLE_COUNT; ++i) depth = min(depth, texelFetch(depth_map, pixel, i).r);
    nearest = vec4(depth, 0.0, 0.0, 1.0);
}
#endif
