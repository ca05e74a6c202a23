#if defined(MORVEK_VERTEX)
layout(location = 0) out vec2 uv;
void vertex() {
    int i = gl_VertexID;
    uv = vec2(float((i << 1) & 2), float(i & 2));
    gl_Position = vec4(uv * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0);
}
#endif
