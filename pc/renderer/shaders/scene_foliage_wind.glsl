vec3 foliage_displace(vec3 position, uint flags, float t, float strength) {
    if (strength == 0.0 || (flags & FOLIAGE) == 0u) return position;
    float w = float(flags >> 24u) / 255.0;
    float phase = dot(position.xz, vec2(0.0003, 0.0004));
    vec2 gust = vec2(sin(0.9 * t + phase), cos(0.67 * t + phase));
    vec2 branch = vec2(0.0);
    float flutter = 0.0;
    if ((flags & FLUTTER) != 0u) {
        float b = dot(position, vec3(0.0013, 0.0018, 0.0009));
        branch = 32.0 * vec2(sin(1.8 * t + b), cos(1.3 * t + 1.2 * b));
        flutter = sin(5.5 * t + dot(position, vec3(0.007, 0.008, 0.013))) * sin(2.7 * t + phase);
    }
    vec2 offset = ((45.0 * gust + branch) * w * w + vec2(flutter, 0.7 * flutter) * 14.0 * w) * strength;
    return position + vec3(offset.x, 0.0, offset.y);
}
