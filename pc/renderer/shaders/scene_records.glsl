layout(std140, binding = @block(0, 0)) uniform CameraBlock {
    mat4 matrix;
    vec4 viewport;
    vec4 fog;
    vec4 options;
    vec4 fog_color;
    vec4 detail;
    vec4 eye;
    vec4 water;
    vec4 motion;
    mat4 rays;
} camera;
layout(binding = @unit(0, 1)) uniform usampler2D vram;

struct Light {
    vec4 position;
    vec4 color;
};

layout(std140, binding = @block(1, 0)) uniform LightingBlock {
    Light lights[MAX_SCENE_LIGHTS];
    mat4 matrices[SHADOW_FACES];
    vec4 options;
    vec4 lamps;
    mat4 sun_inverse;
    vec4 sun_direction;
    vec4 sun_color;
    mat4 weather_matrix[2];
    mat4 weather_inverse[2];
    vec4 weather;
    vec4 rain;
    vec4 source;
    vec4 grid;
    vec4 grid_size;
    vec4 shadow_filter[SHADOW_FILTER_SAMPLES];
    vec4 precipitation;
    vec4 weather_span[2];
    vec4 shadow_extent[(SHADOW_FACES - 1u) / 6u];
} lighting;
layout(binding = @unit(1, 1)) uniform sampler2DArrayShadow shadow_maps;
layout(binding = @unit(1, 3)) uniform sampler2DShadow sun_map;
layout(binding = @unit(1, 4)) uniform sampler2DArrayShadow weather_map;
layout(binding = @unit(1, 7)) uniform usampler2D light_cells;
layout(binding = @unit(1, 8)) uniform sampler2DArray weather_bounds;
layout(binding = @unit(1, 10)) uniform sampler3D rain_haze;

struct Vertex {
    vec3 position;
    vec3 color;
    vec2 uv;
    uint page;
    uint palette;
    uint flags;
    uint material;
    vec3 normal;
    float opacity;
};

struct Fragment {
    vec4 position;
    vec3 color;
    vec2 uv;
    uint page;
    uint palette;
    uint flags;
    float depth;
    vec3 world;
    uint material;
    vec3 normal;
    float opacity;
    uint identity;
    uint source;
};

#if defined(MORVEK_VERTEX)
#define FRAGMENT_VARYING out
#else
#define FRAGMENT_VARYING in
#endif

