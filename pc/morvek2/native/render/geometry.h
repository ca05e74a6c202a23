// One gameplay frame's geometry for the renderer, what the caller hands in
// to build it, and what the walk over the actors hands each consumer of
// actor geometry for one drawn part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "assets/model/model.h"
#include "core/math/math.h"
#include "pc/debug/camera.h"
#include "pc/lighting/light.h"
#include "pc/render_effects/geometry.h"
#include "pc/render_mesh/vertex.h"
#include "pc/render_effects/hud_layout.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_pc::morvek2::native::render {

// What the scene drawing uploads for one frame.
struct Geometry {
    std::vector<lighting::Source> lights;                 // the lamps' light sources
    std::vector<render_effects::Geometry> background;     // sky layers and the background model
    std::vector<render_mesh::Vertex> scenery;             // the builder's stage triangles
    std::vector<render_mesh::Vertex> scenery_objects;     // the builder's object-scenery triangles
    render_mesh::Indexed mesh;                            // indexed model triangles and their posing
    render_effects::Geometry effects;                     // surfaces, then the smoothed rope
};

// What the caller hands `Models::geometry` for one frame. The two buffers
// are the previous frame's, handed back so their storage is reused.
struct Inputs {
    std::vector<render_effects::Surface> extra;  // after the builder's own surfaces
    render_mesh::Indexed mesh;
    std::vector<render_mesh::Vertex> output;
    const visuals::interpolation::Frame* interpolation = nullptr;  // between two updates
    const visuals::models::Poses* poses = nullptr;                 // none: no deformation
    // The prepared static terrain's set-aside surfaces, drawn instead of
    // the stage scenery.
    const std::vector<render_effects::Surface>* terrain = nullptr;
    std::optional<debug::camera::Camera> free_camera;
    float blend = 1.0f;
    bool show_hud = true;
    bool sharp_text = false;
    render_effects::HudLayout hud_layout;  // of the target drawn into
};

// One drawable part of an actor as the walk hands it on.
struct Visit {
    visuals::interpolation::Part key;
    const visuals::models::Meshes& meshes;
    const morvek_assets::model::Part& part;
    morvek_core::math::Matrix matrix;
    uint8_t style = 0;
};
using Visitor = std::function<void(const Visit&)>;

// The key of an actor's part, the one the session's display snapshots
// record: the instance's key (the scene node of its rig's root), the part's
// scene node and the definition number.
visuals::interpolation::Part part_key(int16_t definition, size_t instance, size_t node);

}  // namespace morvek_pc::morvek2::native::render
