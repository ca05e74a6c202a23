#include "pc/morvek2/native/interpolation.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/morvek2/actor.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/story.h"

namespace morvek_pc::morvek2::native::interpolation {

namespace {

namespace m2 = morvek_core::morvek2;
using morvek_assets::fail;
using visuals::interpolation::Snapshot;
using visuals::interpolation::part::Actor;

// Actor flag bit 3: the actor is not drawn.
constexpr uint32_t kNotDrawn = 0x8;

// One part's matrix before it goes into the snapshot's map.
struct Entry {
    size_t owner = 0;
    size_t node = 0;
    int16_t model = 0;
    morvek_core::math::Matrix matrix;
};

morvek_assets::Status collect(morvek_core::scene::Scene& scene, std::vector<Entry>& entries, size_t owner,
                              int16_t model, size_t node) {
    entries.push_back({owner, node, model, MORVEK_TRY(scene.world(node))});
    return {};
}

// The parts into the map in key order, the last entry of a key replacing
// the earlier ones: inserting sorted keys at the end costs no search.
void insert_sorted(std::vector<Entry>& entries, Snapshot& snapshot) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.owner, a.node, a.model) < std::tie(b.owner, b.node, b.model);
    });
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (i + 1 < entries.size() && entries[i + 1].owner == e.owner && entries[i + 1].node == e.node &&
            entries[i + 1].model == e.model)
            continue;
        snapshot.parts.emplace_hint(snapshot.parts.end(), Actor{e.owner, e.node, e.model, false}, e.matrix);
    }
}

}  // namespace

morvek_assets::Result<Weapons> weapons(const m2::actor::Actor& actor, const m2::world::Instance& instance,
                                       const m2::world::assets::Assets& assets) {
    const auto* definition = assets.resources.registry.actor(actor.definition_kind());
    if (definition == nullptr) return fail("Missing native actor definition");
    Weapons out;
    for (const std::optional<size_t>& node : instance.rig.attachments)
        if (node) out.nodes.push_back(*node);
    std::sort(out.nodes.begin(), out.nodes.end());
    for (const auto& part : assets.resources.weapons.parts)
        if (part.id == definition->weapon() && part.model) {
            out.model = *part.model;
            break;
        }
    return out;
}

morvek_assets::Result<Snapshot> gameplay(const m2::world::World& world, const m2::world::assets::Assets& assets) {
    // Walking the scene stamps its cache, which the game's logic reads:
    // the walk goes over a copy.
    morvek_core::scene::Scene scene = world.scene;
    Snapshot snapshot;
    std::vector<Entry> entries;
    entries.reserve(scene.models.size());
    const size_t count = std::min(world.agents.size(), world.instances.size());
    for (size_t i = 0; i < count; ++i) {
        const m2::actor::Actor& actor = world.agents[i].actor;
        if (actor.flags & kNotDrawn) continue;
        const m2::world::Instance& instance = world.instances[i];
        const size_t key = instance.rig.root;
        const int16_t model = actor.definition_kind();
        snapshot.roots.insert_or_assign(key, actor.position);
        MORVEK_TRY(collect(scene, entries, key, model, instance.rig.root));
        for (const size_t node : instance.rig.joints) MORVEK_TRY(collect(scene, entries, key, model, node));
        const Weapons held = MORVEK_TRY(weapons(actor, instance, assets));
        // A weapon model the assets lack adds only its weapon node.
        size_t nodes = 0;
        if (held.model)
            if (const auto found = assets.weapon_models.find(*held.model); found != assets.weapon_models.end())
                nodes = found->second.size();
        for (const size_t node : held.nodes)
            for (size_t k = 0; k <= nodes; ++k) MORVEK_TRY(collect(scene, entries, key, model, node + k));
    }
    insert_sorted(entries, snapshot);
    snapshot.view = world.camera.view;
    snapshot.tick = world.tick;
    snapshot.camera_mode = uint32_t(uint16_t(world.camera.mode));
    snapshot.cinematic = false;
    snapshot.cinematic_id = int16_t(world.sequence);
    return snapshot;
}

morvek_assets::Result<Snapshot> story(const story::Story& s) {
    Snapshot snapshot;
    const auto& actors = s.resources.script.actors;
    const size_t count = std::min(actors.size(), s.playback.actors.size());
    for (size_t i = 0; i < count; ++i) {
        const auto matrices = MORVEK_TRY(s.matrices(i));
        if (!matrices) continue;
        for (size_t joint = 0; joint < matrices->size(); ++joint)
            snapshot.parts.insert_or_assign(Actor{i, joint, actors[i].model, false}, (*matrices)[joint]);
    }
    // The playback's update count: consecutive updates blend.
    snapshot.tick = s.playback.effects.tick;
    snapshot.view = s.playback.camera;
    return snapshot;
}

}  // namespace morvek_pc::morvek2::native::interpolation
