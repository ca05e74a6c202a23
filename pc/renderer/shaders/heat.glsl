layout(std140, binding = @block(0, 0)) uniform Options {
    mat4 camera;
    vec4 right;
    vec4 params;
} options;
#if defined(MORVEK_VERTEX)
layout(location = 0) in vec4 source;
layout(location = 1) in vec4 plume;
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 clip;
layout(location = 2) flat out float phase;
// x across the plume, y up it.
const vec2 kCorners[6] = vec2[6](vec2(-1.0, 0.0), vec2(1.0, 0.0), vec2(-1.0, 1.0), vec2(-1.0, 1.0), vec2(1.0, 0.0),
                                 vec2(1.0, 1.0));
void vertex() {
    vec2 corner = kCorners[gl_VertexID % 6];
    uv = corner;
    vec3 point = source.xyz + options.right.xyz * corner.x * source.w - vec3(0.0, corner.y * plume.x, 0.0);
    clip = options.camera * vec4(point, 1.0);
    gl_Position = clip;
    phase = plume.y;
}
#endif
#if defined(MORVEK_FRAGMENT)
layout(binding = @unit(0, 1)) uniform DEPTH_TYPE depth_map;
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 clip;
layout(location = 2) flat in float phase;
layout(location = 0) out vec4 heat;
void fragment() {
    vec2 screen = clip.xy / clip.w * vec2(0.5, -0.5) + 0.5;
    float depth = depth_at(ivec2(screen * options.params.zw));
    // Scenery nearer than the plume hides it.
    if (depth < clip.z / clip.w) discard;
    float t = options.params.x;
    float rise = uv.y;
    float sway = sin(rise * 9.0 - t * 2.6 + phase) * 0.12 * rise;
    float edge = 1.0 - smoothstep(0.25, 1.0, abs(uv.x - sway));
    float density = edge * edge * smoothstep(0.0, 0.15, rise) * (1.0 - smoothstep(0.25, 1.0, rise));
    vec2 wave = vec2(sin(rise * 24.0 - t * 5.0 + phase + uv.x * 7.0), cos(rise * 19.0 - t * 4.1 - phase + uv.x * 5.0));
    // In screen fractions of a 1920 x 1080 frame, however near the flame.
    vec2 offset = wave * vec2(2.5, 1.5) * options.params.y / vec2(1920.0, 1080.0);
    heat = vec4(offset * density, clip.w / 1000.0 * density, density);
}
#endif
