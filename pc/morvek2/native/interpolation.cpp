#include "pc/morvek2/native/interpolation.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/morvek2/actor.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "core/scene_world.h"
#include "pc/morvek2/native/story.h"

namespace morvek_pc::morvek2::native::interpolation {

namespace {

namespace m2 = morvek_core::morvek2;
using morvek_assets::fail;
using visuals::interpolation::Snapshot;
using visuals::interpolation::part::Actor;

// The frame read where the scene keeps it, not copied out through a result.
[[gnu::always_inline]] inline morvek_assets::Status collect(morvek_core::scene::Scene& scene,
                                                           visuals::interpolation::Parts::Entries& entries,
                                                           size_t owner, int16_t model, size_t node) {
    morvek_core::math::Matrix walked;
    const morvek_core::math::Matrix* frame = MORVEK_TRY(morvek_core::scene::world_in_place(scene, node, walked));
    entries.emplace_back(Actor{owner, node, model, false}, *frame);
    return {};
}

// The scene copy and the lists of one snapshot, kept for the next: a
// snapshot is taken every update, and the lists the spare gives up are
// filled the next time.
struct Scratch {
    morvek_core::scene::Scene scene;
    visuals::interpolation::Parts::Entries entries;
    visuals::interpolation::Roots::Entries roots;
    std::vector<size_t> weapon_nodes;
};

// The weapon model's name of a definition kind where the assets keep it.
morvek_assets::Result<const std::string*> weapon_model(int16_t kind, const m2::world::assets::Assets& assets) {
    const auto* definition = assets.resources.registry.actor(kind);
    if (definition == nullptr) return fail("Missing native actor definition");
    for (const auto& part : assets.resources.weapons.parts)
        if (part.id == definition->weapon() && part.model) return &*part.model;
    return static_cast<const std::string*>(nullptr);
}

// The instance's weapon nodes in ascending order.
void weapon_nodes(const m2::world::Instance& instance, std::vector<size_t>& nodes) {
    nodes.clear();
    for (const std::optional<size_t>& node : instance.rig.attachments)
        if (node) nodes.push_back(*node);
    std::sort(nodes.begin(), nodes.end());
}

}  // namespace

morvek_assets::Result<Weapons> weapons(const m2::actor::Actor& actor, const m2::world::Instance& instance,
                                       const m2::world::assets::Assets& assets) {
    Weapons out;
    const std::string* model = MORVEK_TRY(weapon_model(actor.definition_kind(), assets));
    weapon_nodes(instance, out.nodes);
    if (model) out.model = *model;
    return out;
}

morvek_assets::Result<Snapshot> gameplay(const m2::world::World& world, const m2::world::assets::Assets& assets,
                                         Snapshot* spare) {
    // Walking the scene stamps its cache, which the game's logic reads:
    // the walk goes over a copy, made into the last one's room.
    thread_local Scratch scratch;
    morvek_core::scene::Scene& scene = scratch.scene;
    scene = world.scene;
    Snapshot snapshot;
    visuals::interpolation::Parts::Entries& entries = scratch.entries;
    entries.clear();
    scratch.roots.clear();
    entries.reserve(scene.models.size());
    const size_t count = std::min(world.agents.size(), world.instances.size());
    // The cast mostly shares a few kinds and weapon names: the last kind's
    // name and the last name's parts are kept.
    std::optional<int16_t> last_kind;
    const std::string* held = nullptr;
    const std::string* last_name = nullptr;
    size_t last_parts = 0;
    for (size_t i = 0; i < count; ++i) {
        const m2::actor::Actor& actor = world.agents[i].actor;
        if (actor.flags & m2::actor::kHidden) continue;
        const m2::world::Instance& instance = world.instances[i];
        const size_t key = instance.rig.root;
        const int16_t model = actor.definition_kind();
        scratch.roots.emplace_back(key, actor.position);
        MORVEK_TRY(collect(scene, entries, key, model, instance.rig.root));
        for (const size_t node : instance.rig.joints) MORVEK_TRY(collect(scene, entries, key, model, node));
        if (last_kind != model) {
            held = MORVEK_TRY(weapon_model(model, assets));
            last_kind = model;
        }
        weapon_nodes(instance, scratch.weapon_nodes);
        // A weapon model the assets lack adds only its weapon node.
        if (held != last_name) {
            last_name = held;
            last_parts = 0;
            if (held)
                if (const auto found = assets.weapon_models.find(*held); found != assets.weapon_models.end())
                    last_parts = found->second.size();
        }
        const size_t nodes = last_parts;
        for (const size_t node : scratch.weapon_nodes)
            for (size_t k = 0; k <= nodes; ++k) MORVEK_TRY(collect(scene, entries, key, model, node + k));
    }
    // Complete: the snapshot takes the lists, and the spare's go to the
    // next snapshot. A key met again keeps its last matrix or position.
    snapshot.parts.take(entries);
    snapshot.roots.take(scratch.roots);
    if (spare) {
        entries.swap(spare->parts.entries());
        scratch.roots.swap(spare->roots.entries());
    }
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
