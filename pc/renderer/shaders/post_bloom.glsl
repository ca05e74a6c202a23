#if defined(MORVEK_FRAGMENT)
layout(binding = @unit(0, 0)) uniform sampler2D source;
layout(std140, binding = @block(0, 2)) uniform BloomOptions { vec4 options; };
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

// The 3 x 3 tent over bilinear samples one source texel apart.
vec3 blur(vec2 at) {
    vec2 texel = 1.0 / vec2(textureSize(source, 0));
    vec3 sum = vec3(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += textureLod(source, at + vec2(x, y) * texel, 0.0).rgb * (float((2 - abs(x)) * (2 - abs(y))) / 16.0);
    return sum;
}

// A threshold with a soft knee half the threshold wide.
void extract() {
    vec3 c = blur(uv);
    float b = max(max(c.r, c.g), c.b);
    float threshold = options.x;
    float knee = 0.5 * threshold;
    float soft = clamp(b - threshold + knee, 0.0, 2.0 * knee);
    float contribution = max(b - threshold, soft * soft / (4.0 * knee + 0.0001));
    colour = vec4(c * contribution / max(b, 0.0001), 1.0);
}

void downsample() { colour = vec4(blur(uv), 1.0); }
#endif
