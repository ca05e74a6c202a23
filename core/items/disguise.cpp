#include "core/items/disguise.h"

#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/items/items.h"
#include "core/scene.h"

namespace morvek_core::items::disguise {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

Result<Snapshot> Snapshot::capture(const actor::Actor& actor, const scene::Scene& scene) {
    if (actor.models.size() > kParts) return fail("Disguise snapshot exceeds fifteen body parts");
    Snapshot s;
    for (size_t i = 0; i < actor.models.size(); ++i) {
        if (actor.models[i] >= scene.models.size()) return fail("Missing coordinate");
        const auto& t = scene.models[actor.models[i]].local.translation;
        s.offsets[i] = {w::to_i16(t.x), w::to_i16(t.y), w::to_i16(t.z)};
    }
    s.mesh_kind = actor.mesh_kind;
    s.root_height = actor.motion.pose.root_height;
    return s;
}

Status Snapshot::apply(actor::Actor& actor, scene::Scene& scene) const {
    if (actor.models.size() > kParts) return fail("Disguised actor exceeds fifteen body parts");
    // A stored actor may break what the look relies on: checked before
    // anything is written.
    if (actor.motion.pose.translations.size() < actor.models.size())
        return fail("Disguised actor's pose lacks a body part");
    for (const size_t model : actor.models)
        if (model >= scene.models.size()) return fail("Missing coordinate");
    actor.mesh_kind = mesh_kind;
    actor.motion.pose.root_height = root_height;
    for (size_t i = 0; i < actor.models.size(); ++i) {
        const math::Vector3<int32_t> offset{offsets[i][0], offsets[i][1], offsets[i][2]};
        actor.motion.pose.translations[i] = offset;
        scene::Model& part = scene.models[actor.models[i]];
        part.set_local({part.local.rotation, offset});
    }
    return {};
}

}  // namespace morvek_core::items::disguise

namespace morvek_core::items {

using morvek_assets::Status;

// Until its routine is built a worn disguise stays as it is.
Status Items::process_disguise(size_t, Pass&) { return {}; }

}  // namespace morvek_core::items
