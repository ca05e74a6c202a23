// The pack's document, pack.json: its version and the sections that name
// the pack's files and rules.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/result.h"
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

    // One JSON object; an unknown or repeated key fails, and so does a
    // missing "version". Messages carry the reader's position. Not in this
    // build: "surfaces" and "player_models" are skipped unread.
    static morvek_assets::Result<Manifest> read(std::span<const uint8_t> bytes);

    // The document as the template export writes it: two-space indentation,
    // keys in declaration order, "recipes" left out when empty, "lights" null
    // when absent, no final line feed.
    std::string write() const;
};

// A material's JSON form, all three keys present.
std::string write_material(const Material& material);

}  // namespace morvek_pc::visuals::pack
