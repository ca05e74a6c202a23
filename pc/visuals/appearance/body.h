// A custom player body as a pack's document gives it: a display name and the
// fifteen parts of the main game's rig, each with an optional mesh, optional
// skin weights, its parent and its joint offset.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"

namespace morvek_pc::visuals::appearance {

struct BodyPart {
    std::optional<std::string> file{};  // OBJ mesh inside the pack
    std::optional<std::string> skin{};  // skin weights inside the pack
    std::optional<uint64_t> parent{};   // a part's number; none for a root
    std::array<int16_t, 3> position{};  // joint offset from the parent's joint
    MORVEK_FIELDS(file, skin, parent, position)
    static constexpr std::string_view json_name = "BodyPart";
    static constexpr bool json_deny_unknown = true;
    static constexpr std::array<std::string_view, 1> json_omitted = {"skin"};
    bool operator==(const BodyPart&) const = default;
};

struct Body {
    std::string name;
    std::vector<BodyPart> parts;  // rig order
    MORVEK_FIELDS(name, parts)
    static constexpr std::string_view json_name = "Body";
    static constexpr bool json_deny_unknown = true;
    // A body is checked where it is used, not as it is read.
    static constexpr bool json_validate = false;
    bool operator==(const Body&) const = default;

    // The first broken rule: the name and part count, then each part's
    // skin and parent chain in order.
    morvek_assets::Status validate() const;
};

// The template document's parts of a disc model: a mesh file for each part
// the export writes faces of, no skin, the given parent positions and the
// model's offsets.
std::vector<BodyPart> template_parts(std::span<const morvek_assets::model::Part> parts, int16_t model,
                                     std::span<const std::optional<size_t>> parents);
// One model part per body part, numbered by position, each with one empty
// geometry block: the meshes attach by model identity.
std::vector<morvek_assets::model::Part> rig_parts(const Body& body);

}  // namespace morvek_pc::visuals::appearance
