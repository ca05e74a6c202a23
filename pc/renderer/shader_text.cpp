/*
 * Embeds the renderer's GLSL files in the binary and hands each out as a `string_view`. Every
 * embed line yields a pair of symbols ending in `_begin` and `_end`, and the accessor of the same
 * name turns that pair into a view through `text`. Nothing is parsed, joined or bound here, so
 * binding tokens are still in the text when a caller receives it.
 */
#include "pc/renderer/shader_text.h"

#include "assets/embed.h"

// MORVEK_RENDERER_SHADERS names the folder (a compile definition).
MORVEK_EMBED(morvek_shader_scene_vertex_constants, MORVEK_RENDERER_SHADERS "/scene_vertex_constants.glsl");
// The first argument is the stem of the symbols used further down, the second a path joined from
// adjacent string literals. A new shader therefore needs an embed line, an accessor built on the
// same stem and a declaration in the header; a stem that differs between the first two does not
// compile.
MORVEK_EMBED(morvek_shader_scene_vertex_inputs, MORVEK_RENDERER_SHADERS "/scene_vertex_inputs.glsl");
MORVEK_EMBED(morvek_shader_scene_foliage_wind, MORVEK_RENDERER_SHADERS "/scene_foliage_wind.glsl");
MORVEK_EMBED(morvek_shader_scene_records, MORVEK_RENDERER_SHADERS "/scene_records.glsl");
// The vertex stage is cut in two so that the attribute inputs, embedded just above, can be placed
// between the halves while staying available to the shadow casters.
MORVEK_EMBED(morvek_shader_scene_vertex_stage, MORVEK_RENDERER_SHADERS "/scene_vertex_stage.glsl");
MORVEK_EMBED(morvek_shader_scene_vertex_stage_rest, MORVEK_RENDERER_SHADERS "/scene_vertex_stage_rest.glsl");
MORVEK_EMBED(morvek_shader_scene_lighting, MORVEK_RENDERER_SHADERS "/scene_lighting.glsl");
MORVEK_EMBED(morvek_shader_scene_surface, MORVEK_RENDERER_SHADERS "/scene_surface.glsl");
// This piece writes its images with the group number inside the token, which lets
// `scene_program::material_functions` move them to another group by editing the text.
MORVEK_EMBED(morvek_shader_scene_materials, MORVEK_RENDERER_SHADERS "/scene_materials.glsl");
MORVEK_EMBED(morvek_shader_scene_tail, MORVEK_RENDERER_SHADERS "/scene_tail.glsl");
MORVEK_EMBED(morvek_shader_scene_coarse, MORVEK_RENDERER_SHADERS "/scene_coarse.glsl");
MORVEK_EMBED(morvek_shader_scene_blood_composite, MORVEK_RENDERER_SHADERS "/scene_blood_composite.glsl");
// The text relies on a line of constants that `scene_program::wet_lighting` puts in front of it,
// so it is not complete on its own.
MORVEK_EMBED(morvek_shader_scene_wet_lighting, MORVEK_RENDERER_SHADERS "/scene_wet_lighting.glsl");
MORVEK_EMBED(morvek_shader_scene_blood_cache, MORVEK_RENDERER_SHADERS "/scene_blood_cache.glsl");
MORVEK_EMBED(morvek_shader_post_full_screen, MORVEK_RENDERER_SHADERS "/post_full_screen.glsl");
MORVEK_EMBED(morvek_shader_post_resolve, MORVEK_RENDERER_SHADERS "/post_resolve.glsl");
MORVEK_EMBED(morvek_shader_post_bloom, MORVEK_RENDERER_SHADERS "/post_bloom.glsl");
MORVEK_EMBED(morvek_shader_post_finishing, MORVEK_RENDERER_SHADERS "/post_finishing.glsl");
MORVEK_EMBED(morvek_shader_heat, MORVEK_RENDERER_SHADERS "/heat.glsl");
// The two caster pieces are kept apart because the shared vertex inputs have to stand between them
// in the joined program.
MORVEK_EMBED(morvek_shader_shadow_caster_face, MORVEK_RENDERER_SHADERS "/shadow_caster_face.glsl");
MORVEK_EMBED(morvek_shader_shadow_caster_face_vertex, MORVEK_RENDERER_SHADERS "/shadow_caster_face_vertex.glsl");
MORVEK_EMBED(morvek_shader_shadow_bounds_common, MORVEK_RENDERER_SHADERS "/shadow_bounds_common.glsl");
MORVEK_EMBED(morvek_shader_shadow_bounds_level0, MORVEK_RENDERER_SHADERS "/shadow_bounds_level0.glsl");
MORVEK_EMBED(morvek_shader_shadow_bounds_higher, MORVEK_RENDERER_SHADERS "/shadow_bounds_higher.glsl");
MORVEK_EMBED(morvek_shader_rain_haze, MORVEK_RENDERER_SHADERS "/rain_haze.glsl");
MORVEK_EMBED(morvek_shader_weather_bounds, MORVEK_RENDERER_SHADERS "/weather_bounds.glsl");

namespace morvek_pc::renderer::shader_text {

namespace {

// The range is half open, so the length is `end - begin` and an empty file gives an empty view.
// The bytes are neither copied nor terminated: use the view's size, and don't pass `data()` to
// something that expects a C string. The cast is allowed because `char` may alias any object.
std::string_view text(const uint8_t* begin, const uint8_t* end) {
    return {reinterpret_cast<const char*>(begin), size_t(end - begin)};
}

}  // namespace

// The views from here on point into data that is part of the program, so they stay valid for its
// whole run and can be kept in constants, as `scene_program` and the shadow casters do.
std::string_view scene_vertex_constants() { return text(morvek_shader_scene_vertex_constants_begin, morvek_shader_scene_vertex_constants_end); }
std::string_view scene_vertex_inputs() { return text(morvek_shader_scene_vertex_inputs_begin, morvek_shader_scene_vertex_inputs_end); }
// The scene's tail and the caster program both take this one text, so a change to the sway reaches
// the leaves and their shadows together.
std::string_view scene_foliage_wind() { return text(morvek_shader_scene_foliage_wind_begin, morvek_shader_scene_foliage_wind_end); }
std::string_view scene_records() { return text(morvek_shader_scene_records_begin, morvek_shader_scene_records_end); }
std::string_view scene_vertex_stage() { return text(morvek_shader_scene_vertex_stage_begin, morvek_shader_scene_vertex_stage_end); }
std::string_view scene_vertex_stage_rest() { return text(morvek_shader_scene_vertex_stage_rest_begin, morvek_shader_scene_vertex_stage_rest_end); }
std::string_view scene_lighting() { return text(morvek_shader_scene_lighting_begin, morvek_shader_scene_lighting_end); }
std::string_view scene_surface() { return text(morvek_shader_scene_surface_begin, morvek_shader_scene_surface_end); }
std::string_view scene_materials() { return text(morvek_shader_scene_materials_begin, morvek_shader_scene_materials_end); }
std::string_view scene_tail() { return text(morvek_shader_scene_tail_begin, morvek_shader_scene_tail_end); }
// This piece is bound and returned on its own by `scene_program::coarse_shadows`; it is not part
// of `head` or `tail`.
std::string_view scene_coarse() { return text(morvek_shader_scene_coarse_begin, morvek_shader_scene_coarse_end); }
std::string_view scene_blood_composite() { return text(morvek_shader_scene_blood_composite_begin, morvek_shader_scene_blood_composite_end); }
std::string_view scene_wet_lighting() { return text(morvek_shader_scene_wet_lighting_begin, morvek_shader_scene_wet_lighting_end); }
std::string_view scene_blood_cache() { return text(morvek_shader_scene_blood_cache_begin, morvek_shader_scene_blood_cache_end); }
std::string_view post_full_screen() { return text(morvek_shader_post_full_screen_begin, morvek_shader_post_full_screen_end); }
std::string_view post_resolve() { return text(morvek_shader_post_resolve_begin, morvek_shader_post_resolve_end); }
std::string_view post_bloom() { return text(morvek_shader_post_bloom_begin, morvek_shader_post_bloom_end); }
std::string_view post_finishing() { return text(morvek_shader_post_finishing_begin, morvek_shader_post_finishing_end); }
std::string_view heat() { return text(morvek_shader_heat_begin, morvek_shader_heat_end); }
// The caster program puts the scene's flag constants ahead of this text and the scene's vertex
// inputs behind it.
std::string_view shadow_caster_face() { return text(morvek_shader_shadow_caster_face_begin, morvek_shader_shadow_caster_face_end); }
std::string_view shadow_caster_face_vertex() { return text(morvek_shader_shadow_caster_face_vertex_begin, morvek_shader_shadow_caster_face_vertex_end); }
std::string_view shadow_bounds_common() { return text(morvek_shader_shadow_bounds_common_begin, morvek_shader_shadow_bounds_common_end); }
std::string_view shadow_bounds_level0() { return text(morvek_shader_shadow_bounds_level0_begin, morvek_shader_shadow_bounds_level0_end); }
std::string_view shadow_bounds_higher() { return text(morvek_shader_shadow_bounds_higher_begin, morvek_shader_shadow_bounds_higher_end); }
std::string_view rain_haze() { return text(morvek_shader_rain_haze_begin, morvek_shader_rain_haze_end); }
std::string_view weather_bounds() { return text(morvek_shader_weather_bounds_begin, morvek_shader_weather_bounds_end); }

}  // namespace morvek_pc::renderer::shader_text
