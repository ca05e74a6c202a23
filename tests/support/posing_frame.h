// Posing frames made by hand, and the posing shader's arithmetic on the CPU:
//
//     morvek_test::PosingFrameBuilder frame;
//     frame.part(source, morvek_test::placement(axes, {10, 0, 0}), 0)   // rigid, output 0
//          .rule(0, {{0, 1, 0, 0}, {5, 0, 0, 10}}, false)               // rule slot 0
//          .part(skinned, {}, source->vertex_count(), bones)            // skinned
//          .push(source, matrix, deformation, 20);                     // through Frame::push
//     auto built = frame.build(4 << 20);           // Frame and its output vertices
//     auto pose = morvek_test::reference_pose(rest, transform, bones);
//
// The reference places a vertex as the shader does, without fused
// multiply-add, then bends it with the product's own Deformation::vertex.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "pc/render_mesh/vertex.h"
#include "pc/renderer/geometry.h"
#include "pc/visuals/posing.h"

namespace morvek_test {

using Axes = std::array<std::array<float, 3>, 3>;  // columns

// A transform placing rest poses by `axes` and `translation`, its normal
// matrix the inverse transpose of the axes; no rules.
morvek_pc::visuals::posing::Transform placement(const Axes& axes, const std::array<float, 3>& translation);
// The same as a bone.
morvek_pc::visuals::appearance::skin::Transform bone(const Axes& axes, const std::array<float, 3>& translation);

// A source from rest records made by hand.
std::shared_ptr<const morvek_pc::visuals::posing::Source> source(std::vector<morvek_pc::visuals::posing::Rest> rest);

// Rest records on a line: vertex i at (i, 2i, -i) with normal (0, -1, 0),
// all rule bits set.
std::vector<morvek_pc::visuals::posing::Rest> rest_line(size_t count);

struct BuiltFrame {
    morvek_pc::visuals::posing::Frame frame;
    std::vector<morvek_pc::render_mesh::Vertex> output;  // the unposed copies, one per vertex
    size_t refused = 0;                                  // pushes the frame refused
};

class PosingFrameBuilder {
public:
    PosingFrameBuilder& part(std::shared_ptr<const morvek_pc::visuals::posing::Source> source,
                             const morvek_pc::visuals::posing::Transform& transform, size_t output,
                             std::vector<morvek_pc::visuals::appearance::skin::Transform> bones = {});
    // Rule slot `slot` of the last part; the rule count grows to cover it.
    PosingFrameBuilder& rule(uint32_t slot, const morvek_pc::visuals::posing::Transform::Rule& rule, bool absolute);
    // A part recorded through Frame::push when the frame is built, with
    // its 4.12 matrix and deformation; parts made by hand and pushed ones
    // keep their order.
    PosingFrameBuilder& push(std::shared_ptr<const morvek_pc::visuals::posing::Source> source,
                             const morvek_core::math::Matrix& matrix,
                             std::optional<morvek_pc::visuals::motion::Deformation> deformation, size_t output,
                             std::vector<morvek_pc::visuals::appearance::skin::Transform> bones = {});
    // Shares the rest-set token of another frame.
    PosingFrameBuilder& token(std::shared_ptr<const morvek_pc::visuals::posing::Token> token);
    // `vertices` at least covers every part's output; 0 takes exactly that.
    BuiltFrame build(uint64_t capacity, size_t vertices = 0) const;

private:
    struct Pushed {
        morvek_core::math::Matrix matrix;
        std::optional<morvek_pc::visuals::motion::Deformation> deformation;
    };
    // A part, and how to record it: as it is, or through Frame::push.
    std::vector<std::pair<morvek_pc::visuals::posing::Part, std::optional<Pushed>>> parts_;
    std::shared_ptr<const morvek_pc::visuals::posing::Token> token_;
};

// The deformation a transform's rule slots and a vertex's rule mask
// describe: the rules of the clear mask bits affect no material.
morvek_pc::visuals::motion::Deformation deformation_of(const morvek_pc::visuals::posing::Transform& part,
                                                       uint32_t mask);

// One rest vertex placed as the shader does (`part` with control.z and .w
// set, `transforms` the whole transform list it indexes), then deformed by
// `deformation_of` the part and the vertex's mask when it has rules.
morvek_pc::renderer::geometry::PoseRecord reference_pose(
    const morvek_pc::visuals::posing::Rest& rest, const morvek_pc::visuals::posing::Transform& part,
    std::span<const morvek_pc::visuals::posing::Transform> transforms);

// Every output vertex of a frame posed by the reference, in output order
// (vertices outside all parts as they are).
std::vector<morvek_pc::renderer::geometry::PoseRecord> reference_frame(const BuiltFrame& built);

}  // namespace morvek_test
