/*
 * Fits a humanoid body onto the native rig by renumbering joints between two orders. Building a
 * Player makes a skeleton in override order with the native offsets and binds the body's meshes;
 * posing then reorders the native matrices the same way and passes both to the retargeting. A
 * joint number given by a caller is a native one and goes through to_override before it indexes
 * anything of the body.
 */
#include "pc/morvek2/native/render/custom.h"

#include <optional>

#include "pc/renderer/renderer.h"
#include "pc/visuals/appearance/presentation.h"

namespace morvek_pc::morvek2::native::render::custom {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_core::math::Matrix;

}  // namespace

Result<Player> Player::create(std::string_view body, const visuals::pack::Pack& library,
                              const morvek_assets::texture::Vram& vram, const settings::Graphics& graphics,
                              std::span<const morvek_assets::model::Part> native, renderer::Renderer& renderer) {
    visuals::appearance::Appearance appearance =
        MORVEK_TRY(visuals::appearance::Appearance::custom(body, library, vram, graphics));
    return from_appearance(std::move(appearance), native, renderer);
}

Result<Player> Player::from_appearance(visuals::appearance::Appearance appearance,
                                       std::span<const morvek_assets::model::Part> native,
                                       renderer::Renderer& renderer) {
    // Checked before the loop, which reads native parts up to index 14.
    if (native.size() < kJoints) return fail("The player has no compatible humanoid rig");
    const auto parents = visuals::appearance::parents(native);
    std::vector<morvek_assets::model::Part> rig;
    rig.reserve(kJoints);
    for (size_t i = 0; i < kJoints; ++i) {
        const size_t n = to_native[i];
        morvek_assets::model::Part joint;
        joint.number = int16_t(i);
        joint.offset = native[n].offset;
        const std::optional<size_t> p = parents[n];
        // The parent is renumbered too: override joint 6 is native joint 10, and if that one's
        // parent were native joint 9, the stored parent would be to_override[9], which is 5. A
        // joint without a parent, or with one outside the fifteen, becomes a root with -1.
        joint.parent = p && *p < kJoints ? int16_t(to_override[*p]) : int16_t(-1);
        rig.push_back(std::move(joint));
    }
    // The meshes are bound while the appearance is still whole; the next line moves it into the
    // Player.
    renderer.bind_meshes(appearance.meshes);
    return Player{std::move(appearance), std::move(rig)};
}

Result<std::vector<Matrix>> Player::pose(std::span<const Matrix> native, const Matrix& root) const {
    return pose_detached(native, root, false, 0);
}

Result<std::vector<Matrix>> Player::pose_detached(std::span<const Matrix> native, const Matrix& root, bool detached,
                                                  size_t joint) const {
    if (native.size() < kJoints) return fail("Missing player joint matrices");
    std::array<Matrix, kJoints> joints;
    for (size_t i = 0; i < kJoints; ++i) joints[i] = native[to_native[i]];
    std::optional<size_t> loose;
    // With a joint number of 15 or more, loose stays empty and the whole body is posed as
    // attached.
    if (detached && joint < kJoints) loose = to_override[joint];
    return visuals::appearance::retarget(appearance, rig, joints, root, loose);
}

Matrix Player::attach(const Matrix& matrix, size_t joint, std::span<const Matrix> native,
                      std::span<const Matrix> override_joints) {
    // The kJoints test comes first because it guards the table lookup in the last one. Native
    // joint 5 maps to override joint 13, for example, so it needs at least 14 override matrices.
    if (joint >= kJoints || joint >= native.size() || to_override[joint] >= override_joints.size()) return matrix;
    return visuals::appearance::relocate(matrix, native[joint], override_joints[to_override[joint]]);
}

Matrix story_anchor(std::span<const morvek_assets::model::Part> rig, const Matrix& root) {
    Matrix anchor = root;
    // Only the translation is replaced; with an empty rig the root comes back unchanged.
    if (!rig.empty()) anchor.translation = {rig[0].offset[0], rig[0].offset[1], rig[0].offset[2]};
    return anchor;
}

}  // namespace morvek_pc::morvek2::native::render::custom
