#include "pc/morvek2/native/interpolation.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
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

// One part's matrix before it goes into the snapshot's map.
struct Entry {
    size_t owner = 0;
    size_t node = 0;
    int16_t model = 0;
    morvek_core::math::Matrix matrix;
};

// The frame read where the scene keeps it, not copied out through a result.
morvek_assets::Status collect(morvek_core::scene::Scene& scene, std::vector<Entry>& entries, size_t owner,
                              int16_t model, size_t node) {
    morvek_core::math::Matrix walked;
    const morvek_core::math::Matrix* frame = MORVEK_TRY(morvek_core::scene::world_in_place(scene, node, walked));
    entries.push_back({owner, node, model, *frame});
    return {};
}

// The parts into the map in key order, the last entry of a key replacing
// the earlier ones: inserting sorted keys at the end costs no search. A
// spare map of the same keys (the same parts drawn as the update before)
// only takes the new matrices; else its nodes are taken before any new one
// is made.
void insert_sorted(std::vector<Entry>& entries, Snapshot& snapshot,
                   std::map<visuals::interpolation::Part, morvek_core::math::Matrix>* spare) {
    const auto before = [](const Entry& a, const Entry& b) {
        return std::tie(a.owner, a.node, a.model) < std::tie(b.owner, b.node, b.model);
    };
    // The parts mostly come in order already, each once: the sort's buffer
    // and moves and the pass over repeats are spared then.
    const bool increasing =
        std::adjacent_find(entries.begin(), entries.end(),
                           [&](const Entry& a, const Entry& b) { return !before(a, b); }) == entries.end();
    if (!increasing) {
        if (!std::is_sorted(entries.begin(), entries.end(), before))
            std::stable_sort(entries.begin(), entries.end(), before);
        const auto same = [](const Entry& a, const Entry& b) {
            return a.owner == b.owner && a.node == b.node && a.model == b.model;
        };
        // Parts before the first repeat stay where they are.
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i + 1 != entries.size() && same(entries[i + 1], entries[i])) continue;
            if (kept != i) entries[kept] = entries[i];
            ++kept;
        }
        entries.resize(kept);
    }
    const size_t kept = entries.size();
    if (spare && spare->size() == kept && snapshot.parts.empty()) {
        // One walk: a spare's matrices are never read, and a node taken
        // below gets its key and matrix anew.
        bool matching = true;
        auto at = spare->begin();
        for (size_t i = 0; i < kept && matching; ++i, ++at) {
            const Actor* key = std::get_if<Actor>(&at->first);
            matching = key && key->owner == entries[i].owner && key->node == entries[i].node &&
                       key->model == entries[i].model && !key->rendered;
            at->second = entries[i].matrix;
        }
        if (matching) {
            snapshot.parts.swap(*spare);
            return;
        }
    }
    for (const Entry& e : entries) {
        const Actor key{e.owner, e.node, e.model, false};
        if (spare && !spare->empty()) {
            auto node = spare->extract(std::prev(spare->end()));
            node.key() = key;
            node.mapped() = e.matrix;
            snapshot.parts.insert(snapshot.parts.end(), std::move(node));
        } else {
            snapshot.parts.emplace_hint(snapshot.parts.end(), key, e.matrix);
        }
    }
}

// The scene copy and the parts of one snapshot, kept for the next: a
// snapshot is taken every update.
struct Scratch {
    morvek_core::scene::Scene scene;
    std::vector<Entry> entries;
    std::vector<std::pair<size_t, morvek_core::math::Vector3<int32_t>>> roots;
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
    std::vector<Entry>& entries = scratch.entries;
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
    // Complete: from here on the spare's nodes may be taken. A root met
    // again keeps its last position. The same roots as the spare's (the
    // same actors drawn as the update before) only take their positions.
    auto& roots = scratch.roots;
    const auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(roots.begin(), roots.end(), by_key)) std::stable_sort(roots.begin(), roots.end(), by_key);
    size_t unique = 0;
    for (size_t i = 0; i < roots.size(); ++i) {
        if (i + 1 != roots.size() && roots[i + 1].first == roots[i].first) continue;
        if (unique != i) roots[unique] = roots[i];
        ++unique;
    }
    roots.resize(unique);
    bool reused = false;
    if (spare && spare->roots.size() == unique) {
        reused = true;
        auto at = spare->roots.begin();
        for (size_t i = 0; i < unique && reused; ++i, ++at) {
            reused = at->first == roots[i].first;
            at->second = roots[i].second;
        }
        if (reused) snapshot.roots.swap(spare->roots);
    }
    if (!reused)
        for (const auto& [key, position] : roots) {
            if (spare && !spare->roots.empty()) {
                auto node = spare->roots.extract(spare->roots.begin());
                node.key() = key;
                node.mapped() = position;
                snapshot.roots.insert(snapshot.roots.end(), std::move(node));
            } else {
                snapshot.roots.emplace_hint(snapshot.roots.end(), key, position);
            }
        }
    insert_sorted(entries, snapshot, spare ? &spare->parts : nullptr);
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
