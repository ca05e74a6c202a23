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
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/texture_recipe.h"

namespace morvek_pc::visuals::pack {

struct Manifest {
    uint32_t version = 0;
    std::map<std::string, std::string> textures;  // texture identity → PNG file
    std::map<std::string, texture_recipe::Recipe> recipes;
    water::Rules water;
    vegetation::Rules vegetation;
    motion::Rules motion;
    std::map<std::string, std::string> models;  // model identity → OBJ file
    model_patch::Patches model_patches;
    std::map<std::string, Material> materials;
    std::optional<std::vector<lights::Rule>> lights;

    // One JSON object; an unknown or repeated key fails, and so does a
    // missing "version". Messages carry the reader's position. Not in this
    // build: only "version" is read, every section is skipped unread.
    static morvek_assets::Result<Manifest> read(std::span<const uint8_t> bytes);
};

}  // namespace morvek_pc::visuals::pack
