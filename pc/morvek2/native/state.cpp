/*
 * Converts a running gameplay session to a persistent state and back. `snapshot` borrows the live
 * session and `serialise` encodes it; `capture` visits the same fields in the same order for
 * checkpoints. On the way back `validate` goes first: `restore` and `reusable` both call it before
 * using any content. From there a state either becomes a new `Session` through `restore`, or, when
 * `reusable` says yes, its contents go into the live one, with `exchange_equal_assets` and
 * `finish_reuse` completing that path.
 */
#include "pc/morvek2/native/state.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "assets/texture/vram.h"
#include "pc/morvek2/native/dravel.h"
#include "pc/morvek2/native/session.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::state {

using morvek_assets::fail;

namespace codec = morvek_assets::codec;
namespace m2 = morvek_core::morvek2;
namespace checkpoint = morvek_assets::checkpoint;

namespace {

constexpr std::string_view kIdentityOrPlayer = "Invalid native M2 session identity or player";
constexpr size_t kMaps = 24;
constexpr size_t kHeroes = 3;
constexpr size_t kMaxUnarmedCommands = 32;
constexpr int16_t kFirstUnarmed = 0x900;
constexpr int16_t kLastUnarmed = 0x910;
constexpr int16_t kFirstFinisher = 0x913;
constexpr int16_t kLastFinisher = 0x915;

// One body serves the borrowed and the owned form, since both have the same member names. The
// order of the calls is the order of the field list in `Basic`; a field added or moved there has
// to be added or moved here too, or the two byte streams part.
template <class S>
Status capture_state(const S& s, checkpoint::Capture& capture) {
    MORVEK_TRY(capture.value(s.identity));
    MORVEK_TRY(s.world.capture(capture));
    MORVEK_TRY(s.assets.capture(capture));
    MORVEK_TRY(capture.value(s.frame));
    MORVEK_TRY(capture.value(s.feedback));
    MORVEK_TRY(capture.value(s.contacts));
    MORVEK_TRY(capture.shared_arc(s.bank));
    // A map is written as its count, then key and value for each entry, and an optional as a
    // presence flag with the value only when set. Actor 0 with a voice and actor 3 without one
    // give 2, 0, true, the shared voice, 3, false.
    MORVEK_TRY(capture.value(static_cast<uint64_t>(s.voices.size())));
    for (const auto& [actor, voice] : s.voices) {
        MORVEK_TRY(capture.value(static_cast<uint64_t>(actor)));
        MORVEK_TRY(capture.value(voice.has_value()));
        if (voice) MORVEK_TRY(capture.shared_arc(*voice));
    }
    MORVEK_TRY(capture.value(s.reported_events));
    // Members with a `capture` of their own need their presence flag written by hand; those passed
    // whole to `value`, such as `interpolation`, do not.
    MORVEK_TRY(capture.value(s.training.has_value()));
    if (s.training) MORVEK_TRY(s.training->capture(capture));
    MORVEK_TRY(capture.value(s.interpolation));
    MORVEK_TRY(capture.value(s.navigation));
    MORVEK_TRY(capture.value(s.circle_action));
    MORVEK_TRY(s.player_model.capture(capture));
    MORVEK_TRY(capture.value(s.director.has_value()));
    if (s.director) MORVEK_TRY(s.director->capture(capture));
    return {};
}

bool full_image(const morvek_assets::texture::Vram& vram) { return vram.pixels.size() == morvek_assets::texture::kVramWords; }

// Rule 1, its thirteen checks in order.
bool identity_and_player(const State& s) {
    const m2::world::World& world = s.world;
    const m2::world::assets::Assets& assets = s.assets;
    const size_t actors = world.agents.size();
    // Checked first, so a state of another layout is refused before the meaning of its other
    // fields matters.
    if (s.identity != kIdentity) return false;
    if (assets.resources.registry.edition != morvek_assets::morvek2::edition::Edition::Japan) return false;
    if (assets.hero >= kHeroes) return false;
    // The player index also rules out an empty actor list, as no index is below zero. The equal
    // sizes let `actor_rules` use one index for both `agents` and `instances`.
    if (world.player_id >= actors || world.instances.size() != actors) return false;
    if (world.difficulty < 1 || world.difficulty > 3) return false;
    // A main-game stage's level is numbered past the disc's maps.
    const auto& level = assets.level;
    // The two kinds of level have separate number ranges: without a stage only 0 to 23 pass, with
    // one only numbers from the imported base up. The world's area must then name the same level
    // as the assets.
    const bool map = level.stage ? level.index >= morvek_assets::morvek2::level::kImportedMapBase : level.index < kMaps;
    if (!map || world.area != level.index) return false;
    // World and assets must agree on the sequence, so checking one of them against the campaign's
    // list covers both.
    if (world.sequence != assets.sequence || assets.sequence >= assets.campaign.sequences.size()) return false;
    if (!full_image(*assets.level.vram) || !full_image(assets.sprites.vram) || !full_image(assets.weapon_textures))
        return false;
    for (const auto& [name, rig] : assets.rigs)
        if (!full_image(rig->vram)) return false;
    // Voices are keyed by actor index, so a key past the actors would belong to nobody.
    for (const auto& entry : s.voices)
        if (entry.first >= actors) return false;
    const auto& reinforcements = world.ai.reinforcements;
    if (reinforcements.alive.size() > actors || reinforcements.settings.count > kReinforcementLimit) return false;
    if (s.contacts.gunshots.size() > kGunshots) return false;
    // A shot later than the current tick is refused before the subtraction, which therefore cannot
    // pass below zero. At tick 100 a shot from tick 85 has age 15 and is kept, one from 84 has age
    // 16 and is refused, and one from 101 fails the first test.
    for (const auto& shot : s.contacts.gunshots)
        if (shot.first > world.tick || world.tick - shot.first > kGunshotTicks) return false;
    // A NaN or an infinity read from the bytes would spread through all arithmetic done with it,
    // so the yaw and both axes of both sticks must be finite.
    if (s.navigation) {
        const auto& n = *s.navigation;
        for (float f : {n.yaw, n.sticks[0][0], n.sticks[0][1], n.sticks[1][0], n.sticks[1][1]})
            if (!std::isfinite(f)) return false;
    }
    // The walking clip is held by key and must still be found in the loaded clips, with at least
    // one frame, a forward speed of at least 1 and some joints.
    if (world.controls.walking) {
        const auto& clips = *assets.resources.clips;
        const auto found = clips.find(world.controls.walking->clip);
        if (found == clips.end() || found->second.frames < 1 || found->second.speed_x() < 1 ||
            found->second.joints.empty())
            return false;
    }
    return true;
}

// Rule 4: every chain of parents reaches a root within the node count.
bool hierarchy(const morvek_core::scene::Scene& scene) {
    const size_t nodes = scene.models.size();
    for (size_t i = 0; i < nodes; ++i) {
        std::optional<size_t> parent = scene.models[i].parent;
        size_t steps = 0;
        while (parent) {
            // The range test comes first, so the lookup below stays inside the list. The step
            // count catches loops: with 3 nodes a sound chain takes at most 2 steps to its root,
            // while a node that is its own ancestor reaches a fourth step and is refused.
            if (*parent >= nodes || ++steps > nodes) return false;
            parent = scene.models[*parent].parent;
        }
    }
    return true;
}

bool unarmed_command(int16_t code) {
    // Both ranges include their ends. The codes between them, 0x911 and 0x912, are refused.
    return (code >= kFirstUnarmed && code <= kLastUnarmed) || (code >= kFirstFinisher && code <= kLastFinisher);
}

// The checks of the moveset an actor carries: the first command, the
// limits, each command's range, attack and clip, each attack's hits and the
// commands it refers to.
bool unarmed_moveset(const m2::sheathing::UnarmedMoves& moves, size_t parts,
                     const morvek_assets::morvek2::motions::Clips& clips) {
    if (!moves.clips.contains(kFirstUnarmed)) return false;
    if (moves.clips.size() > kMaxUnarmedCommands || moves.attacks.size() > kMaxUnarmedCommands) return false;
    // A command is complete only with both halves: an attack under the same code and a clip that
    // the loaded resources hold.
    for (const auto& [code, clip] : moves.clips)
        if (!unarmed_command(code) || !moves.attacks.contains(code) || !clips.contains(clip)) return false;
    for (const auto& [code, attack] : moves.attacks) {
        // The first contact slot is required and the others may be empty. A filled one names a
        // part, which must lie below the joint count the caller passes in.
        if (!attack.contacts[0]) return false;
        for (const auto& contact : attack.contacts)
            if (contact && contact->part >= parts) return false;
        // Despite the member's name these are command codes, so they are looked up among the
        // moveset's own commands and not among the loaded clips.
        for (const auto& reference : attack.clips)
            if (reference && !moves.clips.contains(*reference)) return false;
    }
    return true;
}

// The registry entry of a definition id.
const morvek_assets::morvek2::registry::Actor* registered(const morvek_assets::morvek2::registry::Registry& registry,
                                                          int16_t id) {
    // The first entry of that kind wins. Null means the id is unknown, which `actor_rules` turns
    // into an error.
    for (const auto& entry : registry.actors)
        if (entry.kind == id) return &entry;
    return nullptr;
}

// Rule 5, for the actor at `i`.
Status actor_rules(const State& s, size_t i) {
    // Both lookups by `i` rely on `identity_and_player` having found `agents` and `instances`
    // equally long.
    const m2::world::World& world = s.world;
    const m2::world::assets::Assets& assets = s.assets;
    const size_t actors = world.agents.size();
    const size_t nodes = world.scene.models.size();
    const m2::actor::Actor& actor = world.agents[i].actor;
    const m2::world::Instance& instance = world.instances[i];
    // 5.3: values the settings' own clamping would change are refused.
    if (actor.sheathing) {
        const auto& k = actor.sheathing->settings;
        // All limits are inclusive: a speed of 200 passes and 201 does not. Settings that are
        // present but switched off are refused as well.
        const bool kept = k.enabled && k.speed >= 25 && k.speed <= 200 && k.visibility >= 25 && k.visibility <= 100 &&
                          k.damage >= 100 && k.damage <= 400;
        if (!kept) return fail("Invalid native M2 sheathing settings");
    }
    // The definition id leads to a registry entry, the entry to a model name and the name to a
    // loaded rig; a break at either link is an error of its own.
    const auto* entry = registered(assets.resources.registry, actor.definition_kind());
    if (!entry) return fail("Missing native M2 actor definition");
    const auto rig = assets.rigs.find(entry->model);
    if (rig == assets.rigs.end()) return fail("Missing native M2 actor model");
    const size_t rig_parts = rig->second->parts.size();
    const size_t parts = instance.rig.joints.size();
    // An actor without an unarmed block passes. With one, a null moveset is refused before it is
    // dereferenced.
    if (actor.unarmed && (!actor.unarmed->moves ||
                          !unarmed_moveset(*actor.unarmed->moves, parts, *assets.resources.clips)))
        return fail("Invalid native M2 unarmed moveset");
    // An instance may have more joints than its rig has parts, never fewer, so a part number valid
    // for the rig also has a joint here.
    bool consistent = instance.rig.root < nodes && parts >= rig_parts;
    for (size_t node : instance.rig.joints) consistent = consistent && node < nodes;
    // An empty attachment slot is allowed; a filled one must name a scene node.
    for (const auto& node : instance.rig.attachments) consistent = consistent && (!node || *node < nodes);
    if (actor.motion.clip) consistent = consistent && assets.resources.clips->contains(*actor.motion.clip);
    if (actor.target) consistent = consistent && *actor.target < actors;
    if (!consistent) return fail("Invalid native M2 actor rig or motion");
    if (actor.death) {
        // 5.8: a part already cut has used its decision.
        if (actor.death->part && actor.death->cause) return fail("Invalid native M2 severing decision");
        if (const auto& part = actor.death->part) {
            const uint64_t n = part->index;
            // Only the head or an arm can be detached, and only from an actor with no health left.
            // Testing `n` against `parts` here is what permits the joint lookup below.
            bool held = (n == m2::dismemberment::kHead || n == m2::dismemberment::kRightArm ||
                         n == m2::dismemberment::kOtherArm) &&
                        n < rig_parts && n < parts && actor.health == 0;
            if (held) {
                const size_t node = instance.rig.joints[n];
                // The comparison is with an optional holding 0, so a node without a parent does
                // not match: a detached part must hang directly under node 0.
                held = node < nodes && world.scene.models[node].parent == std::optional<size_t>(0);
            }
            if (!held) return fail("Invalid native M2 detached part");
        }
    }
    return {};
}

// After rule 7: the indices held outside the actors, which the step uses
// without a check.
bool world_references(const State& s) {
    const m2::world::World& world = s.world;
    const size_t actors = world.agents.size();
    const size_t nodes = world.scene.models.size();
    // Empty slots and absent optionals pass throughout this function; only an index that is
    // present is compared with its list.
    for (const auto& target : world.mission.targets)
        if (target && *target >= actors) return false;
    for (const auto& enemy : world.controls.hud.enemies)
        if (enemy && enemy->actor >= actors) return false;
    for (const auto& effect : world.effects.effects) {
        const auto* ribbon = std::get_if<m2::effects::ribbon::Ribbon>(&effect);
        if (!ribbon) continue;
        // A thrown or used item's ribbon is found by its key, never indexed.
        const auto* weapon = std::get_if<m2::effects::ribbon::source::Weapon>(&ribbon->source);
        if (weapon && weapon->actor >= actors) return false;
    }
    if (world.ai.last_spotter && *world.ai.last_spotter >= actors) return false;
    if (world.tracking && *world.tracking >= actors) return false;
    if (world.environment.fire.node && *world.environment.fire.node >= nodes) return false;
    // The statics' phase words are also their rotation table, one a static.
    if (world.environment.phases.size() < s.assets.level.objects.statics.size()) return false;
    for (const auto& object : world.environment.objects) {
        // The model index is required of each object, while the actor is optional.
        if (object.model >= nodes) return false;
        if (object.actor && *object.actor >= actors) return false;
    }
    // Only success or failure is kept, so a bad level is reported with the caller's general
    // message.
    return s.assets.level.validate().ok();
}

}  // namespace

Status State::validate() const {
    // This has to stay first: it establishes the list sizes and the player index on which the
    // rules below build.
    if (!identity_and_player(*this)) return fail(std::string(kIdentityOrPlayer));
    const size_t actors = world.agents.size();
    const size_t nodes = world.scene.models.size();
    MORVEK_TRY(world.collision.validate_references(nodes, actors));
    // The state's training record and the world's must be both there or both absent, which is what
    // makes the dereference of `world.training` below valid.
    if (training.has_value() != world.training.has_value()) return fail("Missing native training state or playback");
    if (training) {
        if (world.area != 0 || director) return fail("Training state outside native training stage");
        MORVEK_TRY(training->validate(*world.training));
    }
    if (!hierarchy(world.scene)) return fail("Invalid native M2 scene hierarchy");
    for (size_t i = 0; i < actors; ++i) MORVEK_TRY(actor_rules(*this, i));
    const auto& d = world.controls.dismemberment;
    // The chances are unsigned, so the upper limit alone keeps them within 0 to 100.
    for (uint16_t chance : {d.stealth_head, d.dive_head, d.arms, d.right_arm, d.player_head, d.player_arms,
                            d.player_right_arm})
        if (chance > kChanceLimit) return fail("Invalid native M2 dismemberment settings");
    MORVEK_TRY(player_model.validate_state(world, assets));
    // The references held outside the actors.
    if (!world_references(*this)) return fail("Invalid native M2 world references");
    // The director against the World it drives; its message.
    if (director) MORVEK_TRY(director->director.validate(world));
    return {};
}

Result<bool> State::reusable(const Session& live) const {
    // An invalid state ends here as an error, so a result of false means a sound state that
    // differs from the live session.
    MORVEK_TRY(validate());
    const m2::world::assets::Assets& a = assets;
    const m2::world::assets::Assets& b = live.assets;
    const auto& la = a.level;
    const auto& lb = b.level;
    // The large parts are held once: the same allocation is equal at once.
    const bool level = la.index == lb.index && la.stage == lb.stage && la.collision == lb.collision &&
                       la.objects == lb.objects && la.vram == lb.vram && la.background == lb.background &&
                       la.shading == lb.shading && la.draw_distance == lb.draw_distance &&
                       la.grid == lb.grid && la.scenery == lb.scenery && la.object_models == lb.object_models;
    // A read state holds its own copies: the models compare by content.
    const auto same_models = [](const auto& x, const auto& y) {
        // The form of `std::equal` with both ends given also fails on different lengths. Entries
        // match when their keys are equal and their pointers are either the same, two nulls
        // included, or both set with equal content.
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& p, const auto& q) {
            return p.first == q.first && (p.second == q.second || (p.second && q.second && *p.second == *q.second));
        });
    };
    // By count and each scroll's texture rectangle, its 8-byte identity.
    const auto same_scrolls = [](const auto& x, const auto& y) {
        // The sizes are compared first, so `y[i]` exists for each index of `x`.
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].texture != y[i].texture) return false;
        return true;
    };
    // Each asset member that `exchange_equal_assets` swaps has to be compared here; otherwise the
    // swap would quietly put the live session's old content back in place of this state's.
    const bool equal = a.hero == b.hero && a.sequence == b.sequence && level && a.items == b.items &&
                       a.sprites == b.sprites && a.rigs == b.rigs && a.weapon_models == b.weapon_models &&
                       a.weapon_textures == b.weapon_textures && same_models(a.imported_models, b.imported_models) &&
                       a.model_sources == b.model_sources && a.imported_part_names == b.imported_part_names &&
                       same_scrolls(world.environment.scrolls, live.world.environment.scrolls);
    if (!equal) return false;
    // A failure inside the comparison is passed on as an error; only a completed comparison that
    // finds another body gives false.
    if (!MORVEK_TRY(player_model.same_body(live.player_model))) return false;
    if (director && live.director) return director->reusable(live.director->director);
    return true;
}

Result<Session> State::restore(const dravel::Source* source) && {
    // Nothing is moved out until this check and the next have passed, so a state refused by either
    // keeps its contents.
    MORVEK_TRY(validate());
    // True when just one of the two is there: a director without its open stage, or an open stage
    // for a state without a director.
    if (director.has_value() != (source != nullptr))
        return fail("Open the matching native campaign or imported M1 stage before loading this state");
    std::optional<dravel::Scene> scene;
    // Built ahead of the session, so a director that cannot be created ends the restore before the
    // world and assets are moved.
    if (director) scene = MORVEK_TRY(std::move(*director).create(*source));
    // The session is made from these three parts, and the assignments below then replace its
    // remaining members with the saved ones. A new field of `Basic` needs its own line here, or it
    // is lost on loading.
    Session session = Session::from_parts(std::move(world), std::move(assets), std::move(bank));
    session.frame = std::move(frame);
    session.contacts = std::move(contacts);
    session.voices = std::move(voices);
    session.reported_events = std::move(reported_events);
    session.training = std::move(training);
    session.interpolation = std::move(interpolation);
    session.navigation = navigation;
    session.circle_action = circle_action;
    session.player_model = std::move(player_model);
    session.feedback = feedback;
    session.director = std::move(scene);
    return session;
}

// Each swap is its own inverse, so a second call restores the first arrangement. The level index,
// draw distance, hero and sequence are left out, although `reusable` compares them too.
void State::exchange_equal_assets(Session& live) {
    m2::world::assets::Assets& a = assets;
    m2::world::assets::Assets& b = live.assets;
    auto& la = a.level;
    auto& lb = b.level;
    std::swap(la.stage, lb.stage);
    std::swap(la.collision, lb.collision);
    std::swap(la.objects, lb.objects);
    std::swap(la.vram, lb.vram);
    std::swap(la.background, lb.background);
    std::swap(la.shading, lb.shading);
    std::swap(la.grid, lb.grid);
    std::swap(la.scenery, lb.scenery);
    std::swap(la.object_models, lb.object_models);
    std::swap(a.items, b.items);
    std::swap(a.sprites, b.sprites);
    std::swap(a.rigs, b.rigs);
    std::swap(a.weapon_models, b.weapon_models);
    std::swap(a.weapon_textures, b.weapon_textures);
    std::swap(a.imported_models, b.imported_models);
    std::swap(a.model_sources, b.model_sources);
    std::swap(a.imported_part_names, b.imported_part_names);
}

void State::finish_reuse(Session& live) const {
    // Has an effect only when both the state and the live session have a director.
    if (director && live.director) director->finish_reuse(*live.director);
}

// The header merely declares `Capture`, so the bodies stand here as one specialisation for each
// form. A further instantiation of `Basic` would need its own.
template <>
Status Borrowed::capture(checkpoint::Capture& capture) const {
    return capture_state(*this, capture);
}
template <>
Status Owned::capture(checkpoint::Capture& capture) const {
    return capture_state(*this, capture);
}

morvek_assets::Bytes serialise(const Borrowed& state) { return codec::encode(state); }
morvek_assets::Bytes serialise(const State& state) { return codec::encode(state); }

Borrowed snapshot(const Session& session) {
    // The director's state holds a reference, so it is built in place from the live director and
    // stays empty without one.
    std::optional<dravel::Borrowed> director;
    if (session.director) director.emplace(session.director->snapshot());
    // The values are matched by position and must follow the member order of `Basic`. World,
    // assets and frame bind as references to the session, and the identity comes from the
    // constant, not from the session.
    return Borrowed{std::string(kIdentity),
                    session.world,
                    session.assets,
                    session.frame,
                    session.feedback,
                    session.contacts,
                    session.bank,
                    session.voices,
                    session.reported_events,
                    session.training,
                    session.interpolation,
                    session.navigation,
                    session.circle_action,
                    session.player_model,
                    std::move(director)};
}

}  // namespace morvek_pc::morvek2::native::state
