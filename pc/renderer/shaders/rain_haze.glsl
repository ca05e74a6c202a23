
layout(std140, binding = @block(0, 0)) uniform Volume {
    mat4 rays;
    mat4 matrices[2];
    vec4 spans[2];
    vec4 eye;
} volume;
layout(binding = @unit(0, 1)) uniform sampler2DArrayShadow weather_map;
layout(binding = IMAGE_UNIT, rgba16f) writeonly uniform image3D haze;
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

const float RAIN_VOLUME_FAR = 250000.0;

float rain_view_coordinate(float depth) {
    return log2(1.0 + depth / 1000.0) / log2(1.0 + RAIN_VOLUME_FAR / 1000.0);
}

float rain_view_depth(float coordinate) {
    return 1000.0 * (exp2(coordinate * log2(1.0 + RAIN_VOLUME_FAR / 1000.0)) - 1.0);
}

float shelter_compare(vec2 uv, int layer, float depth) {
    return textureGrad(weather_map, vec4(uv, float(layer), depth), vec2(0.0), vec2(0.0));
}

// The near layer first, fading into the stage-wide one towards its border.
float rain_air_exposure(vec3 p0, vec3 p1, vec2 spread) {
    float exposure = 0.0;
    float remaining = 1.0;
    for (int layer = 0; layer < 2; ++layer) {
        if (remaining < 0.001) break;
        vec3 p = layer == 0 ? p0 : p1;
        vec2 uv = p.xy * vec2(0.5, -0.5) + 0.5;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) continue;
        vec2 offset = spread / volume.spans[layer].xy;
        float sampled = 0.5 * (shelter_compare(uv - offset, layer, p.z) + shelter_compare(uv + offset, layer, p.z));
        float weight = layer == 0 ? 1.0 - smoothstep(0.75, 0.95, max(abs(p.x), abs(p.y))) : remaining;
        exposure += sampled * weight;
        remaining -= weight;
    }
    return exposure;
}

float rain_view_exposure(vec3 start0, vec3 delta0, vec3 start1, vec3 delta1, float radius) {
    float exposed = 0.0;
    for (int s = 0; s < 6; ++s) {
        float t = (float(s) + 0.5) / 6.0;
        vec2 spread = (s & 1) == 0 ? vec2(radius, radius) : vec2(radius, -radius);
        exposed += rain_air_exposure(start0 + delta0 * t, start1 + delta1 * t, spread);
    }
    return exposed / 6.0;
}

void main() {
    ivec3 size = imageSize(haze);
    ivec3 texel = ivec3(gl_GlobalInvocationID);
    if (any(greaterThanEqual(texel, size))) return;
    vec2 uv = (vec2(texel.xy) + 0.5) / vec2(size.xy);
    vec2 ndc = vec2(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0);
    float depth = rain_view_depth(float(texel.z) / float(max(size.z - 1, 1)));
    vec3 ray = volume.rays[0].xyz + volume.rays[1].xyz * ndc.x + volume.rays[2].xyz * ndc.y;
    vec3 position = volume.rays[3].xyz + ray * depth;
    vec3 delta = position - volume.eye.xyz;
    float distance = length(delta);
    float radius = 80.0 + min(distance / 30.0, 420.0);
    vec3 start0 = (volume.matrices[0] * vec4(volume.eye.xyz, 1.0)).xyz;
    vec3 delta0 = (volume.matrices[0] * vec4(delta, 0.0)).xyz;
    vec3 start1 = (volume.matrices[1] * vec4(volume.eye.xyz, 1.0)).xyz;
    vec3 delta1 = (volume.matrices[1] * vec4(delta, 0.0)).xyz;
    float exposed = rain_view_exposure(start0, delta0, start1, delta1, radius);
    float amount = min(0.94, 1.0 - exp(-distance * volume.eye.w * exposed / 18000.0));
    imageStore(haze, texel, vec4(amount));
}
