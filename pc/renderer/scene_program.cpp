/*
 * Builds the GLSL strings of the scene program from embedded text pieces and turns binding tokens
 * such as "@unit(1, 5)" into plain numbers. Each builder joins its raw pieces first and runs
 * `bind` before returning, so a caller gets text with the numbers filled in. The three
 * `string_view` accessors skip that step and hand out the raw pieces, leaving it to the caller
 * that joins them into another program. The pieces are namespace-level views filled during static
 * initialisation, and nothing here changes them later.
 */
#include "pc/renderer/scene_program.h"

#include <cctype>
#include <cstdlib>

#include "pc/gpu/bindings.h"
#include "pc/renderer/shader_text.h"

namespace morvek_pc::renderer::scene_program {

namespace bindings = gpu::bindings;

// Makes one pass from left to right and copies everything that is not a token. "@unit(1, 5)" gives
// the name "@unit(" and the arguments "1, 5", and the number from `texture_unit(1, 5)` takes the
// place of the whole token. A token must be closed by the next ')', and inserted numbers are not
// scanned again.
std::string bind(std::string_view text) {
    struct Token {
        std::string_view name;
        uint32_t (*point)(uint32_t, uint32_t);
    };
    static constexpr Token kTokens[] = {
        {"@block(", bindings::uniform_block},
        {"@storage(", bindings::storage_block},
        {"@unit(", bindings::texture_unit},
        {"@loaded(", bindings::loaded_texture_unit},
    };
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '@') {
            for (const auto& token : kTokens) {
                if (text.substr(i).starts_with(token.name)) {
                    const size_t close = text.find(')', i);
                    // `strtoul` needs terminated text, which a `string_view` does not promise,
                    // hence the copy.
                    const std::string arguments(text.substr(i + token.name.size(), close - i - token.name.size()));
                    char* rest = nullptr;
                    const auto group = uint32_t(std::strtoul(arguments.c_str(), &rest, 10));
                    while (*rest == ',' || std::isspace(static_cast<unsigned char>(*rest))) ++rest;
                    const auto binding = uint32_t(std::strtoul(rest, nullptr, 10));
                    out += std::to_string(token.point(group, binding));
                    i = close + 1;
                    replaced = true;
                    break;
                }
            }
        }
        // An '@' that starts none of the four tokens is copied like any other character.
        if (!replaced) out += text[i++];
    }
    return out;
}

namespace {

// The vertex and material flags, the vertex attributes and the foliage wind:
// the shadow casters read the same text, so a shadow follows its leaves.
const std::string_view kVertexConstants = shader_text::scene_vertex_constants();

const std::string_view kVertexInputs = shader_text::scene_vertex_inputs();

// Leaves and plants sway with a slow gust, branches (FLUTTER) with a
// faster bend and a flutter; `weight` (the flags' top byte) is how far a
// vertex is from its stem, `strength` the wind's, 0 for still air.
const std::string_view kFoliageWind = shader_text::scene_foliage_wind();

// The pieces of the program, in their order in the module.
const std::string_view kRecords = shader_text::scene_records();

const std::string_view kVertexStage = shader_text::scene_vertex_stage();

const std::string_view kVertexStageRest = shader_text::scene_vertex_stage_rest();

const std::string_view kLighting = shader_text::scene_lighting();

const std::string_view kSurface = shader_text::scene_surface();

const std::string_view kMaterials = shader_text::scene_materials();

const std::string_view kTail = shader_text::scene_tail();

const std::string_view kCoarse = shader_text::scene_coarse();

const std::string_view kBloodComposite = shader_text::scene_blood_composite();

const std::string_view kWetLighting = shader_text::scene_wet_lighting();

const std::string_view kBloodCache = shader_text::scene_blood_cache();

}  // namespace

// GLSL wants declarations ahead of their use, so the order matters. The attribute inputs sit
// between the two halves of the vertex stage because they are a separate piece, which the shadow
// casters read too.
std::string head() {
    std::string text(kVertexConstants);
    text += kRecords;
    text += kVertexStage;
    text += kVertexInputs;
    text += kVertexStageRest;
    text += kLighting;
    text += kSurface;
    return scene_program::bind(text);
}

std::string material_functions() { return bind(kMaterials); }

// The group has to be rewritten before `bind`, since afterwards just a number remains. With
// `group` 1, "@unit(2," becomes "@unit(1,". The match is literal, so other tokens and other
// spacings keep their group.
std::string material_functions(uint32_t group) {
    std::string text(kMaterials);
    const std::string from = "@unit(2,";
    const std::string to = "@unit(" + std::to_string(group) + ",";
    // The search resumes behind the inserted text; with `group` 2 it would otherwise find its own
    // replacement forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return scene_program::bind(text);
}

std::string tail() { return scene_program::bind(std::string(kFoliageWind) + std::string(kTail)); }

// These views still hold any tokens the pieces contain.
std::string_view vertex_constants() { return kVertexConstants; }
std::string_view vertex_inputs() { return kVertexInputs; }
std::string_view foliage_wind() { return kFoliageWind; }

// Both variants define the same two functions with the same signatures, so the text that calls
// them need not know which one it got. The OpenGL one reads the float copies at bindings 5 and 6,
// the other the depth arrays at 1 and 4 through their second units. Neither body uses `radius`.
std::string point_depths(bool gl) {
    if (gl)
        return bind(R"(layout(binding = @unit(1, 5)) uniform sampler2DArray point_depths;
layout(binding = @unit(1, 6)) uniform sampler2DArray shelter_depths;
float point_depth(ivec2 texel, int layer, float radius) { return texelFetch(point_depths, ivec3(texel, layer), 0).r; }
float shelter_depth(ivec2 texel, int layer) { return texelFetch(shelter_depths, ivec3(texel, layer), 0).r; }
)");
    return bind(R"(layout(binding = @loaded(1, 1)) uniform sampler2DArray shadow_map_texels;
layout(binding = @loaded(1, 4)) uniform sampler2DArray weather_map_texels;
float point_depth(ivec2 texel, int layer, float radius) { return texelFetch(shadow_map_texels, ivec3(texel, layer), 0).r; }
float shelter_depth(ivec2 texel, int layer) { return texelFetch(weather_map_texels, ivec3(texel, layer), 0).r; }
)");
}

std::string coarse_shadows() { return bind(kCoarse); }

std::string blood_composite() { return bind(kBloodComposite); }

// The constants go in front because the text behind them is compiled against them. They hold no
// tokens, so just the piece itself passes through `bind`.
std::string wet_lighting(bool screen_shadows) {
    std::string text = std::string("const bool SCREEN_SHADOWS = ") + (screen_shadows ? "true" : "false") +
                       "; const int SCREEN_SHADOW_STEP = 4;\n";
    return text + scene_program::bind(kWetLighting);
}

std::string blood_cache() { return bind(kBloodCache); }

}  // namespace morvek_pc::renderer::scene_program
