// Building an actor from its character definition, its weapon set, drawing
// and holstering, and the checked lookups of the indices a stored actor holds.
#include <algorithm>
#include <utility>

#include "assets/format.h"
#include "assets/stage/mission_assets.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/collision.h"
#include "core/scene.h"
#include "core/terrain.h"

namespace morvek_core::actor {

using morvek_assets::fail;
using morvek_assets::format;
namespace wrap = morvek_assets::wrap;

namespace {

// The collision offset of kinds 134 and 137, which stand on their waist.
constexpr std::array<int16_t, 3> kLowSlotOffset = {0, -453, 192};
// Visibility tests of a root model: depth, on-screen and range.
constexpr uint16_t kRootTests = 0x1C;
// The model flag bits of the flags word proper; the visibility tests share
// the word and stay.
constexpr uint16_t kFlagWord = 0x0001 | scene::kHasSlot | scene::kTouched;
constexpr uint16_t kStartingStance = 0x0501;  // the heroes' and bosses' first action
// Model-part numbers of the attachment points.
constexpr size_t kWaist = 0;
constexpr size_t kBelowWaist = 1;
constexpr size_t kRightHand = 13;
constexpr size_t kLeftHand = 14;
// Weapons of a style below this one may move between hand and carry slots.
constexpr uint16_t kMovableStyles = 32;

// The kinds 0, 1 and 129 to 138, both ends included. A new actor of these kinds enters combat mode
// with its weapon drawn and must have the starting stance.
bool heroic(int16_t kind) { return kind == 0 || kind == 1 || (kind >= 129 && kind <= 138); }

// The first row with a matching model number wins. No match gives an empty value and no error, so
// a weapon without a hitbox can still be set up.
std::optional<size_t> hitbox_row(const MissionAssets& assets, int16_t model) {
    const auto& rows = assets.weapons.hitboxes;
    const auto found = std::find_if(rows.begin(), rows.end(), [model](const Hitbox& h) { return h.model == model; });
    if (found == rows.end()) return std::nullopt;
    return size_t(found - rows.begin());
}

// Swaps whole slots, empty ones included, and leaves the scene models alone. Doing it twice
// restores the order, so drawing and holstering can share it.
void exchange(std::array<std::optional<weapon::Weapon>, kWeaponSlots>& slots, size_t a, size_t b) {
    std::swap(slots[a], slots[b]);
}

// The pointer leads into the model table itself. Fetch it again after models are added or removed,
// since the table may have moved.
Result<scene::Model*> scene_model(scene::Scene& scene, size_t index) {
    if (index >= scene.models.size()) return fail("Missing coordinate");
    return &scene.models[index];
}

Result<const scene::Model*> scene_model(const scene::Scene& scene, size_t index) {
    if (index >= scene.models.size()) return fail("Missing coordinate");
    return &scene.models[index];
}

}  // namespace

// ---------------------------------------------------------------------------
// Checked lookups

Result<const Character*> Actor::character(const MissionAssets& assets) const {
    if (definition >= assets.characters.size()) return fail("Missing actor definition");
    return &assets.characters[definition];
}

// Turns a part number into a scene model index. Only the part number is checked here; scene_model
// checks the index against the scene.
Result<size_t> Actor::part(size_t number) const {
    if (number >= models.size()) return fail(format("Actor has no body part {}", number));
    return models[number];
}

Result<const morvek_assets::motion::Clip*> Actor::current_clip(const MissionAssets& assets) const {
    const auto& clips = assets.clips();
    if (!motion.clip || *motion.clip >= clips.size()) return fail("Motion not selected");
    return &clips[*motion.clip];
}

// ---------------------------------------------------------------------------
// Construction

Result<Actor> Actor::create(size_t id, int16_t kind, const Vector3<int32_t>& position, int16_t facing,
                            Context& ctx) {
    const auto& list = ctx.assets.characters;
    const auto found = std::find_if(list.begin(), list.end(), [kind](const Character& c) { return c.kind == kind; });
    if (found == list.end()) return fail("Missing actor definition");
    return from_definition(id, size_t(found - list.begin()), kind, position, facing, ctx);
}

// Two kinds can be in play: the definition's becomes the actor's kind, while the argument picks
// the body and becomes the mesh kind. A definition of kind 5 built with kind 9 acts as 5 and looks
// like 9. Through create the two are equal.
Result<Actor> Actor::from_definition(size_t id, size_t definition, int16_t kind, const Vector3<int32_t>& position,
                                     int16_t facing, Context& ctx) {
    // The definition and the body parts of the kind.
    if (definition >= ctx.assets.characters.size()) return fail("Missing actor definition");
    const Character& def = ctx.assets.characters[definition];
    const auto& bodies = ctx.assets.character_models();
    const auto body = bodies.find(kind);
    if (body == bodies.end()) return fail("Missing actor model");
    const auto& parts = body->second;

    // 2, 3. The pose and the first motion.
    morvek_core::motion::Motion motion;
    // The pose and motion are made before the scene is touched, so a failure here can return
    // directly with nothing to put back.
    motion.pose = MORVEK_TRY(morvek_core::motion::Pose::create(parts));
    if (motion.change(0, def.motions, ctx.assets.registrations, ctx.assets.clips()) ==
        morvek_core::motion::ClipChange::Missing)
        return fail("Actor has no initial motion");

    // The terrain at the world origin.
    const terrain::Probe map = MORVEK_TRY(
        terrain::vector(ctx.assets.terrain, ctx.terrain, {0, 0, 0}, def.width(), terrain::kRaisedStart));

    // From here on the scene and the collision table change; a failure puts
    // both back, so no slot names an actor that never joined the roster.
    const size_t scene_length = ctx.scene.models.size();
    // Set only once the collision slot exists, so that undo never removes a slot that was not
    // inserted.
    std::optional<size_t> waist;
    // The slot goes first, while the waist model it belongs to is still in the scene; then the cut
    // to the old length drops the root, the parts and the weapon models. The result of the removal
    // is ignored so that the caller gets the first error.
    const auto undo = [&](morvek_assets::Error error) -> morvek_assets::Error {
        if (waist) (void)ctx.collision.remove(ctx.scene, *waist);
        ctx.scene.models.resize(scene_length);
        return error;
    };
    // MORVEK_TRY returns from the function around it. Inside this lambda each failure therefore
    // ends at one place below, where undo runs; used directly in from_definition it would skip
    // undo.
    const auto attempt = [&]() -> Result<Actor> {
        // The root model.
        Actor a;
        a.root_model = ctx.scene.add(0, Matrix::identity());
        ctx.scene.models[a.root_model].flags = kRootTests;
        ctx.scene.models[a.root_model].point = {0, int16_t(def.height() / 2 * -1), 0};

        // One model per body part under the root.
        a.models = motion.pose.bind(ctx.scene, a.root_model, ctx.math);
        if (a.models.empty()) return fail("Actor model has no waist");

        // The waist's collision slot.
        const size_t slot = MORVEK_TRY(ctx.collision.insert(ctx.scene, a.models[kWaist]));
        waist = a.models[kWaist];
        collision::Slot& s = ctx.collision.slots[slot];
        s.owner = collision::owner::Actor{id};
        s.extent = {int16_t(def.width() / 2), int16_t(def.height() / 2), int16_t(def.width() / 2)};
        // The slot hangs on the waist, so the waist's own height is taken out again. With a height
        // of 1800 and a waist offset of -1000 this gives -900 + 1000 = 100; added to the waist's
        // -1000 it is -900, the y of the root model's point.
        s.offset = {0, wrap::to_i16(-(def.height() / 2) - parts.front().offset[1]), 0};
        if (def.kind == 134 || def.kind == 137) s.offset = kLowSlotOffset;

        // Every field.
        a.id = id;
        a.render_mask = 0xFFFFFFFFu;
        a.kind = def.kind;
        a.mesh_kind = kind;
        a.drawn_mesh_kind = kind;
        a.definition = definition;
        a.position = position;
        a.rotation = {0, facing, 0};
        a.health = def.health();
        a.max_health = def.health();
        a.status = state::State::Normal;
        a.map = map;
        a.motion = std::move(motion);
        a.home = {position.x, position.z};
        a.encounters = {0, true};

        // 9, 10. Weapons and the starting item.
        MORVEK_TRY(a.setup_weapons(ctx.assets, ctx.scene));
        if (a.kind == 135) a.inventory[3] = 1;

        // 11, 12. Down onto the floor; the root follows.
        a.position.y = MORVEK_TRY(terrain::level(ctx.assets.terrain, ctx.terrain, a.position, terrain::kRaisedStart));
        // Taken only now because setup_weapons adds models, and a reference from before that could
        // be left dangling when the table grows.
        scene::Model& root = ctx.scene.models[a.root_model];
        root.set_local(a.root(ctx.math));
        root.flags &= uint16_t(~kFlagWord);

        // The kind's starting stance.
        if (heroic(a.kind)) {
            a.attribute |= kCombatMode;
            MORVEK_TRY(a.equip(ctx, true));
            // Two failures are possible: an error from enter passes through MORVEK_TRY, and a
            // plain false becomes the error below. Both abandon the actor.
            if (!MORVEK_TRY(a.enter(ctx, kStartingStance, 1)))
                return fail(format("Actor kind {} has no starting stance (action 0x0501)", a.kind));
        } else if (a.kind == 166 || a.kind == 167) {
            a.attribute |= kNoFall;
        }

        // Runs last because it reads the position, pose and weapon slots settled above.
        MORVEK_TRY(a.initialize_rendered(ctx.scene, ctx.math));
        return a;
    };
    auto made = attempt();
    if (!made.ok()) return undo(std::move(made).take_error());
    return made;
}

Matrix Actor::root(const math::Math& math) const {
    Matrix m;
    m.rotation = math.rotate_yxz({rotation[0], rotation[1], rotation[2]});
    m.translation = position;
    return m;
}

// Reads the centre stored in the waist's collision slot and does not work it out from the actor's
// position, so it is as current as the collision table.
Result<Vector3<int32_t>> Actor::collision_center(const Context& ctx) const {
    if (models.empty()) return fail("Actor model has no waist");
    if (models[kWaist] >= ctx.scene.models.size()) return fail("Missing coordinate");
    // Read through const views: a read must not renew the model's or the
    // slot's change stamp.
    const auto slot = std::as_const(ctx.scene.models)[models[kWaist]].slot;
    if (!slot || *slot >= ctx.collision.slots.size()) return fail("Actor waist has no collision slot");
    return std::as_const(ctx.collision.slots)[*slot].position;
}

std::optional<game::sheathing::Settings> Actor::sheathed_settings() const {
    if (!sheathing || (attribute & kWeaponDrawn)) return std::nullopt;
    return sheathing->settings;
}

// Fills the part matrices and weapon offsets straight from the pose and the local matrices,
// without needing world matrices from the scene. Parts come before weapons, because a weapon's
// offset builds on the matrix of the part that holds it.
Status Actor::initialize_rendered(const scene::Scene& scene, const math::Math& math) {
    drawn_mesh_kind = mesh_kind;
    const Matrix base = root(math);
    auto& frames = part_matrices.edit();
    frames = motion.pose.matrices(math, base);
    const auto part_of = [this](size_t model) -> std::optional<size_t> {
        const auto found = std::find(models.begin(), models.end(), model);
        if (found == models.end()) return std::nullopt;
        return size_t(found - models.begin());
    };

    // With severed parts the pose's hierarchy no longer holds, so each matrix is rebuilt from the
    // parent its model has in the scene. A parent among the actor's parts gives its frame, model 0
    // gives the identity, and anything else, or no parent, gives the actor's root. Parts are taken
    // in ascending order, so part 3 under part 1 sees the frame just rebuilt for part 1.
    if (severed) {
        for (size_t i = 0; i < models.size(); ++i) {
            if (i >= frames.size()) return fail(format("Actor has no body part {}", i));
            const scene::Model& m = *MORVEK_TRY(scene_model(scene, models[i]));
            Matrix parent = base;
            if (m.parent) {
                if (const auto j = part_of(*m.parent); j && *j < frames.size())
                    parent = frames[*j];
                else if (*m.parent == 0)
                    parent = Matrix::identity();
            }
            frames[i] = Matrix::compose(parent, m.local);
        }
    }

    // A weapon that is detached, or whose parent is not one of the actor's parts, keeps the offset
    // it had.
    for (auto& w : weapons) {
        if (!w) continue;
        const scene::Model& m = *MORVEK_TRY(scene_model(scene, w->model));
        if (!m.parent) continue;
        const auto j = part_of(*m.parent);
        if (!j || *j >= frames.size()) continue;
        w->offset = Matrix::compose(frames[*j], m.local);
    }
    return {};
}

// ---------------------------------------------------------------------------
// Weapons

Status Actor::weapon(const MissionAssets& assets, scene::Scene& scene, size_t part, int16_t id, bool hitbox,
                     size_t hand, size_t slot) {
    // The hitbox is set before the model test, so an id without a model still gives the hand its
    // hitbox. The slot then stays as it was, and that counts as success.
    if (hitbox) hitboxes[hand] = hitbox_row(assets, id);
    if (!assets.weapons.models->contains(id)) return {};
    if (part >= models.size()) return fail("Missing weapon attachment part");
    const size_t model = scene.add(models[part], Matrix::identity());
    weapons[slot] = actor::weapon::Weapon{id, model, Matrix::identity(), actor::weapon::kAttachedGrip};
    return {};
}

Status Actor::setup_weapons(const MissionAssets& assets, scene::Scene& scene) {
    const Character& def = *MORVEK_TRY(character(assets));
    const uint16_t style = def.weapon();
    const auto s = int16_t(style);
    // An empty hand means that no hitbox is set; the 0 passed in its place is then not used.
    const auto w = [&](size_t part, int16_t id, std::optional<size_t> hand, size_t slot) {
        return weapon(assets, scene, part, id, hand.has_value(), hand.value_or(0), slot);
    };
    constexpr std::optional<size_t> kNone;
    // Lays out the set as holstered: for styles that move, the hand weapons start in slots 2 and 3
    // and equip brings them to 0 and 1. Companion models follow the style number: style 22 puts 23
    // in slot 1, 24 in slot 0 and 22 in slot 2. A style not listed gives no weapons and no error.
    switch (style) {
        case 1:
        case 2:
            hitboxes[1] = hitbox_row(assets, s);
            hitboxes[0] = hitbox_row(assets, s);
            return {};
        case 3: hitboxes[0] = hitbox_row(assets, 3); return {};
        case 4:
            MORVEK_TRY(w(kRightHand, 4, 0, 2));
            return w(kLeftHand, 4, 1, 3);
        case 5:
        case 7:
            MORVEK_TRY(w(kWaist, int16_t(s + 1), kNone, 0));
            MORVEK_TRY(w(kRightHand, s, 0, 2));
            return w(kLeftHand, s, 1, 3);
        case 9:
        case 16:
        case 17:
        case 34:
        case 35:
        case 36:
        case 37:
        case 38:
        case 39:
        case 40:
        case 41: return w(kRightHand, s, 0, 0);
        case 10:
        case 32:
            MORVEK_TRY(w(kRightHand, s, 0, 0));
            return w(kLeftHand, int16_t(s + 1), 1, 1);
        case 12:
        case 19: return w(kRightHand, s, 0, 2);
        case 18:
            hitboxes[1] = hitbox_row(assets, 1);
            return w(kRightHand, 18, 0, 0);
        case 20:
            MORVEK_TRY(w(kRightHand, 20, 0, 2));
            return w(kBelowWaist, 21, kNone, 0);
        case 22:
        case 25:
        case 28: {
            MORVEK_TRY(w(kWaist, int16_t(s + 1), kNone, 1));
            MORVEK_TRY(w(kWaist, int16_t(s + 2), kNone, 0));
            // The carried pair hangs a third of the body's width to the side.
            for (size_t slot : {size_t(0), size_t(1)}) {
                // A model missing from the weapon table leaves its slot empty, which is allowed.
                if (!weapons[slot]) continue;
                scene::Model& m = *MORVEK_TRY(scene_model(scene, weapons[slot]->model));
                Matrix local = m.local;
                local.translation = {def.width() / 3, 0, 0};
                m.set_local(local);
            }
            return w(kRightHand, s, 0, 2);
        }
        case 31:
            MORVEK_TRY(w(kRightHand, 31, 0, 2));
            MORVEK_TRY(w(kLeftHand, 31, 1, 3));
            return w(kWaist, 45, kNone, 0);
        case 42:
            MORVEK_TRY(w(kRightHand, 42, 0, 2));
            MORVEK_TRY(w(kLeftHand, 43, kNone, 1));
            return w(kLeftHand, 44, kNone, 0);
        case 48:
        case 49: return w(kRightHand, s, kNone, 0);
        case 50:
            MORVEK_TRY(w(kRightHand, 50, kNone, 0));
            MORVEK_TRY(w(kBelowWaist, 52, kNone, 1));
            return w(kLeftHand, 51, kNone, 2);
        case 53:
            MORVEK_TRY(w(kRightHand, 53, 0, 0));
            MORVEK_TRY(w(kBelowWaist, 55, kNone, 1));
            return w(kLeftHand, 54, kNone, 2);
        default: return {};
    }
}

Status Actor::equip(Context& ctx, bool armed) {
    // A pose swap still in force is reversed first, even when the drawn state is already right.
    // Left in place, it would be cancelled by the exchange of slots 0 and 2 below, and the wrong
    // weapon would end up in slot 0.
    if (pose_swap) {
        exchange(weapons, 0, 2);
        pose_swap = false;
    }
    const bool drawn = (attribute & kWeaponDrawn) != 0;
    if (armed == drawn) return {};
    attribute ^= kWeaponDrawn;
    if (!draw_style) {
        const uint16_t s = MORVEK_TRY(character(ctx.assets))->weapon();
        // The drawn bit has already changed at this point; for these styles only the slots stay
        // put.
        if (s >= kMovableStyles) return {};
        // Style 5 goes from 6, empty, 5, 5 in slots 0 to 3 to 5, 5, 6, empty when drawn, and the
        // same exchanges take it back.
        switch (s) {
            case 12:
            case 19:
            case 20:
            case 22:
            case 25:
            case 28: exchange(weapons, 0, 2); break;
            case 4:
            case 5:
            case 7:
            case 31:
                exchange(weapons, 0, 2);
                exchange(weapons, 1, 3);
                break;
            default: break;
        }
        return {};
    }
    // A draw style set on the actor takes precedence over the weapon style of its definition.
    switch (*draw_style) {
        case Draw::Single: exchange(weapons, 0, 2); break;
        case Draw::Twin:
            exchange(weapons, 0, 2);
            exchange(weapons, 1, 3);
            break;
        case Draw::Fixed: break;
    }
    return {};
}

// Gives the actor a fresh weapon set while reusing the scene models in the caller's pool, so
// repeated rebuilds with the same pool do not lengthen the scene. Indices already in the pool must
// be valid in the scene.
Status Actor::rebuild_weapons(Context& ctx, std::vector<size_t>& pool) {
    constexpr size_t kPooled = kWeaponSlots;
    // 1, 2. Every weapon model joins the pool, filled up to five.
    for (const auto& w : weapons)
        if (w && std::find(pool.begin(), pool.end(), w->model) == pool.end()) pool.push_back(w->model);
    while (pool.size() < kPooled) pool.push_back(ctx.scene.add(std::nullopt, Matrix::identity()));
    // Pooled models start detached.
    for (size_t index : pool) {
        scene::Model& m = *MORVEK_TRY(scene_model(ctx.scene, index));
        m.parent = std::nullopt;
        m.flags = 0;
        m.tick = 0;
    }
    // No weapons.
    const bool drawn = (attribute & kWeaponDrawn) != 0;
    weapons = {};
    draw_style = std::nullopt;
    pose_swap = false;
    hitboxes = {};
    // setup_weapons lays out a holstered set, so the bit must say so too. If it stayed set, the
    // closing equip would see nothing to do and leave the drawn weapons in their carry slots.
    attribute &= uint16_t(~kWeaponDrawn);
    // 5-7. The new set, moved onto the pooled models.
    const size_t length = ctx.scene.models.size();
    MORVEK_TRY(setup_weapons(ctx.assets, ctx.scene));
    size_t next = 0;
    for (auto& w : weapons) {
        if (!w) continue;
        if (next == pool.size()) break;
        const size_t target = pool[next++];
        // Copies the whole model, parent and local matrix included. With a length of 40 and a pool
        // starting 12, 13, 30, style 22 adds 40, 41 and 42; slots 0, 1 and 2 hold 41, 40 and 42,
        // which move to 12, 13 and 30.
        ctx.scene.models[target] = ctx.scene.models[w->model];
        w->model = target;
    }
    // Drops the temporary models, now that no slot names them. Cutting earlier would lose them
    // before they were copied.
    ctx.scene.models.resize(length);
    return equip(ctx, drawn);
}

// ---------------------------------------------------------------------------
// The terrain swap

Status Context::swap_orvan_terrain() {
    // Both checks come before the swap, so a failure leaves the terrain as it was. The contents
    // trade places, so a second call brings the first terrain back.
    if (!assets.orvan_terrain) return fail("Missing Orvan terrain");
    const auto& rows = assets.orvan_terrain->rows;
    // True for an empty table as well, so having no rows and having only rows with a zero count
    // fail alike.
    if (std::none_of(rows.begin(), rows.end(), [](const auto& r) { return r.count > 0; }))
        return fail("Empty Orvan terrain");
    std::swap(assets.terrain, *assets.orvan_terrain);
    // The cursor belongs to the terrain it was made from, so it is made anew for the one just
    // swapped in.
    terrain = terrain::Cursor(assets.terrain);
    return {};
}

}  // namespace morvek_core::actor
