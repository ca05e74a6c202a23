// The GLSL text of the scene program and of the pieces appended to it:
// retail texels and materials, surface detail, water, weapons, blood, sky
// and fog, the lighting with its shadows, and the weather. Fragment-stage
// code sits under MORVEK_FRAGMENT; functions defined in a later piece are
// declared ahead of their first use.
//
// Binding numbers come from the GPU layer's binding table: the texts write
// them as @block(g, b) (a uniform block), @storage(g, b) (a storage block),
// @unit(g, b) (a sampled texture) and @loaded(g, b) (the second unit of a
// depth texture read texel by texel), which `bind` replaces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvek_pc::renderer::scene_program {

// Replaces the binding tokens by the table's numbers.
std::string bind(std::string_view text);

// The records, bindings and entry points up to `scenery_weather`.
std::string head();
// The material sampling functions, after the table's declarations.
std::string material_functions();
// The same text reading the material images as bind group `group`.
std::string material_functions(uint32_t group);
// Surface detail, water, weapon finish and foliage wind.
std::string tail();

// The pieces the shadow casters share with the scene program, so that both
// read one vertex layout and a shadow sways with its leaves: the vertex and
// material flag constants with LUMINANCE, the vertex stage's attribute
// inputs (locations 0 to 8), and `foliage_displace(position, flags, time,
// strength)`, which reads FOLIAGE and FLUTTER from the constants.
std::string_view vertex_constants();
std::string_view vertex_inputs();
std::string_view foliage_wind();
// `point_depth` and `shelter_depth`: direct texel loads of the depth
// arrays, or on the OpenGL class reads of their float copies.
std::string point_depths(bool gl);
// `coarse_shadows` (group 1, binding 9), `coarse_visibility` and
// `coarse_box_visibility` (a box of corner offsets around the receiver).
std::string coarse_shadows();

// Appended pieces: the blood composition of the scene module, the deferred
// wet lighting (opening with SCREEN_SHADOWS and SCREEN_SHADOW_STEP) and the
// retained blood cache.
std::string blood_composite();
std::string wet_lighting(bool screen_shadows);
std::string blood_cache();

}  // namespace morvek_pc::renderer::scene_program
