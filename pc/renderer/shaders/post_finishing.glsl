layout(std140, binding = @block(0, 7)) uniform Options {
    mat4 inverse;
    vec4 color;
    vec4 effects;
    vec4 finish;
    vec4 size;
} options;
#if defined(MORVEK_FRAGMENT)
layout(binding = @unit(0, 0)) uniform sampler2D scene;
layout(binding = @unit(0, 1)) uniform sampler2D bloom0;
layout(binding = @unit(0, 2)) uniform sampler2D bloom1;
layout(binding = @unit(0, 3)) uniform sampler2D bloom2;
layout(binding = @unit(0, 4)) uniform sampler2D bloom3;
layout(binding = @unit(0, 6)) uniform DEPTH_TYPE depth_map;
layout(binding = @unit(0, 9)) uniform sampler2D ambient_occlusion;
layout(binding = @unit(0, 10)) uniform sampler2D heat_map;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

// The world point under uv at a depth.
vec3 world(vec2 at, float depth) {
    vec4 p = options.inverse * vec4(at * vec2(2.0, -2.0) + vec2(-1.0, 1.0), depth, 1.0);
    return p.xyz / p.w;
}

vec3 surface(ivec2 pixel) { return world((vec2(pixel) + 0.5) / options.size.xy, depth_at(pixel)); }

// The screen-space horizon estimate: 1 unoccluded, never below 0.2.
float occlusion(ivec2 pixel, vec3 position) {
    vec3 right = surface(pixel + ivec2(1, 0)) - position;
    vec3 left = position - surface(pixel - ivec2(1, 0));
    vec3 down = surface(pixel + ivec2(0, 1)) - position;
    vec3 up = position - surface(pixel - ivec2(0, 1));
    vec3 dx = dot(right, right) < dot(left, left) ? right : left;
    vec3 dy = dot(down, down) < dot(up, up) ? down : up;
    vec3 n = cross(dx, dy);
    if (dot(n, n) < 0.00001) return 1.0;
    n = normalize(n);
    vec2 centre = (vec2(pixel) + 0.5) / options.size.xy;
    if (dot(n, world(centre, 0.0) - position) < 0.0) n = -n;
    float radius = options.effects.z;
    float screen = clamp(radius / max(1.0, (length(dx) + length(dy)) * 0.5), 2.0, 64.0);
    ivec2 extent = ivec2(options.size.xy);
    float sum = 0.0;
    for (int i = 0; i < 8; ++i) {
        float angle = float(i) * 0.785398163;
        vec2 direction = vec2(cos(angle), sin(angle));
        float horizon = 0.0;
        for (int j = 0; j < 2; ++j) {
            ivec2 q = pixel + ivec2(roundEven(direction * screen * (0.35 + 0.5 * float(j))));
            if (any(lessThan(q, ivec2(0))) || any(greaterThanEqual(q, extent))) continue;
            float depth = depth_at(q);
            if (depth >= 0.999999) continue;
            vec3 delta = world((vec2(q) + 0.5) / options.size.xy, depth) - position;
            float d = length(delta);
            if (d < 1.0 || d > radius) continue;
            horizon = max(horizon, max(0.0, dot(n, delta / d) - 0.08) * (1.0 - d / radius));
        }
        sum += horizon;
    }
    return 1.0 - clamp(sum / 8.0 * options.effects.y * 2.0, 0.0, 0.8);
}

// The half-resolution occlusion upsampled with weights that fade where the
// texel's distance differs from the pixel's; full resolution where no
// texel fits.
float reconstructed_occlusion(vec2 at, float depth, ivec2 pixel) {
    vec3 position = world(at, depth);
    float distance = length(position - world(at, 0.0));
    ivec2 extent = textureSize(ambient_occlusion, 0);
    vec2 s = at * vec2(extent) - 0.5;
    vec2 base = floor(s);
    vec2 blend = fract(s);
    float tolerance = max(32.0, distance * 0.003);
    float value = 0.0;
    float weight = 0.0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            ivec2 texel = clamp(ivec2(base) + ivec2(x, y), ivec2(0), extent - ivec2(1));
            vec2 g = texelFetch(ambient_occlusion, texel, 0).rg;
            float edge = max(0.0, 1.0 - abs(g.y * 1000.0 - distance) / tolerance);
            float bilinear = (x == 0 ? 1.0 - blend.x : blend.x) * (y == 0 ? 1.0 - blend.y : blend.y);
            float contribution = bilinear * edge * edge;
            value += g.x * contribution;
            weight += contribution;
        }
    if (weight < 0.00001) return occlusion(pixel, position);
    return value / weight;
}

void occlusion_pass() {
    ivec2 pixel = ivec2(uv * options.size.xy);
    float depth = depth_at(pixel);
    if (depth >= 0.999999) {
        colour = vec4(1.0, 0.0, 0.0, 1.0);
        return;
    }
    vec2 centre = (vec2(pixel) + 0.5) / options.size.xy;
    vec3 position = world(centre, depth);
    float distance = length(position - world(centre, 0.0));
    colour = vec4(occlusion(pixel, position), distance / 1000.0, 0.0, 1.0);
}

vec4 clip_point(vec2 at, float depth) {
    return options.inverse * vec4(at * vec2(2.0, -2.0) + vec2(-1.0, 1.0), depth, 1.0);
}

void fragment() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    float depth = depth_at(p);
    vec2 at = uv;
    // Only scenery at or behind the plumes is displaced.
    if (HEAT && options.finish.w > 0.0) {
        vec4 h = textureLod(heat_map, uv, 0.0);
        if (h.w > 0.0001) {
            float plume_depth = h.z / h.w * 1000.0;
            vec2 warped = clamp(uv + h.xy / max(1.0, h.w), 0.0, 1.0);
            vec4 s = clip_point(uv, depth);
            vec4 n = clip_point(warped, depth_at(ivec2(warped * options.size.xy)));
            if (1.0 / s.w >= plume_depth && 1.0 / n.w >= plume_depth) at = warped;
        }
    }
    vec3 c = textureLod(scene, at, 0.0).rgb;
    vec3 base = c;
    if (depth < 0.999999 && options.effects.y > 0.0) {
        float ao = HALF_RES_AO ? reconstructed_occlusion(uv, depth, p) : occlusion(p, world(uv, depth));
        // Lamps and flames above 1 are spared.
        c *= mix(ao, 1.0, clamp(max(max(c.r, c.g), c.b) - 1.0, 0.0, 1.0));
    }
    if (options.finish.z > 0.0) {
        vec2 texel = 1.0 / options.size.xy;
        vec3 neighbours = (textureLod(scene, at + vec2(texel.x, 0.0), 0.0).rgb +
                           textureLod(scene, at - vec2(texel.x, 0.0), 0.0).rgb +
                           textureLod(scene, at + vec2(0.0, texel.y), 0.0).rgb +
                           textureLod(scene, at - vec2(0.0, texel.y), 0.0).rgb) * 0.25;
        c = max(vec3(0.0), c + (base - neighbours) * options.finish.z);
    }
    if (options.effects.x > 0.0)
        c += options.effects.x * (0.35 * textureLod(bloom0, at, 0.0).rgb + 0.3 * textureLod(bloom1, at, 0.0).rgb +
                                  0.2 * textureLod(bloom2, at, 0.0).rgb + 0.15 * textureLod(bloom3, at, 0.0).rgb);
    // Linear light first, then the curve and gamma; saturation and contrast
    // on the encoded values.
    c *= options.color.x * vec3(1.0 + 0.3 * options.color.w, 1.0, 1.0 - 0.3 * options.color.w);
    if (options.effects.w != 0.0) c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
    c = pow(max(c, vec3(0.0)), vec3(1.0 / (2.2 * options.finish.x)));
    float gray = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(gray), c, options.color.z);
    c = (c - 0.5) * options.color.y + 0.5;
    c *= 1.0 - options.finish.y * smoothstep(0.15, 0.7, length(uv - vec2(0.5)));
    colour = vec4(clamp(c, 0.0, 1.0), 1.0);
    gl_FragDepth = depth;
}
#endif
