layout(binding = @unit(3, 0)) uniform sampler2DArray masks;

#if defined(MORVEK_ENTRY_cached_blood_vertex)
layout(location = 9) in uint vertex_mask_layer;
void cached_blood_vertex() {
    Fragment f = project_vertex(vertex_input());
    f.source = vertex_mask_layer;
    emit(f);
}
#endif

#if defined(MORVEK_FRAGMENT)
vec4 cached_blood_color(bool snow) {
    Fragment f = ground_blood_input();
    float mask = texture(masks, vec3(f.color.xy, float(f.source))).r;
    if (mask <= 0.0) discard;
    f.color = vec3(0.0, 0.0, f.color.z);
    f.opacity = mask;
    return alpha_color(f, gl_FrontFacing, true, snow);
}
void cached_blood() { scene_color = cached_blood_color(false); }
void cached_snow_blood() { scene_color = cached_blood_color(true); }
#endif
