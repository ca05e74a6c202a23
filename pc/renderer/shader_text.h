// The GLSL texts of the renderer's programs, each a file of
// pc/renderer/shaders/ that the build embeds as it is; the C++ that
// assembles a program keeps only the order of its pieces.
#pragma once

#include <string_view>

namespace morvek_pc::renderer::shader_text {

std::string_view scene_vertex_constants();
std::string_view scene_vertex_inputs();
std::string_view scene_foliage_wind();
std::string_view scene_records();
std::string_view scene_vertex_stage();
std::string_view scene_vertex_stage_rest();
std::string_view scene_lighting();
std::string_view scene_surface();
std::string_view scene_materials();
std::string_view scene_tail();
std::string_view scene_coarse();
std::string_view scene_blood_composite();
std::string_view scene_wet_lighting();
std::string_view scene_blood_cache();
std::string_view post_full_screen();
std::string_view post_resolve();
std::string_view post_bloom();
std::string_view post_finishing();
std::string_view heat();
std::string_view shadow_caster_face();
std::string_view shadow_caster_face_vertex();
std::string_view shadow_bounds_common();
std::string_view shadow_bounds_level0();
std::string_view shadow_bounds_higher();
std::string_view rain_haze();
std::string_view weather_bounds();

}  // namespace morvek_pc::renderer::shader_text
