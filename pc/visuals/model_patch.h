// Corrections of disc models that do not replace them: a patch selects the
// triangles of one texture of one model part and moves them, or re-maps
// their texture coordinates and colours where every corner matches one
// given position exactly. Packs carry patches by model identity; a small
// built-in table fixes what the disc gets wrong.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::visuals::model_patch {

using morvek_assets::Result;
using morvek_assets::Status;

struct Corner {
    std::array<float, 3> position{};  // the part's own coordinates, compared exactly
    std::array<float, 2> uv{};        // 0 to 1 inside the texture's region, v upwards
    std::array<float, 3> color{};     // 0 to 2, 1 neutral

    MORVEK_FIELDS(position, uv, color)
    static constexpr bool json_deny_unknown = true;
    bool operator==(const Corner&) const = default;
};

struct Patch {
    std::string texture;                         // texture identity of the triangles changed
    std::optional<std::array<Corner, 3>> corners;  // none: translate only
    std::array<float, 3> translation{};          // model units, y down

    MORVEK_FIELDS(texture, corners, translation)
    static constexpr size_t json_required = 1;
    static constexpr bool json_deny_unknown = true;
    static constexpr bool json_omit_absent = true;
    bool operator==(const Patch&) const = default;

    // "Invalid model patch translation", then "Invalid model patch
    // position, UV or color": the first rule broken. Readers check it too.
    Status validate() const;
    // Changes the whole triangles whose first vertex's material (1-based,
    // with a region) has the patch's texture; the rest stays as it is.
    void apply(std::span<render_mesh::Vertex> vertices, std::span<const models::Material> materials) const;
};

using Patches = std::map<std::string, std::vector<Patch>>;  // model identity → patches, in order

// The built-in table, parsed once on first use from its text; safe to ask
// from several threads at once.
const Result<Patches>& corrections();

// The built-in table's text, one object of model identity → patches.
extern const std::string_view kCorrections;

}  // namespace morvek_pc::visuals::model_patch
