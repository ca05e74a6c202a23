/*
 * Walks the actors of a world and hands each body part and held weapon part to a visitor, with the
 * matrix it is drawn at and a key that names it from frame to frame. For each actor the joint
 * matrices are gathered first, carried over to the player's override body when there is one, and
 * set as the mesh pose before the visitor sees a part. The secondary-motion inputs are collected
 * by such a walk over a copy of the scene. The sources of cut-off parts come from a separate loop
 * that reads the rigs directly. The walk needs the table of weapon names to be up to date, since a
 * held weapon without a name ends it with an error.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/morvek2/actor.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/custom.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/morvek2/native/session.h"
#include "pc/settings/motion.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/appearance/skin.h"
#include "pc/visuals/blood/severed.h"
#include "pc/visuals/motion.h"

namespace morvek_pc::morvek2::native::render {

namespace {

namespace m2 = morvek_core::morvek2;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;

// The joint tables between the native and the override body are read for this many joints, and a
// player rig with fewer is refused.
constexpr size_t kOverrideJoints = 15;
// The last of the fifteen joints, so the check of the retargeted body's size also covers this
// index.
constexpr size_t kOverrideHand = 14;
constexpr size_t kWeaponSlots = 3;  // the hands and the back; the stowed places are not drawn
constexpr std::string_view kOwnIdentity = "morvek2/";

morvek_assets::Error broken_model(std::string_view name) {
    return fail("Missing Morvek 2 model " + std::string(name));
}
morvek_assets::Error broken_instance() { return fail("Invalid Morvek 2 actor instance"); }

// The slash belongs to the prefix: an identity of just `morvek2` does not match, and one shorter
// than the prefix compares unequal without an error.
bool own_identity(std::string_view identity) { return identity.substr(0, kOwnIdentity.size()) == kOwnIdentity; }

// The cut part of a dead actor. The world lets a cut part fly loose from
// its body, so none is ever carried by another node.
struct Cut {
    bool carried = false;
    size_t carrier = 0;
    size_t joint = 0;
};
// The joint is numbered as in the native rig; the override body needs it translated first. An
// actor that died without losing a part gives none.
std::optional<Cut> cut_of(const m2::actor::Actor& actor) {
    if (!actor.death || !actor.death->part) return std::nullopt;
    return Cut{false, 0, size_t(actor.death->part->index)};
}

// Turns a scene node number into its joint number within the rig: in the nodes 10, 11 and 15, node
// 15 is at position 2. None when the node is not one of them.
std::optional<size_t> position_of(std::span<const size_t> nodes, size_t node) {
    const auto found = std::find(nodes.begin(), nodes.end(), node);
    if (found == nodes.end()) return std::nullopt;
    return size_t(found - nodes.begin());
}

// The cut joint's place relative to the part it hangs from: the actor's
// joint angles and offset, moved by how far the drawn part's own offset
// lies from the rig's.
Result<Matrix> cut_local(const m2::actor::Actor& actor, size_t joint, const morvek_assets::model::Part& drawn,
                         const morvek_assets::model::Part& native, const morvek_core::math::Math& math) {
    const auto& pose = actor.motion.pose;
    // The pose keeps rotations and translations in separate lists, so the joint is checked against
    // both.
    if (joint >= pose.rotations.size() || joint >= pose.translations.size()) return broken_instance();
    Matrix local;
    local.rotation = math.rotate_yxz(pose.rotations[joint]);
    const Vector3<int32_t>& t = pose.translations[joint];
    // With a joint translation of 100, an offset of 30 in the drawn part and of 20 in the rig's,
    // the result is 110. When both are the same part the offsets cancel out and the joint's own
    // translation is left.
    local.translation = {t.x + int32_t(drawn.offset[0]) - int32_t(native.offset[0]),
                         t.y + int32_t(drawn.offset[1]) - int32_t(native.offset[1]),
                         t.z + int32_t(drawn.offset[2]) - int32_t(native.offset[2])};
    return local;
}

// The own body is drawn through the shading ramp unless one of its parts
// wears an identity from outside the second game.
uint8_t own_style(const m2::world::assets::Assets& assets, const std::string& name, uint8_t style) {
    // A single foreign identity decides for the whole body, so its parts are shaded alike. Empty
    // entries do not count as foreign, and a rig without a list gets the ramp.
    if (const auto found = assets.model_sources.find(name); found != assets.model_sources.end())
        for (const std::string& identity : found->second)
            if (!identity.empty() && !own_identity(identity)) return style;
    return uint8_t(style | kRampStyle);
}

// The live matrix is looked up first in either case, since it is what is drawn when the frame
// holds none for this key. The lookup stamps the scene's cache, hence the scene that is not const.
Result<Matrix> drawn_matrix(morvek_core::scene::Scene& scene, const visuals::interpolation::Frame* frame,
                            const visuals::interpolation::Part& key, size_t node) {
    const Matrix live = MORVEK_TRY(scene.world(node));
    return visuals::interpolation::Frame::transform(frame, key, live);
}

}  // namespace

// Callers in this code pass the rig's root node as the instance. The node is a native one even
// when the override body is drawn, so a part's key does not depend on which body is shown.
visuals::interpolation::Part part_key(int16_t definition, size_t instance, size_t node) {
    return visuals::interpolation::part::Actor{instance, node, definition, false};
}

// An error can come after the visitor has already been given earlier actors, so a caller has to
// discard what it gathered when the walk fails. The returned matrix stays empty when no override
// body was drawn, for example while the player is hidden.
Result<std::optional<Matrix>> Models::visit_actors(const m2::world::World& world,
                                                  const m2::world::assets::Assets& assets,
                                                  morvek_core::scene::Scene& scene,
                                                  const visuals::interpolation::Frame* frame,
                                                  const Visitor& visitor) const {
    const morvek_core::math::Math& math = assets.resources.math;
    std::optional<Matrix> hand;
    std::vector<Matrix> matrices;
    // Agents and instances are parallel lists; where one is longer, its surplus entries are passed
    // over.
    const size_t count = std::min(world.agents.size(), world.instances.size());
    for (size_t i = 0; i < count; ++i) {
        const m2::actor::Actor& actor = world.agents[i].actor;
        const m2::world::Instance& instance = world.instances[i];
        // Skips the held weapons along with the body, and comes before the lookups, so a hidden
        // actor cannot fail for a missing model.
        if (actor.flags & m2::actor::kHidden) continue;
        const int16_t model = actor.definition_kind();
        const auto* definition = assets.resources.registry.actor(model);
        if (definition == nullptr) return fail("Missing native actor definition");
        const auto rig = assets.rigs.find(definition->model);
        const auto meshes = actors.find(definition->model);
        if (rig == assets.rigs.end() || meshes == actors.end()) return broken_model(definition->model);
        const std::vector<morvek_assets::model::Part>& parts = rig->second->parts;
        const size_t key = instance.rig.root;
        const std::vector<size_t>& nodes = instance.rig.joints;
        const uint8_t style = instance.instance_state;

        matrices.clear();
        // One matrix for each node in the same order, so that matrices[j], nodes[j] and parts[j]
        // belong to the same joint in what follows.
        for (const size_t node : nodes) matrices.push_back(MORVEK_TRY(drawn_matrix(scene, frame, part_key(model, key, node), node)));

        const std::optional<Cut> cut = cut_of(actor);
        const bool overridden = player.has_value() && i == world.player_id;
        std::vector<Matrix> body;
        if (overridden) {
            // The size is tested first because `front` may not be called on an empty list. It also
            // ensures fifteen native joints for the tables below.
            if (nodes.size() < kOverrideJoints || nodes.front() >= scene.models.size()) return broken_instance();
            std::array<Matrix, kOverrideJoints> joints;
            // Reorders the native matrices into the override's numbering: if to_native[3] were 5,
            // the override's joint 3 would take native matrix 5. `to_override` is read the other
            // way round.
            for (size_t j = 0; j < kOverrideJoints; ++j) joints[j] = matrices[size_t(custom::to_native[j])];
            // The root's matrix relative to its parent, read from the scene itself and not from
            // the interpolated frame.
            const Matrix& root = scene.models[nodes.front()].local;
            std::optional<size_t> slot;
            // A cut joint outside the fifteen has no counterpart on the override body, and the
            // retargeting is then told of no cut.
            if (cut && cut->joint < kOverrideJoints) slot = size_t(custom::to_override[cut->joint]);
            body = visuals::appearance::retarget(player->appearance, player->rig, joints, root, slot);
            // The hand matrix and the weapons below index the body by joint number, so it must
            // hold at least the fifteen.
            if (body.size() < kOverrideJoints) return broken_model(definition->model);
        }

        const visuals::models::Meshes& drawn = overridden ? player->appearance.meshes : meshes->second;
        std::optional<visuals::appearance::skin::Pose::Severed> severed;
        if (cut && !overridden && cut->carried) {
            if (cut->joint >= parts.size() || cut->joint >= matrices.size()) return broken_instance();
            if (const auto p = position_of(nodes, cut->carrier)) {
                const Matrix local =
                    MORVEK_TRY(cut_local(actor, cut->joint, parts[cut->joint], parts[cut->joint], math));
                matrices[cut->joint] = Matrix::compose(matrices[*p], local);
                severed = {cut->joint, matrices[cut->joint]};
            }
        } else if (cut && overridden && cut->joint < kOverrideJoints) {
            const size_t j = size_t(custom::to_override[cut->joint]);
            const auto& own = player->appearance.parts;
            if (j >= own.size() || cut->joint >= parts.size()) return broken_instance();
            // A part names its parent by part number, which need not be its position in the list,
            // so the position has to be searched for.
            const auto parent = std::find_if(own.begin(), own.end(), [&](const morvek_assets::model::Part& p) {
                return p.number == own[j].parent;
            });
            if (parent != own.end() && size_t(parent - own.begin()) < body.size()) {
                const Matrix local = MORVEK_TRY(cut_local(actor, cut->joint, own[j], parts[cut->joint], math));
                body[j] = Matrix::compose(body[size_t(parent - own.begin())], local);
                severed = {j, body[j]};
            }
        }
        // Actors with the same rig share one mesh set and its pose. The pose is therefore set anew
        // for each actor, before the visitor is handed that actor's parts.
        if (drawn.pose) drawn.pose->set(overridden ? body : matrices, severed);

        if (!overridden) {
            const uint8_t own = own_style(assets, definition->model, style);
            // Parts without a joint matrix and joints without a part are both left out.
            const size_t drawn_parts = std::min(parts.size(), matrices.size());
            for (size_t j = 0; j < drawn_parts; ++j)
                visitor(Visit{part_key(model, key, nodes[j]), drawn, parts[j], matrices[j], own});
        } else {
            const auto& own = player->appearance.parts;
            // Bounded by the part list, by the retargeted matrices and by the fifteen joints that
            // the key lookup in `to_native` covers.
            const size_t drawn_parts = std::min({own.size(), body.size(), kOverrideJoints});
            for (size_t j = 0; j < drawn_parts; ++j)
                visitor(Visit{part_key(model, key, nodes[size_t(custom::to_native[j])]), drawn, own[j], body[j], style});
            // The native hand serves both as the matrix to move and as the joint to move it from,
            // so the result is the hand carried over to the override's hand joint, in the same way
            // as the weapons below.
            hand = visuals::appearance::relocate(matrices[m2::actor::kHandJoint], matrices[m2::actor::kHandJoint],
                                                 body[kOverrideHand]);
        }

        for (size_t s = 0; s < kWeaponSlots; ++s) {
            if (!instance.rig.attachments[s]) continue;
            // The weapon's own node, which is also the key that `rebind_weapons` enters in the
            // table of names.
            const size_t w = *instance.rig.attachments[s];
            const auto name = weapon_names.find(w);
            // The table has to be rebuilt whenever an actor takes up another weapon instance; a
            // node it does not know is an error and not an empty hand.
            if (name == weapon_names.end()) return fail("Missing native weapon instance");
            const auto weapon = assets.weapon_models.find(name->second);
            if (weapon == assets.weapon_models.end()) return broken_model(name->second);
            // An overridden body carries the weapon from the native joint it
            // hangs below onto the override's joint.
            std::optional<std::pair<size_t, size_t>> carried;
            if (overridden && w < scene.models.size()) {
                // Climbs from the weapon to the first ancestor that is a body joint. If weapon 40
                // hangs below node 33 and that below node 21, which is nodes[9], then `carried`
                // pairs native joint 9 with its counterpart on the override. The step count ends
                // the climb even if the parents form a loop.
                std::optional<size_t> up = scene.models[w].parent;
                for (size_t steps = 0; up && *up < scene.models.size() && steps < scene.models.size(); ++steps) {
                    if (const auto k = position_of(nodes, *up)) {
                        // A weapon below a joint past the fifteen has no override joint to go to
                        // and keeps its native matrix.
                        if (*k < kOverrideJoints) carried = {*k, size_t(custom::to_override[*k])};
                        break;
                    }
                    up = scene.models[*up].parent;
                }
            }
            const auto imported = imported_weapons.find(name->second);
            const visuals::models::Meshes& set = imported != imported_weapons.end() ? imported->second : weapons;
            uint8_t weapon_style = kRampStyle;
            if (imported != imported_weapons.end()) {
                const auto source = assets.imported_models.find(name->second);
                // An imported weapon keeps the shading ramp when its identity belongs to the
                // second game; one from elsewhere is drawn plain.
                const bool own = source != assets.imported_models.end() && source->second && own_identity(source->second->key);
                weapon_style = own ? kRampStyle : kPlainStyle;
            }
            for (size_t j = 0; j < weapon->second.size(); ++j) {
                // The weapon's parts occupy the nodes directly after its own: weapon 40 with three
                // parts reads nodes 41, 42 and 43.
                const size_t node = w + 1 + j;
                const visuals::interpolation::Part part = part_key(model, key, node);
                Matrix matrix = MORVEK_TRY(drawn_matrix(scene, frame, part, node));
                // Both joints are taken as drawn this frame, the native one and the override's, so
                // the weapon moves with the body that is visible.
                if (carried) matrix = visuals::appearance::relocate(matrix, matrices[carried->first], body[carried->second]);
                visitor(Visit{part, set, weapon->second[j], matrix, weapon_style});
            }
        }
    }
    return hand;
}

Result<std::vector<visuals::motion::Input>> Models::motion_inputs(const Session& session,
                                                                  const settings::motion::Motion& settings) const {
    std::vector<visuals::motion::Input> inputs;
    // 1, 2: nothing moves, and nothing is copied.
    if (settings.strength == 0 || (!settings.hair && !settings.cloth && !settings.equipment)) return inputs;
    // Looks through the sets the walk can reach, which are the bodies, the override and the
    // weapons; rules bound to scene or loose item meshes would not matter here.
    bool bound = weapons.bound_rules.size() > 0 || (player && !player->appearance.meshes.bound_rules.empty());
    for (const auto& [name, set] : actors) bound = bound || !set.bound_rules.empty();
    for (const auto& [name, set] : imported_weapons) bound = bound || !set.bound_rules.empty();
    if (!bound) return inputs;
    // The session is const while node lookups stamp the cache, so the walk gets its own copy, made
    // once it is known to be needed.
    morvek_core::scene::Scene scene = session.world.scene;
    // No frame is passed, so the inputs follow the matrices of the latest update and not
    // interpolated ones.
    MORVEK_TRY(visit_actors(session.world, session.assets, scene, nullptr, [&](const Visit& visit) {
        const visuals::models::Identity identity = visuals::models::identity(visit.part.geometry);
        const std::span<const visuals::motion::BoundRule> rules = visit.meshes.motion_rules(identity);
        // The part's geometry is its identity in the set it is drawn from; a part without rules
        // adds no input.
        if (!rules.empty()) visuals::motion::Input::append(inputs, visit.key, identity, visit.matrix, rules, settings);
    }));
    return inputs;
}

// Each source carries the key of the cut part and the direction in which the part extends from its
// joint. One actor with inconsistent data fails the whole list.
Result<std::vector<visuals::blood::severed::Source>> Models::severed_sources(const Session& session) const {
    const m2::world::World& world = session.world;
    const m2::world::assets::Assets& assets = session.assets;
    const morvek_core::math::Math& math = assets.resources.math;
    std::vector<visuals::blood::severed::Source> sources;
    const size_t count = std::min(world.agents.size(), world.instances.size());
    for (size_t i = 0; i < count; ++i) {
        const m2::actor::Actor& actor = world.agents[i].actor;
        const m2::world::Instance& instance = world.instances[i];
        const std::optional<Cut> cut = cut_of(actor);
        // Having a cut part is not enough: an actor with health left gives no source.
        if (!cut || actor.health != 0) continue;
        const int16_t model = actor.definition_kind();
        const auto* definition = assets.resources.registry.actor(model);
        if (definition == nullptr) return fail("Missing severed body");
        const auto rig = assets.rigs.find(definition->model);
        if (rig == assets.rigs.end()) return broken_model(definition->model);
        const std::vector<morvek_assets::model::Part>& parts = rig->second->parts;
        const size_t k = cut->joint;
        if (k >= parts.size()) return broken_instance();
        const morvek_assets::model::Part* drawn = &parts[k];
        // The direction has to fit the part on screen, so for an overridden player the vertices
        // are those of the override's counterpart, while the key below still uses the native
        // joint.
        if (player && i == world.player_id) {
            if (k >= kOverrideJoints) return fail("Unknown severed native bone");
            const size_t j = size_t(custom::to_override[k]);
            if (j >= player->appearance.parts.size()) return broken_model(definition->model);
            drawn = &player->appearance.parts[j];
        }
        // Summed in double precision over all geometries of the part, so a vertex repeated in
        // several of them counts each time.
        double sum[3] = {0, 0, 0};
        size_t vertices = 0;
        for (const auto& geometry : drawn->geometry)
            for (const auto& v : geometry.vertices) {
                sum[0] += v[0];
                sum[1] += v[1];
                sum[2] += v[2];
                ++vertices;
            }
        std::array<float, 3> mean{0, 0, 0};
        if (vertices > 0)
            for (size_t c = 0; c < 3; ++c) mean[c] = float(sum[c] / double(vertices));
        // Scales the mean vertex to length one: a mean of (0, 30, 40) has length 50, so the factor
        // is 0.02 and the direction (0, 0.6, 0.8). A zero mean, as from a part without vertices,
        // makes the factor infinite, which the next step catches.
        const float factor = 1.0f / std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
        // Without a usable mean the direction is along negative Y, which is up where Y points
        // down.
        const std::array<float, 3> direction =
            std::isfinite(factor) && factor > 0 ? std::array<float, 3>{mean[0] * factor, mean[1] * factor, mean[2] * factor}
                                                : std::array<float, 3>{0, -1, 0};
        // The part list was checked above, but the instance's joint list has its own length and is
        // indexed next.
        if (k >= instance.rig.joints.size()) return broken_instance();
        visuals::blood::severed::Source source;
        // Built as in the walk over the actors, from the rig's root and the joint's native node,
        // so the source can be matched with the drawn part.
        source.part = part_key(model, instance.rig.root, instance.rig.joints[k]);
        source.actor = instance.rig.root;
        if (cut->carried) {
            source.stump = part_key(model, instance.rig.root, cut->carrier);
            source.joint = MORVEK_TRY(cut_local(actor, k, *drawn, parts[k], math));
        }
        source.direction = direction;
        sources.push_back(std::move(source));
    }
    return sources;
}

}  // namespace morvek_pc::morvek2::native::render
