/*
 * Joins the shadow casters' shader from its own two pieces and the text it shares with the scene
 * program.
 */
#include "pc/renderer/shadow_caster.h"

#include <string>

#include "pc/renderer/materials/data.h"
#include "pc/renderer/scene_program.h"
#include "pc/renderer/shader_text.h"

namespace morvek_pc::renderer::shadows {

namespace {

// After the scene program's vertex and material constants.
const std::string_view kFace = shader_text::shadow_caster_face();

// After the scene program's vertex inputs.
const std::string_view kFaceVertex = shader_text::shadow_caster_face_vertex();


}  // namespace

// The raw shared views are bound here together with the caster's pieces. The material functions
// are moved to group 1, where `Shadows::draw_face` sets the materials; group 0 holds the face
// block.
std::vector<gpu::ShaderSource> caster_program(bool storage) {
    return {
        {"cutout shadows", scene_program::bind(std::string(scene_program::vertex_constants()) + std::string(kFace) +
                                               std::string(scene_program::vertex_inputs()) + std::string(kFaceVertex))},
        {"material table", materials::data::shader(storage, 1) + scene_program::material_functions(1)},
        {"foliage displacement", std::string(scene_program::foliage_wind())},
    };
}

}  // namespace morvek_pc::renderer::shadows
