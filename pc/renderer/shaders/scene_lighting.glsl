
#if defined(MORVEK_FRAGMENT)
// The sky and rain colours, shared by lighting, weather and water.
vec3 rain_color() {
    return mix(vec3(0.025, 0.04, 0.065), vec3(0.22, 0.28, 0.34), camera.detail.w) +
           vec3(0.3, 0.34, 0.4) * lighting.source.z;
}

vec3 storm_light(vec3 normal, float shelter) {
    if (!WEATHER_ENABLED || lighting.source.z <= 0.0) return vec3(0.0);
    return vec3(1.2, 1.4, 1.7) * lighting.source.z * shelter * (0.2 + 0.8 * max(0.0, -normal.y));
}

// The light grid: the lights of the receiver's cell, four indices per
// texel, 1-based, 0 ending the list.
struct LightList {
    uint first;
    uint count;
    uint at;
};

LightList local_lights(vec3 position) {
    LightList list;
    list.first = 0u;
    list.count = 0u;
    list.at = 0u;
    vec3 cell = floor((position - lighting.grid.xyz) * lighting.grid.w);
    if (any(lessThan(cell, vec3(0.0))) || any(greaterThanEqual(cell, lighting.grid_size.xyz))) return list;
    uvec3 c = uvec3(cell);
    uvec3 size = uvec3(lighting.grid_size.xyz);
    list.first = ((c.z * size.y + c.y) * size.x + c.x) * (MAX_LIGHTS / 4u);
    list.count = min(uint(max(lighting.options.z, 0.0)), MAX_LIGHTS);
    return list;
}

uint next_light(inout LightList list) {
    if (list.at >= list.count) return 0u;
    uint index = list.first + list.at / 4u;
    uvec2 size = uvec2(max(textureSize(light_cells, 0), ivec2(1)));
    uint width = size.x;
    if (index / width >= size.y) {
        list.at = list.count;
        return 0u;
    }
    uint light = texelFetch(light_cells, ivec2(int(index % width), int(index / width)), 0)[list.at % 4u];
    list.at = (light == 0u || light > MAX_SCENE_LIGHTS) ? list.count : list.at + 1u;
    return light > MAX_SCENE_LIGHTS ? 0u : light;
}

float light_falloff(float distance, float radius) { return 1.0 - smoothstep(0.0, 1.0, distance / radius); }

// Receiver-plane depth gradient in map uv units of an orthographic map.
vec2 plane_gradient(mat4 inverse, vec3 normal, vec3 position) {
    vec4 plane = transpose(inverse) * vec4(normal, -dot(normal, position));
    if (abs(plane.z) <= 0.00001) return vec2(0.0);
    return vec2(-2.0, 2.0) * plane.xy / plane.z;
}

float sun_visibility(vec3 position, vec3 normal) {
    if (lighting.sun_color.w == 0.0) return 1.0;
    vec3 receiver = position + lighting.sun_direction.xyz * 2.0;
    vec4 clip = lighting.matrices[48] * vec4(receiver, 1.0);
    vec3 ndc = clip.xyz / clip.w;
    vec2 uv = ndc.xy * vec2(0.5, -0.5) + 0.5;
    if (any(lessThan(vec3(uv, ndc.z), vec3(0.0))) || any(greaterThan(vec3(uv, ndc.z), vec3(1.0)))) return 1.0;
    vec2 size = vec2(textureSize(sun_map, 0));
    vec2 gradient = plane_gradient(lighting.sun_inverse, normal, receiver);
    float reference = ndc.z - dot(abs(gradient), 0.5 / size);
    float visibility;
    if (lighting.lamps.y == 0.0) {
        visibility = textureLod(sun_map, vec3(uv, reference), 0.0);
    } else {
        visibility = 0.0;
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) {
                vec2 offset = vec2(i, j) * lighting.lamps.y / size;
                visibility += textureLod(sun_map, vec3(uv + offset, reference + dot(gradient, offset)), 0.0);
            }
        }
        visibility /= 9.0;
    }
    float edge = max(abs(uv.x - 0.5), abs(uv.y - 0.5)) * 2.0;
    return mix(visibility, 1.0, smoothstep(0.85, 1.0, edge));
}

float daylight_exposure(float visibility) {
    return 1.0 / (1.0 + 24.0 * lighting.source.y * lighting.sun_direction.w * visibility);
}

float local_exposure(vec3 position, vec3 normal) {
    if (lighting.source.y == 0.0 || lighting.sun_direction.w == 0.0) return 1.0;
    return daylight_exposure(sun_visibility(position, normal));
}

float shadow_compare(vec2 point, int layer, float reference) {
    // textureGrad: comparisons may sit in non-uniform control flow.
    return textureGrad(shadow_maps, vec4(point, float(layer), reference), vec2(0.0), vec2(0.0));
}

float shadow_visibility(vec2 uv, int layer, float depth, vec2 gradient, float penumbra, float scale) {
    vec2 size = vec2(textureSize(shadow_maps, 0).xy);
    vec2 low = 0.5 / size;
    vec2 high = max(vec2(scale) - 0.5 / size, low);
    float reference = depth - dot(abs(gradient), 0.5 / size);
    if (lighting.lamps.y == 0.0 && penumbra == 0.0) {
        vec2 p = clamp(uv, low, high);
        return shadow_compare(p, layer, reference + dot(gradient, p - uv));
    }
    if (penumbra * size.x > 1.0) {
        bool coarse = COARSE_SHADOWS && WEATHER_ENABLED;
        if (coarse) {
            float decided = coarse_visibility(uv, layer, reference, gradient, penumbra);
            if (decided >= 0.0) return decided;
        }
        float sum = 0.0;
        for (uint group = 0u; group < SHADOW_FILTER_TAPS; group += SHADOW_FILTER_GROUP) {
            uint end = min(group + SHADOW_FILTER_GROUP, SHADOW_FILTER_TAPS);
            if (coarse && penumbra * size.x >= float(SHADOW_BOUND_TILE)) {
                // Widened to enclose the rounding between the processor's
                // boxes and the taps computed here.
                vec4 box = vec4(lighting.shadow_filter[group].w, lighting.shadow_filter[group + 1u].w,
                                lighting.shadow_filter[group + 2u].w, lighting.shadow_filter[group + 3u].w) *
                               penumbra +
                           vec4(-0.000001, -0.000001, 0.000001, 0.000001);
                float decided = coarse_box_visibility(uv, box, layer, reference, gradient);
                if (decided >= 0.0) {
                    sum += decided * float(end - group);
                    continue;
                }
            }
            for (uint i = group; i < end; ++i) {
                vec2 direction;
                float radius;
                if (WEATHER_ENABLED) {
                    vec4 tap = lighting.shadow_filter[i];
                    direction = tap.xy;
                    radius = tap.z;
                } else {
                    float angle = float(i) * 2.3999632;
                    direction = vec2(cos(angle), sin(angle));
                    radius = sqrt((float(i) + 0.5) / float(SHADOW_FILTER_TAPS));
                }
                vec2 p = clamp(uv + direction * radius * penumbra, low, high);
                sum += shadow_compare(p, layer, reference + dot(gradient, p - uv));
            }
        }
        return sum / float(SHADOW_FILTER_TAPS);
    }
    float sum = 0.0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            vec2 p = clamp(uv + vec2(i, j) * lighting.lamps.y / size, low, high);
            sum += shadow_compare(p, layer, reference + dot(gradient, p - uv));
        }
    }
    return sum / 9.0;
}

float point_visibility(Light light, vec3 position, vec3 normal) {
    float code = light.color.w;
    if (code < 1.0) return 1.0;
    float strength = 2.0 * fract(code);
    if (strength == 0.0) return 1.0;
    int slot = int(floor(code)) - 1;
    if (slot >= int((SHADOW_FACES - 1u) / 6u)) return 1.0;
    vec3 receiver = position;
    if (FLAME_MOTION) {
        // Along the receiving surface only, so the flicker never makes the
        // surface shadow itself.
        vec3 offset = lighting.shadow_extent[slot].yzw;
        receiver += offset - normal * dot(offset, normal);
    }
    vec3 delta = receiver - light.position.xyz;
    float distance = max(length(delta), 1.0);
    vec3 a = abs(delta);
    int face;
    if (a.x >= a.y && a.x >= a.z) face = delta.x >= 0.0 ? 0 : 1;
    else if (a.y >= a.z) face = delta.y >= 0.0 ? 2 : 3;
    else face = delta.z >= 0.0 ? 4 : 5;
    int layer = slot * 6 + face;
    float scale = ADAPTIVE_SHADOWS ? lighting.shadow_extent[slot].x : 1.0;
    mat4 m = lighting.matrices[layer];
    vec4 clip = m * vec4(receiver - delta / distance * 2.0, 1.0);
    vec2 uv = (clip.xy / clip.w * vec2(0.5, -0.5) + 0.5) * scale;
    float depth = clip.z / clip.w;
    float radius = light.position.w;
    vec2 gradient = vec2(0.0);
    float plane = dot(normal, receiver - light.position.xyz);
    if (abs(plane) > 0.001) {
        float projection = SHADOW_NEAR * radius / (radius - SHADOW_NEAR);
        vec3 right = vec3(m[0][0], m[1][0], m[2][0]);
        vec3 up = vec3(m[0][1], m[1][1], m[2][1]);
        gradient = 2.0 * projection / plane * vec2(-dot(normal, right), dot(normal, up)) / scale;
    }
    float penumbra = 0.0;
    if (lighting.source.x > 0.0) {
        float search = min(0.1, lighting.source.x / max(clip.w, 1.0)) * scale;
        vec2 size = vec2(textureSize(shadow_maps, 0).xy);
        vec2 low = 0.5 / size;
        vec2 high = max(vec2(scale) - 0.5 / size, low);
        vec2 offsets[5] = vec2[5](vec2(-search, -search), vec2(search, -search), vec2(-search, search),
                                  vec2(search, search), vec2(0.0));
        float sum = 0.0;
        float blockers = 0.0;
        for (int i = 0; i < 5; ++i) {
            vec2 p = clamp(uv + offsets[i], low, high);
            float stored = point_depth(ivec2(p * size), layer, radius);
            if (stored < depth + dot(gradient, offsets[i]) - 0.00001) {
                sum += SHADOW_NEAR * radius / max(0.001, radius - stored * (radius - SHADOW_NEAR));
                blockers += 1.0;
            }
        }
        if (blockers > 0.0) {
            float blocker = max(sum / blockers, SHADOW_NEAR);
            penumbra = clamp(lighting.source.x * (clip.w - blocker) / (2.0 * blocker * clip.w), 0.0, 0.25);
        }
    }
    float visibility = shadow_visibility(uv, layer, depth, gradient, penumbra * scale, scale);
    return mix(1.0, visibility, strength);
}

vec3 illumination(vec3 position, vec3 normal, vec3 face_normal, bool reuse_sun) {
    if (!lighting_active()) return vec3(1.0);
    vec3 light = lighting.options.x * mix(vec3(1.0), vec3(0.6, 0.75, 1.0), lighting.lamps.z);
    float intensity = lighting.sun_direction.w;
    float diffuse = max(0.0, dot(normal, lighting.sun_direction.xyz));
    float visibility = 1.0;
    bool sampled = false;
    if (intensity > 0.0 && diffuse > 0.0) {
        visibility = sun_visibility(position, face_normal);
        sampled = true;
        light += lighting.sun_color.rgb * intensity * diffuse * visibility;
    }
    float exposure = 1.0;
    if (lighting.source.y != 0.0 && intensity > 0.0)
        exposure = daylight_exposure(reuse_sun && sampled ? visibility : sun_visibility(position, face_normal));
    LightList list = local_lights(position);
    for (uint i = next_light(list); i != 0u; i = next_light(list)) {
        Light l = lighting.lights[i - 1u];
        vec3 delta = position - l.position.xyz;
        float d = length(delta);
        if (d >= l.position.w || d < 1.0) continue;
        float facing = max(0.0, dot(normal, -delta / d));
        if (facing == 0.0) continue;
        float falloff = light_falloff(d, l.position.w);
        light += l.color.rgb * lighting.options.y * falloff * falloff * facing *
                 point_visibility(l, position, face_normal) * exposure;
    }
    return light;
}

// Specular glints of the sun and of the grid lights.
vec3 sun_glint(vec3 position, vec3 normal, vec3 face_normal, vec3 view, float power, float specular) {
    float intensity = lighting.sun_direction.w;
    if (intensity <= 0.0) return vec3(0.0);
    vec3 h = normalize(lighting.sun_direction.xyz + view);
    return lighting.sun_color.rgb * intensity * specular * pow(max(dot(normal, h), 0.0), power) *
           sun_visibility(position, face_normal);
}

vec3 point_glints(vec3 position, vec3 normal, vec3 face_normal, vec3 view, float power, float specular) {
    vec3 sum = vec3(0.0);
    float exposure = local_exposure(position, face_normal);
    LightList list = local_lights(position);
    for (uint i = next_light(list); i != 0u; i = next_light(list)) {
        Light l = lighting.lights[i - 1u];
        vec3 delta = position - l.position.xyz;
        float d = length(delta);
        if (d >= l.position.w || d < 1.0) continue;
        vec3 to_light = -delta / d;
        if (dot(normal, to_light) <= 0.0) continue;
        float falloff = light_falloff(d, l.position.w);
        vec3 glint = l.color.rgb * lighting.options.y * falloff * falloff *
                     pow(max(dot(normal, normalize(to_light + view)), 0.0), power) * specular;
        if (max(glint.r, max(glint.g, glint.b)) < 0.001) continue;
        sum += glint * point_visibility(l, position, face_normal) * exposure;
    }
    return sum;
}

float fresnel(vec3 normal, vec3 view) { return 0.025 + 0.975 * pow(1.0 - max(0.0, dot(normal, view)), 5.0); }

vec3 surface_reflection(vec3 position, vec3 normal, vec3 face_normal, float puddle) {
    vec3 view = normalize(camera.eye.xyz - position);
    float f = fresnel(normal, view);
    vec3 reflected = rain_color() * mix(0.02 + 0.22 * f, 0.06 + 0.7 * f, puddle) *
                     (0.3 + 0.7 * max(0.0, -face_normal.y));
    float power = mix(48.0, 180.0, puddle);
    float specular = 0.22 + 1.8 * f;
    if (lighting_active()) {
        reflected += sun_glint(position, normal, face_normal, view, power, specular);
        reflected += point_glints(position, normal, face_normal, view, power, specular);
    }
    return reflected;
}

vec3 wet_reflection(vec3 position, vec3 normal, vec3 face_normal, float puddle) {
    return surface_reflection(position, normal, face_normal, puddle) * lighting.rain.x;
}

// Noise of the weather: a hash per lattice point, smoothly interpolated.
// `precise`: no fused operations, so every device draws the same pattern.
float weather_hash(vec3 cell) {
    precise vec3 h = fract(cell * 0.1031);
    precise float spread = h.x * (h.y + 33.33) + h.y * (h.z + 33.33) + h.z * (h.x + 33.33);
    h += spread;
    precise float hash = fract((h.x + h.y) * h.z);
    return hash;
}

float weather_noise(vec3 p) {
    vec3 i = floor(p);
    vec3 f = p - i;
    vec3 u = f * f * (3.0 - 2.0 * f);
    float a = mix(weather_hash(i), weather_hash(i + vec3(1, 0, 0)), u.x);
    float b = mix(weather_hash(i + vec3(0, 1, 0)), weather_hash(i + vec3(1, 1, 0)), u.x);
    float c = mix(weather_hash(i + vec3(0, 0, 1)), weather_hash(i + vec3(1, 0, 1)), u.x);
    float d = mix(weather_hash(i + vec3(0, 1, 1)), weather_hash(i + vec3(1, 1, 1)), u.x);
    return mix(mix(a, b, u.y), mix(c, d, u.y), u.z);
}

vec3 precipitation_direction(bool precomputed) {
    return precomputed ? lighting.precipitation.xyz : normalize(lighting.weather_inverse[0][2].xyz);
}

vec2 shelter_span(int layer, bool precomputed) {
    if (precomputed) return lighting.weather_span[layer].xy;
    return 2.0 * vec2(length(lighting.weather_inverse[layer][0].xyz), length(lighting.weather_inverse[layer][1].xyz));
}

float shelter_hardware(vec2 uv, int layer, float depth) {
    return textureGrad(weather_map, vec4(uv, float(layer), depth), vec2(0.0), vec2(0.0));
}

// A sloped receiver compares each texel of the bilinear footprint with its
// own reference, so slopes do not shelter themselves.
float weather_compare(vec2 uv, int layer, float depth, vec2 gradient) {
    if (all(lessThan(abs(gradient), vec2(0.000001)))) return shelter_hardware(uv, layer, depth);
    vec2 size = vec2(textureSize(weather_map, 0).xy);
    vec2 p = uv * size - 0.5;
    vec2 base = floor(p);
    vec2 f = p - base;
    float sum = 0.0;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            ivec2 t = clamp(ivec2(base) + ivec2(i, j), ivec2(0), ivec2(size) - 1);
            vec2 centre = (vec2(t) + 0.5) / size;
            float reference = depth + dot(gradient, centre - uv);
            float exposed = reference <= shelter_depth(t, layer) ? 1.0 : 0.0;
            sum += exposed * (i == 0 ? 1.0 - f.x : f.x) * (j == 0 ? 1.0 - f.y : f.y);
        }
    }
    return sum;
}

// The pyramid level whose tiles cover an extent: 32 − leading zeros.
int bound_level(int extent) { return extent <= 0 ? 0 : findMSB(uint(extent)) + 1; }

float weather_bound_exposure(vec3 normal, vec3 position, int layer, vec2 uv, float radius, vec2 span) {
    if (normal.y > -0.9999 || abs(normal.x) > 0.0001 || abs(normal.z) > 0.0001) return -1.0;
    vec2 size = vec2(textureSize(weather_map, 0).xy);
    vec2 reach = 1.31 * radius / span;
    ivec2 tiles = max(ivec2(textureSize(weather_bounds, 0).xy), ivec2(1));
    ivec2 first = clamp(ivec2(floor((uv - reach) * size)) / 4, ivec2(0), tiles - 1);
    ivec2 last = clamp(ivec2(floor((uv + reach) * size)) / 4, ivec2(0), tiles - 1);
    int level = min(bound_level(max(last.x - first.x, last.y - first.y)), textureQueryLevels(weather_bounds) - 1);
    vec2 low = vec2(1e30);
    vec2 high = vec2(-1e30);
    ivec2 corners[4] = ivec2[4](first, ivec2(last.x, first.y), ivec2(first.x, last.y), last);
    for (int i = 0; i < 4; ++i) {
        vec2 bound = texelFetch(weather_bounds, ivec3(corners[i] >> level, layer), level).rg;
        low = min(low, bound);
        high = max(high, bound);
    }
    float margin = 2.0 + 0.002 * radius + (span.x + span.y) / size.x * 0.001;
    if (position.y + margin < low.x) return 1.0;
    if (position.y - margin > high.y) return 0.0;
    return -1.0;
}

float weather_exposure(vec3 normal, vec3 position, bool precomputed, bool bounds) {
    vec3 direction = precipitation_direction(precomputed);
    bool wet = lighting.weather.x + lighting.weather.w > 0.0;
    bool filtered_shelter = wet || (lighting.weather.y > 0.0 && lighting.rain.w > 0.0);
    float exposure = 0.0;
    float remaining = 1.0;
    for (int layer = 0; layer < 2; ++layer) {
        if (remaining < 0.001) break;
        vec4 clip = lighting.weather_matrix[layer] * vec4(position - 35.0 * direction, 1.0);
        vec3 ndc = clip.xyz / clip.w;
        vec2 uv = ndc.xy * vec2(0.5, -0.5) + 0.5;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) continue;
        float weight = layer == 0 ? 1.0 - smoothstep(0.75, 0.95, max(abs(ndc.x), abs(ndc.y))) : remaining;
        weight = min(weight, remaining);
        vec2 gradient = plane_gradient(lighting.weather_inverse[layer], normal, position - 35.0 * direction);
        vec2 span = shelter_span(layer, precomputed);
        float exposed;
        if (filtered_shelter) {
            vec2 size = vec2(textureSize(weather_map, 0).xy);
            ivec2 t = clamp(ivec2(uv * size), ivec2(0), ivec2(size) - 1);
            vec4 blocker = lighting.weather_inverse[layer] * vec4(ndc.xy, shelter_depth(t, layer), 1.0);
            float gap = max(0.0, dot(position - blocker.xyz / blocker.w, direction));
            float radius = ((wet ? 240.0 : 65.0) + min(0.08 * gap, 250.0)) * (wet ? 1.0 : lighting.rain.w);
            exposed = -1.0;
            if (bounds && !RAIN_ENABLED && !wet)
                exposed = weather_bound_exposure(normal, position, layer, uv, radius, span);
            if (exposed < 0.0) {
                vec2 step = radius / span;
                if (wet) {
                    exposed = 0.25 * (weather_compare(uv + vec2(-0.85, -0.4) * step, layer, ndc.z, gradient) +
                                      weather_compare(uv + vec2(-0.25, 0.9) * step, layer, ndc.z, gradient) +
                                      weather_compare(uv + vec2(0.3, -0.8) * step, layer, ndc.z, gradient) +
                                      weather_compare(uv + vec2(0.9, 0.3) * step, layer, ndc.z, gradient));
                } else {
                    vec2 axis_u = vec2(0.92388, 0.382683);
                    vec2 axis_v = vec2(-0.382683, 0.92388);
                    float sum = 0.0;
                    for (int j = -1; j <= 1; ++j) {
                        for (int i = -1; i <= 1; ++i) {
                            float w = (i == 0 && j == 0) ? 4.0 : (i == 0 || j == 0) ? 2.0 : 1.0;
                            vec2 offset = (float(i) * axis_u + float(j) * axis_v) * step;
                            sum += w * weather_compare(uv + offset, layer, ndc.z, gradient);
                        }
                    }
                    exposed = sum / 16.0;
                }
            }
        } else {
            exposed = weather_compare(uv, layer, ndc.z, gradient);
        }
        exposure += exposed * weight;
        remaining -= weight;
    }
    // Whatever no shelter layer covers is open sky.
    return exposure + remaining;
}

float precipitation_incidence(vec3 normal, vec3 direction) {
    // Vertical flux: level ground gathers the same whatever the wind.
    return clamp(-dot(normal, direction) / max(direction.y, 0.001), 0.0, 1.0);
}

float snow_variation(vec3 p) {
    vec3 q = vec3(0.8 * p.x + 0.6 * p.z, p.y, 0.8 * p.z - 0.6 * p.x) / 450.0;
    return 0.7 * weather_noise(q) + 0.3 * weather_noise(2.1 * q + vec3(17.0, 4.0, 29.0));
}

float snow_coverage(vec3 normal, float shelter, float incidence, float variation) {
    float retention = max(smoothstep(0.2, 0.85, -normal.y),
                          0.08 * smoothstep(0.3, 0.75, variation) * (1.0 - smoothstep(0.0, 0.1, normal.y)));
    return retention * shelter *
           smoothstep(0.04 + 0.2 * variation, 0.5 + 0.2 * variation, lighting.weather.y * incidence);
}

float weather_snow(vec3 normal, vec3 position, bool precomputed, bool bounds) {
    if (lighting.weather.y <= 0.0) return 0.0;
    float incidence = precipitation_incidence(normal, precipitation_direction(precomputed));
    if (incidence == 0.0) return 0.0;
    float shelter = weather_exposure(normal, position, precomputed, bounds);
    return snow_coverage(normal, shelter, incidence, snow_variation(position));
}

// The ripple of one raindrop ring at distance `ring` from its crest.
float ripple_wave(float ring) { return sin(60.0 * ring) * exp(-110.0 * ring * ring); }

vec3 rain_ripples(vec3 position, float footprint, bool rain) {
    float fade = 1.0 - smoothstep(12.0, 80.0, footprint);
    if (!rain || lighting.rain.z == 0.0 || fade == 0.0) return vec3(0.0);
    vec2 p = position.xz / 380.0;
    vec2 cell = floor(p);
    vec2 g = vec2(0.0);
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            vec2 c = cell + vec2(i, j);
            precise vec3 h = fract(vec3(c.x, c.y, c.x) * 0.1031);
            precise float spread = h.x * (h.y + 33.33) + h.y * (h.z + 33.33) + h.z * (h.x + 33.33);
            h += spread;
            precise vec2 seed = fract(vec2(h.x + h.y, h.x + h.z) * vec2(h.z, h.y));
            float age = fract(0.85 * lighting.weather.z + seed.x);
            vec2 d = p - (c + seed);
            float l = length(d);
            if (l <= 0.0) continue;
            g += d / l * ripple_wave(l - 0.62 * age) * (1.0 - age) * smoothstep(0.0, 0.12, age);
        }
    }
    return vec3(g.x, 0.0, g.y) * fade * lighting.rain.z * 0.075;
}

struct WetSurface {
    float wet;
    float puddle;
    vec3 normal;
};

WetSurface prepare_wet_surface(vec3 position, vec3 normal, vec3 face_normal, float footprint, float shelter,
                               float incidence, bool rain) {
    WetSurface w;
    float slope = clamp(-face_normal.y, 0.0, 1.0);
    float variation = weather_noise(position / 450.0);
    w.puddle = 0.0;
    if (slope > 0.96 && lighting.weather.w > 0.0) {
        float basin = 0.8 * weather_noise(position / 1400.0) + 0.2 * variation;
        float level = 0.6 * lighting.weather.w;
        w.puddle = (1.0 - smoothstep(level - 0.07, level + 0.07, basin)) * smoothstep(0.0, 0.12, lighting.weather.w) *
                   smoothstep(0.96, 0.998, slope) * shelter * incidence;
    }
    w.wet = max(lighting.weather.x * shelter * incidence * (0.75 + 0.25 * variation), w.puddle);
    w.normal = normal;
    if (w.wet > 0.0 && lighting.rain.x > 0.0)
        w.normal = normalize(mix(normal, face_normal, 0.9 * w.puddle) + rain_ripples(position, footprint, rain) * w.puddle);
    return w;
}

vec3 weather_surface(vec3 color, vec3 light, SurfaceMaterial s, Fragment f, bool unlit, bool precomputed, bool rain,
                     bool bounds) {
    if (lighting.weather.x <= 0.0 && lighting.weather.y <= 0.0 && lighting.weather.w <= 0.0) return color;
    float incidence = precipitation_incidence(s.surface_normal, precipitation_direction(precomputed));
    if (incidence == 0.0) return color;
    float shelter = weather_exposure(s.surface_normal, f.world, precomputed, bounds);
    if (shelter == 0.0) return color;
    WetSurface w = prepare_wet_surface(f.world, s.normal, s.surface_normal, s.footprint, shelter, incidence, rain);
    if (w.wet > 0.0) {
        color *= 1.0 - 0.32 * w.wet - 0.08 * w.puddle;
        if (lighting.rain.x > 0.0) {
            vec3 reflected = wet_reflection(f.world, w.normal, s.surface_normal, w.puddle) * w.wet;
            if (!s.linear_lighting) reflected = encode_gamma(reflected) * 0.5;
            color += reflected;
        }
    }
    if (lighting.weather.y > 0.0) {
        float coverage = snow_coverage(s.surface_normal, shelter, incidence, snow_variation(f.world));
        float grain = mix(weather_noise(f.world / 18.0), 0.5, smoothstep(8.0, 30.0, s.footprint));
        vec3 white = vec3(0.68, 0.74, 0.8) * (0.9 + 0.1 * grain);
        if (s.linear_lighting) white = decode_gamma(white);
        vec3 snow_light = unlit ? illumination(f.world, s.normal, s.surface_normal, false) +
                                      storm_light(s.surface_normal, shelter)
                                : light;
        color = mix(color, white * snow_light, coverage);
    }
    return color;
}

// The shelter of a point of the view segment, two comparisons per layer.
float segment_shelter(vec3 position, vec2 spread, bool precomputed) {
    float exposure = 0.0;
    float remaining = 1.0;
    for (int layer = 0; layer < 2; ++layer) {
        if (remaining < 0.001) break;
        vec4 clip = lighting.weather_matrix[layer] * vec4(position, 1.0);
        vec3 ndc = clip.xyz / clip.w;
        vec2 uv = ndc.xy * vec2(0.5, -0.5) + 0.5;
        if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) continue;
        float weight = layer == 0 ? 1.0 - smoothstep(0.75, 0.95, max(abs(ndc.x), abs(ndc.y))) : remaining;
        weight = min(weight, remaining);
        vec2 offset = spread / shelter_span(layer, precomputed);
        float exposed = 0.5 * (shelter_hardware(uv - offset, layer, ndc.z) + shelter_hardware(uv + offset, layer, ndc.z));
        exposure += exposed * weight;
        remaining -= weight;
    }
    return exposure + remaining;
}

vec3 rain_atmosphere(vec3 color, Fragment f, bool linear_lighting, bool rain) {
    if (!rain || !WEATHER_ENABLED || lighting.rain.y <= 0.0) return color;
    float haze;
    vec4 clip = camera.matrix * vec4(f.world, 1.0);
    if (CACHED_RAIN && camera.motion.z != 0.0 && clip.w > 0.0 && clip.w < RAIN_VOLUME_FAR) {
        vec2 screen = clip.xy / clip.w * vec2(0.5, -0.5) + 0.5;
        float layers = float(max(textureSize(rain_haze, 0).z, 1));
        float z = log2(1.0 + clip.w / 1000.0) / log2(1.0 + RAIN_VOLUME_FAR / 1000.0);
        haze = textureLod(rain_haze, vec3(screen, (z * (layers - 1.0) + 0.5) / layers), 0.0).r;
    } else {
        vec3 segment = f.world - camera.eye.xyz;
        float distance = length(segment);
        float radius = 80.0 + min(distance / 30.0, 420.0);
        float shelter = 0.0;
        for (int i = 0; i < 6; ++i) {
            float t = (float(i) + 0.5) / 6.0;
            vec2 spread = vec2(radius, (i % 2) == 0 ? radius : -radius);
            shelter += segment_shelter(camera.eye.xyz + segment * t, spread, false);
        }
        shelter /= 6.0;
        haze = min(0.94, 1.0 - exp(-distance * lighting.rain.y * shelter / 18000.0));
    }
    vec3 rain_tint = rain_color();
    if (!linear_lighting) rain_tint = encode_gamma(rain_tint);
    return mix(color, rain_tint, haze);
}
#endif
