// The scene nodes that carry a second-game actor's body: one for its root
// transform, one per model joint below it, and five attachment slots (0 and
// 1 the hands, 3 and 4 the stowed places). Not the character model of the
// asset loader, which shares the name in another namespace.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/scene.h"

namespace morvek_core::morvek2::actor {
struct Actor;
}

namespace morvek_core::morvek2::rig {

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr size_t kAttachments = 5;

struct Rig {
    size_t root = 0;             // scene node of the actor's root transform
    std::vector<size_t> joints;  // scene node of each joint, in part order
    std::array<std::optional<size_t>, kAttachments> attachments{};

    MORVEK_FIELDS(root, joints, attachments)
    bool operator==(const Rig&) const = default;

    // A root node under scene node 0 at the actor's position and rotation,
    // the actor's pose bound below it.
    static Rig bind(const actor::Actor& actor, scene::Scene& scene, const math::Math& math);

    // The model's root joint in the world, after writing the actor's
    // position and the pose's root translation into their nodes; "Missing
    // Morvek 2 root joint" for a rig without joints.
    Result<math::Vector3<int32_t>> root_position(const actor::Actor& actor, scene::Scene& scene) const;

    // A rig from a save state may name nodes the scene lacks: "Invalid Morvek
    // 2 rig".
    Status check(const scene::Scene& scene) const;
};

}  // namespace morvek_core::morvek2::rig
