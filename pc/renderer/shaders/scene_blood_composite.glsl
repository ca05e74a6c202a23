layout(binding = @unit(3, 0)) uniform sampler2D blood_opacity;
layout(binding = @unit(3, 1)) uniform usampler2D blood_identity;
layout(binding = @unit(3, 2)) uniform sampler2D blood_surface;

#if defined(MORVEK_ENTRY_blood_vertex)
layout(location = 9) in uint vertex_source;
// Decal k is drawn as instance 1 + the triangles before it, so every
// triangle's identity is unique across decals.
void blood_vertex() {
    Fragment f = project_vertex(vertex_input());
    f.source = vertex_source;
    f.identity = uint(gl_BaseInstanceARB + gl_InstanceID + gl_VertexID / 3);
    emit(f);
}
#endif

#if defined(MORVEK_ENTRY_blood_coverage)
layout(location = 1) out uint coverage_identity;
layout(location = 2) out vec4 coverage_surface;
void blood_coverage() {
    Fragment f = fragment_input();
    f.flags = kept_flags(f.flags, GROUND_BLOOD_FLAGS, SCENERY | SOFT | ALPHA);
    float opacity = clamp(f.opacity * blood_mask(f.color.xy), 0.0, 1.0);
    if (opacity <= 0.0) discard;
    shade(f, gl_FrontFacing, false, true, true, RAIN_ENABLED, false);
    vec4 tag = vec4(0.0);
    if (f.source != 0u) {
        vec2 id = vec2(float(f.source & 2047u), float(f.source >> 11u));
        tag = vec4(id, 2047.0 - id);
    }
    scene_color = vec4(opacity, 0.0, 0.0, opacity);
    coverage_identity = f.identity;
    coverage_surface = tag;
}
#endif

#if defined(MORVEK_FRAGMENT)
// Where one source covers the pixel, only the stored triangle draws, with
// the stored opacity.
vec4 composite_blood(bool snow) {
    Fragment f = ground_blood_input();
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 tag = texelFetch(blood_surface, pixel, 0);
    bool single = tag.x + tag.z == 2047.0 && tag.y + tag.w == 2047.0;
    if (single && texelFetch(blood_identity, pixel, 0).r != f.identity) discard;
    vec4 color = alpha_color(f, gl_FrontFacing, true, snow);
    if (single) color.a = texelFetch(blood_opacity, pixel, 0).r;
    return color;
}
void blood_composite() { scene_color = composite_blood(false); }
void snow_blood_composite() { scene_color = composite_blood(true); }
#endif
