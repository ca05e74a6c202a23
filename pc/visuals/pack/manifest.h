// The pack's document, pack.json: its version and the sections that name
// the pack's files and rules.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/visuals/appearance/body.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/relief.h"
#include "pc/visuals/texture_recipe.h"

namespace morvek_pc::visuals::pack {

struct Manifest {
    uint32_t version = 0;
    std::map<std::string, std::string> textures;  // texture identity → PNG file
    std::map<std::string, texture_recipe::Recipe> recipes;
    std::map<std::string, relief::Rule> surfaces;  // texture identity → relief rule
    water::Rules water;
    vegetation::Rules vegetation;
    motion::Rules motion;
    std::map<std::string, std::string> models;  // model identity → OBJ file
    model_patch::Patches model_patches;
    std::map<std::string, Material> materials;
    std::optional<std::vector<lights::Rule>> lights;
    std::map<std::string, appearance::Body> player_models;  // player model identity → body
    MORVEK_FIELDS(version, textures, recipes, surfaces, water, vegetation, motion, models, model_patches, materials,
                  lights, player_models)
    static constexpr std::string_view json_name = "Manifest";
    static constexpr size_t json_required = 1;
    static constexpr bool json_deny_unknown = true;
    static constexpr std::array<std::string_view, 1> json_omitted = {"recipes"};
    bool operator==(const Manifest&) const = default;

    // One JSON object; an unknown or repeated key fails, and so does a
    // missing "version". Messages carry the reader's position; in a table a
    // repeated key keeps its last value.
    static morvek_assets::Result<Manifest> read(std::span<const uint8_t> bytes);

    // The document as the template export writes it: two-space indentation,
    // keys in declaration order, "recipes" left out when empty, "lights" null
    // when absent, no final line feed.
    std::string write() const;
};

// A material's JSON form, all three keys present.
std::string write_material(const Material& material);

}  // namespace morvek_pc::visuals::pack
