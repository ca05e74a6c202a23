/*
 * Applies the player's chosen body, moves, weapon and voice, in play and in cutscenes, and saves
 * and checks what was applied. In play, sync_optional resolves the settings to library bodies and
 * calls rebuild only when the derived Selection changed; rebuild starts from the original saved at
 * the first change, so choices never pile up. A body from a model pack is carried separately as a
 * Custom that shares the pack. The cutscene Override changes no scene data: it records which
 * models, skin and attachments to replace. Both overrides are compared with the settings first, so
 * an unchanged choice costs little.
 */
#include "pc/morvek2/native/models.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "assets/morvek2/characters.h"
#include "assets/shared.h"
#include "core/morvek2/world/assets.h"
#include "core/game/game.h"
#include "core/morvek2/world/world.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/effects/ribbon.h"
#include "core/motion/pose.h"
#include "pc/morvek2/convert.h"
#include "pc/morvek2/native/session.h"
#include "pc/morvek2/native/story.h"
#include "pc/session/options.h"
#include "pc/settings/settings.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::models {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

// The flag goes first, so a reader knows whether a pointer follows. A held but null voice would
// still be written as held; Override::validate_state refuses that form.
Status capture_voice(morvek_assets::checkpoint::Capture& capture,
                     const std::optional<std::shared_ptr<const VoiceSet>>& voice) {
    const bool held = voice.has_value();
    MORVEK_TRY(capture.value(held));
    if (held) MORVEK_TRY(capture.shared_arc(*voice));
    return {};
}

}  // namespace

// The pack is encoded into a separate writer first, so a pack that fails halfway leaves no partial
// bytes behind: only the name and a 0 byte are written. Such a value reads back without a pack,
// which validate_state refuses.
void Custom::codec_write(morvek_assets::codec::Writer& w) const {
    morvek_assets::codec::write(w, name);
    morvek_assets::codec::Writer form;
    const bool written = pack && pack->codec_write(form).ok();
    w.byte(written ? 1 : 0);
    if (written) w.bytes.insert(w.bytes.end(), form.bytes.begin(), form.bytes.end());
}

// Everything is read into a local value and moved over at the end, so a failed read leaves this
// object as it was.
Status Custom::codec_read(morvek_assets::codec::Reader& r) {
    Custom read;
    MORVEK_TRY(morvek_assets::codec::read(r, read.name));
    std::optional<visuals::pack::Pack> held;
    MORVEK_TRY(morvek_assets::codec::read(r, held));
    if (held) read.pack = std::make_shared<const visuals::pack::Pack>(std::move(*held));
    *this = std::move(read);
    return {};
}

// A name without the pack prefix is no error and gives none. With the prefix, a missing pack, an
// unknown name or an invalid body fails, so a returned Custom has a non-null pack that contains
// its name.
Result<std::optional<Custom>> Custom::selected(std::string_view player_model,
                                               const std::shared_ptr<const visuals::pack::Pack>& bodies) {
    if (!player_model.starts_with(kPackPrefix)) return std::optional<Custom>();
    const std::string name(player_model.substr(kPackPrefix.size()));
    // Without bodies the iterator is only a default-constructed placeholder. The null test on the
    // next line must come first, since it keeps that iterator from being compared.
    const auto found = bodies ? bodies->player_models.find(name) : decltype(bodies->player_models.end()){};
    if (!bodies || found == bodies->player_models.end())
        return fail("Selected body is missing from the model folder");
    MORVEK_TRY(found->second.validate());
    return std::optional<Custom>(Custom{name, bodies});
}

// The tests run from cheap to costly: presence, name, pack pointer, and only then the packs'
// bytes. Two equal pointers, both null included, end the comparison before any bytes are read.
Result<bool> Custom::same_resources(const std::optional<Custom>& a, const std::optional<Custom>& b) {
    if (!a || !b) return !a && !b;
    if (a->name != b->name) return false;
    if (a->pack == b->pack) return true;
    if (!a->pack || !b->pack) return false;
    return visuals::pack::same_bytes(*a->pack, *b->pack);
}

namespace {

// Models and skins share this key: part 2 of a body named x is player/x/2.
std::string part_key(std::string_view name, size_t part) {
    return "player/" + std::string(name) + "/" + std::to_string(part);
}

// Width × height × 4 without overflow: a product of 2^62 or more fails.
bool sized(const visuals::pixels::SharedImage& image) {
    if (!image || image->width == 0 || image->height == 0) return false;
    const uint64_t texels = uint64_t(image->width) * uint64_t(image->height);  // below 2^64
    if (texels >= (uint64_t(1) << 60)) return false;
    // A 2 by 3 image must hold exactly 24 elements; a longer buffer is refused as well as a
    // shorter one.
    return image->pixels.size() == texels * 4;
}

// Whether a pack's writer takes it, asked once per pack object: packs are
// immutable, and every rewind frame captures the same one.
Status writable(const std::shared_ptr<const visuals::pack::Pack>& pack) {
    static std::weak_ptr<const visuals::pack::Pack> checked;
    static Status answer;
    // The weak pointer does not keep the pack alive, but it does hold its ownership record, so a
    // later pack cannot be taken for the one checked. The owner comparison comes first and spares
    // the lock when the packs differ. Failures are remembered too.
    if (!checked.owner_before(pack) && !pack.owner_before(checked) && checked.lock() == pack) return answer;
    morvek_assets::codec::Writer form;
    answer = pack->codec_write(form);
    checked = pack;
    return answer;
}

}  // namespace

// Checks a restored value before use: the named body must exist in the pack, each of its parts
// needs a model under its part_key, and a part that declares a skin needs that as well. Images and
// patches are checked across the whole pack, not just for this body.
Status Custom::validate_state() const {
    if (!pack) return fail("Missing saved custom player model");
    const auto body = pack->player_models.find(name);
    if (body == pack->player_models.end()) return fail("Missing saved custom player model");
    MORVEK_TRY(body->second.validate());
    for (size_t i = 0; i < body->second.parts.size(); ++i) {
        const std::string key = part_key(name, i);
        if (!pack->models.contains(key) || (body->second.parts[i].skin && !pack->skins.contains(key)))
            return fail("Missing saved custom player geometry");
    }
    for (const auto* images : {&pack->textures, &pack->images})
        for (const auto& [key, image] : *images)
            if (!sized(image)) return fail("Invalid saved custom player texture");
    for (const auto& [identity, patches] : pack->model_patches)
        for (const visuals::model_patch::Patch& patch : patches) MORVEK_TRY(patch.validate());
    return {};
}

// Unlike codec_write, which drops a pack it cannot encode, this fails before the pack's flag is
// recorded, so the capture never holds a pack its writer refused.
Status Custom::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(name));
    if (pack) MORVEK_TRY(writable(pack));
    MORVEK_TRY(capture.value(pack != nullptr));
    if (pack) MORVEK_TRY(capture.shared_arc(pack));
    return {};
}

// The voice is an optional around a pointer, so both levels are tested before the dialect is read;
// either one empty gives null, as does an absent custom body.
nlohmann::json Override::diagnostic_snapshot() const {
    nlohmann::json out = nlohmann::json::object();
    out["body"] = selection.body;
    out["custom"] = custom ? nlohmann::json(custom->name) : nlohmann::json(nullptr);
    out["moveset"] = selection.moveset;
    out["source_voice"] = source_voice && *source_voice
                              ? nlohmann::json(enum_names((*source_voice)->dialect)[size_t((*source_voice)->dialect)])
                              : nlohmann::json(nullptr);
    out["weapon"] = selection.weapon;
    return out;
}

// The fields go out in a fixed order, and each optional part has a presence flag before it, so a
// reader must take them in the same order.
Status Override::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(selection));
    MORVEK_TRY(capture.value(custom.has_value()));
    if (custom) MORVEK_TRY(custom->capture(capture));
    MORVEK_TRY(capture_voice(capture, source_voice));
    MORVEK_TRY(capture_voice(capture, moveset_voice));
    MORVEK_TRY(capture.value(original));
    MORVEK_TRY(capture.value(attachments));
    return capture.value(voice);
}

Status Override::validate_state(const morvek_core::morvek2::world::World& world,
                                const morvek_core::morvek2::world::assets::Assets& assets) const {
    constexpr std::string_view kInvalid = "Invalid saved original rig or weapon attachment";
    // Saved joints, attachments and weapon nodes are plain indices into this list, so each must be
    // below its size; a root equal to nodes is already refused. Empty attachment slots are
    // allowed.
    const size_t nodes = world.scene.models.size();
    if (original) {
        if (!assets.rigs.contains(original->actor.model)) return fail(std::string(kInvalid));
        const morvek_core::morvek2::rig::Rig& rig = original->rig;
        if (rig.root >= nodes) return fail(std::string(kInvalid));
        for (size_t node : rig.joints)
            if (node >= nodes) return fail(std::string(kInvalid));
        for (const std::optional<size_t>& slot : rig.attachments)
            if (slot && *slot >= nodes) return fail(std::string(kInvalid));
    }
    for (const std::vector<size_t>& part : attachments)
        for (size_t node : part)
            if (node >= nodes) return fail(std::string(kInvalid));
    // No voice is stored as an empty optional, never as a held null pointer, so the latter marks a
    // damaged save.
    for (const auto* voice : {&source_voice, &moveset_voice})
        if (*voice && !**voice) return fail(std::string(kInvalid));
    if (custom) MORVEK_TRY(custom->validate_state());
    return {};
}

namespace {

// Main-game character kinds whose moves need projectiles or boss scripts.
bool unsupported_kind(int16_t kind) { return kind == 48 || kind == 49 || kind == 50 || kind == 53; }

// The derived keys, borrowed from the settings.
std::string_view body_key(const settings::Settings& settings) {
    // A pack body gives an empty key: it is tracked through Custom and needs no rig from the
    // library.
    const std::string_view model = settings.player_model;
    return model.starts_with(kPackPrefix) ? std::string_view() : model;
}

// With the moves switched off the key is empty. Otherwise an empty moveset choice follows the
// player model, and a pack name passes through whole here, unlike in body_key.
std::string_view moveset_key(const settings::Settings& settings) {
    if (!settings.model_moveset) return {};
    return settings.moveset_model.empty() ? settings.player_model : settings.moveset_model;
}

// Both options count only while the model's moves are on, so toggling them with the moves off
// leaves the Selection equal and causes no rebuild.
morvek_core::game::moveset::Options masked_options(const settings::Settings& settings) {
    return {settings.model_moveset_options.player_movement && settings.model_moveset,
            settings.model_moveset_options.no_idle_taunts && settings.model_moveset};
}

Selection derived(const settings::Settings& settings) {
    return {std::string(body_key(settings)), std::string(moveset_key(settings)), settings.weapon_model,
            masked_options(settings)};
}

}  // namespace

namespace {

namespace m2 = morvek_core::morvek2;
namespace m2a = morvek_assets::morvek2;
using visuals::appearance::library::Body;

// Both the rig table and the model sources use this one name, so a new converted body replaces the
// last one.
constexpr std::string_view kOverrideModel = "override-player";
constexpr std::string_view kMissingDefinition = "Missing Morvek 2 actor definition";
constexpr std::string_view kMissingJoint = "Missing Morvek 2 weapon joint";

morvek_core::math::Matrix identity() { return {}; }

// Steps 13 to 33: the player rebuilt from its saved original for the
// resolved bodies. What was done before a failure stays.
Status rebuild(Session& session, morvek_core::game::Game* donor, const Body* body, const Body* moveset_source,
               const Body* weapon_body, const Selection& wanted) {
    // The caller has already made sure that a player exists and that it is alive, in a plain state
    // and in free play; the player is dereferenced below without another test.
    Override& applied = session.player_model;
    m2::world::World& world = session.world;
    m2::world::assets::Assets& assets = session.assets;
    m2a::registry::Registry& registry = assets.resources.registry;
    const size_t slot = world.player_id;
    m2::actor::Actor& actor = *world.player();
    m2::rig::Rig& rig = world.instances.at(slot).rig;
    // A change of weapon alone leaves this false and keeps the joints, motion, position and turn
    // rate as they are.
    const bool rig_change = wanted.body != applied.selection.body || wanted.moveset != applied.selection.moveset ||
                            !(wanted.options == applied.selection.options);
    // Saved once, before anything is altered. Later rebuilds find it set and start from it again,
    // so going from one override to another never takes the first one for the original.
    if (!applied.original) {
        const m2a::registry::Actor* own = registry.actor(actor.kind);
        if (!own) return fail(std::string(kMissingDefinition));
        applied.original = Original{*own, rig, actor.turn, (actor.flags & m2::actor::kWeaponDrawn) != 0};
    }
    const Original& original = *applied.original;
    std::vector<morvek_assets::model::Part> parts;
    if (body) {
        const auto host = assets.rigs.find(original.actor.model);
        if (host == assets.rigs.end()) return fail(std::string(kMissingDefinition));
        parts = MORVEK_TRY(convert::native_parts(*body, (*host->second).parts));
    }
    // Works on a copy of the original definition. Kind -1 marks it as the override's record, the
    // number the registry and the motion selection use for it further down.
    m2a::registry::Actor record = original.actor;
    record.kind = -1;
    convert::Attacks attacks;
    std::optional<std::vector<m2a::weapons::Part>> weapon_parts;
    if (moveset_source) {
        // Moves that are not imported are taken from a running donor game, which must first have
        // this moveset applied; imported ones can do without it.
        if (!moveset_source->imported) {
            if (!donor) return fail("Connect the M1 disc to use this moveset");
            MORVEK_TRY(moveset_source->apply_moveset(*donor, false, false));
        }
        attacks = MORVEK_TRY(
            convert::convert_moves(*moveset_source, donor, record, assets, wanted.options.player_movement));
        // A negative weapon id marks a weapon made by conversion, so its parts are built here.
        // With an id of 0 or more, weapon_parts stays empty unless a weapon body fills it below.
        if (record.weapon() < 0)
            weapon_parts =
                MORVEK_TRY(convert::convert_weapons(*moveset_source, donor, record.weapon(), attacks, assets));
    } else {
        registry.replace_imported_weapon_events({});
    }
    if (weapon_body) {
        // Parts with a positive radius are carried over from the current weapon. They must be
        // gathered before set_weapon replaces the id they are found by.
        std::vector<m2a::weapons::Part> kept;
        for (const m2a::weapons::Part& part : assets.resources.weapons.parts)
            if (part.id == record.weapon() && part.radius > 0) kept.push_back(part);
        // The sign bit marks the id as converted and the draw kind goes in from bit 8 up: kind 2
        // gives 0x8200. This replaces any weapon the moveset brought.
        const uint16_t kind = uint16_t(weapon_body->equipment->draw);
        record.set_weapon(int16_t(uint16_t(0x8000 | (kind << 8))));
        weapon_parts = MORVEK_TRY(
            convert::convert_equipment(*weapon_body->equipment, record.weapon(), std::move(kept), assets));
    }
    // The converted body is stored under its own name, so the original rig stays available to
    // convert against and to return to. Without a body both entries are removed and record.model
    // still names the original.
    const std::string override_model(kOverrideModel);
    if (body) {
        assets.model_sources[override_model] = convert::native_sources(*body, parts.size());
        m2a::characters::Rig worn;
        worn.parts = parts;
        worn.vram = *body->vram;
        assets.rigs.insert_or_assign(override_model, std::move(worn));
        record.model = override_model;
    } else {
        assets.model_sources.erase(override_model);
        assets.rigs.erase(override_model);
    }
    // With no converted weapon left, the imported models are taken out of the shared weapon table
    // by name before the list of those names is cleared; the other order would strand them there.
    if (!weapon_parts) {
        for (const auto& [name, model] : assets.imported_models) assets.weapon_models.erase(name);
        assets.imported_models.clear();
    }
    // A reference to the part list is held to the end of the function, so the rigs table must not
    // change after this.
    const auto character = assets.rigs.find(record.model);
    if (character == assets.rigs.end()) return fail(std::string(kMissingDefinition));
    const std::vector<morvek_assets::model::Part>& character_parts = (*character->second).parts;
    std::optional<m2::motion::Motion> motion;
    morvek_core::math::Vector3<int32_t> root{};
    // Both are obtained before the scene and rig are altered: the root position has to come from
    // the old pose, and a failure here leaves the joints untouched.
    if (rig_change) {
        motion = MORVEK_TRY(m2::motion::Motion::create(character_parts));
        root = MORVEK_TRY(rig.root_position(actor, world.scene));
    }
    // Ribbons drawn from this player's weapon follow attachments that are about to change, so they
    // are dropped. Other effects, and ribbons of other actors, stay.
    std::erase_if(world.effects.effects, [slot](const m2::effects::Effect& effect) {
        const auto* ribbon = std::get_if<m2::effects::ribbon::Ribbon>(&effect);
        if (!ribbon) return false;
        const auto* weapon = std::get_if<m2::effects::ribbon::source::Weapon>(&ribbon->source);
        return weapon && weapon->actor == slot;
    });
    MORVEK_TRY(actor.set_weapon(rig, slot, world.collision, assets.resources, 3));
    MORVEK_TRY(world.collision.compute([&world](size_t model) { return world.scene.world(model); }));
    if (rig_change) {
        // Only x and z move to where the old rig's root stood; y is kept.
        actor.position.x = root.x;
        actor.position.z = root.z;
        actor.velocity = {};
    }
    actor.attack = m2::actor::Attack{};
    // The state and the drawn flag are read before the flags are cleared, because the idle action
    // and the final redraw depend on what the player was doing.
    const m2::actor::State state = actor.state;
    const bool drawn = (actor.flags & m2::actor::kWeaponDrawn) != 0;
    actor.flags &= ~(m2::actor::kWeaponDrawn | m2::actor::kAlternateGrip);
    // The joint list only grows: surplus joints of a larger earlier body stay in the scene and are
    // reused later, so saved node indices remain valid.
    if (rig_change) {
        while (rig.joints.size() < character_parts.size()) rig.joints.push_back(world.scene.add(rig.root, identity()));
        for (size_t i = 0; i < character_parts.size(); ++i) {
            // Parents are matched by part number, not by list position. A part whose parent number
            // is not found hangs from the rig's root.
            size_t parent = rig.root;
            for (size_t j = 0; j < character_parts.size(); ++j)
                if (character_parts[j].number == character_parts[i].parent) {
                    parent = rig.joints[j];
                    break;
                }
            morvek_core::scene::Model& node = world.scene.models.at(rig.joints[i]);
            morvek_core::math::Matrix local;
            local.translation = {character_parts[i].offset[0], character_parts[i].offset[1],
                                 character_parts[i].offset[2]};
            // Each joint is reset to its part's bare offset, which clears the rotation left by the
            // previous body; the motion chosen below then poses it.
            node.parent = parent;
            node.set_local(local);
            node.point = {};
        }
    }
    const bool overridden = weapon_body || moveset_source || body;
    if (!overridden) {
        actor.definition_override = {};
    } else {
        // The previous override's record goes first, so the registry holds at most one record of
        // kind -1 and a lookup cannot find an outdated one.
        std::erase_if(registry.actors, [](const m2a::registry::Actor& a) { return a.kind == -1; });
        registry.actors.push_back(record);
        m2::actor::Override made;
        made.kind = -1;
        made.attacks = std::move(attacks);
        made.body_flag = wanted.options.no_idle_taunts;
        // Set only for moves that come from the donor game, not for imported ones.
        made.moveset_flag = moveset_source && !moveset_source->imported;
        actor.definition_override = std::move(made);
    }
    if (weapon_parts) {
        rig.attachments = {};
        // Nodes created for earlier weapons are kept and reused. The list never shrinks, so
        // switching weapons back and forth does not add scene nodes each time.
        if (applied.attachments.size() < weapon_parts->size()) applied.attachments.resize(weapon_parts->size());
        for (size_t i = 0; i < weapon_parts->size(); ++i) {
            const m2a::weapons::Part& part = (*weapon_parts)[i];
            if (!part.model) continue;
            const auto model = assets.weapon_models.find(*part.model);
            // The part's kind indexes the attachment slots and its joint indexes the rig, and both
            // come from converted data, so they are checked before use.
            if (model == assets.weapon_models.end() || part.kind >= rig.attachments.size() ||
                part.joint >= rig.joints.size())
                return fail(std::string(kMissingJoint));
            // Node 0 is the mount and the rest carry the model's parts, so a model of 3 parts
            // needs 4 nodes.
            std::vector<size_t>& nodes = applied.attachments[i];
            while (nodes.size() <= model->second.size()) nodes.push_back(world.scene.add(std::nullopt, identity()));
            morvek_core::scene::Model& hung = world.scene.models.at(nodes[0]);
            // The mount sits on the joint with no offset of its own. The pose is published over
            // the nodes after it, limited to the model's size because a reused list may be longer.
            hung.parent = rig.joints[part.joint];
            hung.set_local(identity());
            const morvek_core::motion::Pose pose = MORVEK_TRY(morvek_core::motion::Pose::create(model->second));
            world.scene.models.at(nodes[1]).parent = nodes[0];
            MORVEK_TRY(pose.publish(world.scene, std::span(nodes).subspan(1), assets.resources.math, 0xFFFFFFFFu,
                                    model->second.size()));
            rig.attachments[part.kind] = nodes[0];
        }
    } else {
        // The original attachments may have been saved with the weapon drawn, while the drawn flag
        // has just been cleared. Swapping the slots brings them in line with that flag; an
        // original id of 0x0205 has layout 2 and swaps both pairs.
        rig.attachments = original.rig.attachments;
        const uint16_t layout = (uint16_t(original.actor.weapon()) >> 8) & 0xF;
        if (original.drawn && (layout == 1 || layout == 2)) {
            std::swap(rig.attachments[0], rig.attachments[3]);
            if (layout == 2) std::swap(rig.attachments[1], rig.attachments[4]);
        }
    }
    if (rig_change) {
        // Crouching wins over a drawn weapon. The action is looked up for kind -1 when an override
        // is active, which is why its record had to enter the registry first.
        const int16_t idle = state == m2::actor::State::Crouched ? 0x200 : drawn ? 0x100 : 0x000;
        const int16_t kind = actor.definition_override ? int16_t(-1) : actor.kind;
        const std::optional<int16_t> clip =
            MORVEK_TRY(motion->select(idle, kind, registry, *assets.resources.clips));
        if (!clip) return fail("Missing override idle");
        // The new motion is installed only once a clip was found for it.
        actor.motion = std::move(*motion);
        actor.state = MORVEK_TRY(m2::actor::State::from_action(idle));
        // Without a moveset the saved turn rate returns, which also undoes the rate of an earlier
        // moveset.
        actor.turn = moveset_source ? record.turn() : original.turn_rate;
    }
    // The weapon was put away for the rebuild; a player who had it drawn gets it back now that the
    // new attachments are in place.
    if (drawn) MORVEK_TRY(actor.set_weapon(rig, slot, world.collision, assets.resources, 0));
    // The body collision is tied to joint 0, so it is set only after the joints have been rebuilt.
    if (rig_change) MORVEK_TRY(actor.set_body_collision(rig.joints.at(0), slot, world.collision, true));
    const m2::actor::ModelBounds bounds = MORVEK_TRY(m2::actor::model_bounds(character_parts));
    world.instances.at(slot).bounds_height = bounds.height;
    MORVEK_TRY(world.publish(slot, assets));
    // The revision wraps from UINT32_MAX to 1, so 0 never comes back as a revision.
    world.model_revision = world.model_revision == UINT32_MAX ? 1 : world.model_revision + 1;
    return {};
}

}  // namespace

// Takes the cheapest path that fits: nothing but the custom body when the settings are already
// current, voices alone when the Selection is equal, else a full rebuild. The result tells whether
// the body or custom look changed; a change of voice alone gives false.
Result<bool> Override::sync_optional(Session& session, morvek_core::game::Game* donor,
                                     const visuals::appearance::library::Library& library,
                                     const std::shared_ptr<const visuals::pack::Pack>& bodies,
                                     const settings::Settings& settings) {
    using visuals::appearance::library::Body;
    Override& applied = session.player_model;
    std::optional<Custom> custom = MORVEK_TRY(Custom::selected(settings.player_model, bodies));
    // Compares the pack by pointer, so a reloaded pack counts as a change even with equal
    // contents.
    const bool custom_changed = (custom || applied.custom) &&
                                !(custom && applied.custom && custom->name == applied.custom->name &&
                                  custom->pack == applied.custom->pack);
    // current compares the custom body by name only, so the fresh Custom is stored here to pick up
    // a reloaded pack.
    if (applied.current(settings)) {
        applied.custom = std::move(custom);
        return custom_changed;
    }
    const Body* moveset_body = MORVEK_TRY(library.moveset(settings));
    const Body* moveset_source = nullptr;
    // A moveset whose character is missing or unsupported leaves moveset_source null. That is an
    // error only for an explicitly chosen moveset, as tested further down.
    if (moveset_body)
        if (const auto character = moveset_body->moveset_character(); character && !unsupported_kind(character->kind))
            moveset_source = moveset_body;
    const Body* weapon_body = MORVEK_TRY(library.weapon(settings.weapon_model));
    std::shared_ptr<const VoiceSet> source = MORVEK_TRY(library.voice_in(settings.voice_model, 3));
    // An explicit voice wins over the moveset's. For the moves it is the weapon body's voice that
    // comes before the moveset's.
    if (!source && moveset_source) source = moveset_source->moveset_voice();
    std::shared_ptr<const VoiceSet> moves_voice = weapon_body      ? weapon_body->moveset_voice()
                                                  : moveset_source ? moveset_source->moveset_voice()
                                                                   : nullptr;
    // Turns a null pointer into an empty optional, the only form of no voice that validate_state
    // accepts.
    const auto held = [](std::shared_ptr<const VoiceSet> voice) {
        return voice ? std::optional(std::move(voice)) : std::nullopt;
    };
    // Voices and custom bodies never rebuild the player.
    const Selection wanted = derived(settings);
    if (applied.selection == wanted) {
        applied.source_voice = held(std::move(source));
        applied.moveset_voice = held(std::move(moves_voice));
        applied.voice = settings.voice_model;
        applied.custom = std::move(custom);
        return custom_changed;
    }
    const morvek_core::morvek2::actor::Actor* player = session.world.player();
    // At a bad moment nothing is stored, not even the voice or custom body, so the settings stay
    // out of date and the next call tries again.
    if (!player || player->health <= 0 || player->state.value() > morvek_core::morvek2::actor::State::Crouched ||
        !session.world.free_play())
        return false;
    const Body* body = nullptr;
    if (!wanted.body.empty()) {
        body = library.get(wanted.body);
        if (!body) return fail("Selected model is unavailable");
    }
    // Only an explicit moveset choice fails here. When the moves merely follow the body, an
    // unsupported character keeps the original moves and the body change goes ahead.
    if (!settings.moveset_model.empty() && settings.model_moveset && !moveset_source)
        return fail(
            "This moveset needs projectile or boss-script support that is not connected to native M2 yet. Its "
            "appearance can still be selected.");
    MORVEK_TRY(rebuild(session, donor, body, moveset_source, weapon_body, wanted));
    // Recorded only after rebuild succeeded. After a failure the old Selection remains, so the
    // next call still sees a difference and rebuilds again.
    applied.source_voice = held(std::move(source));
    applied.moveset_voice = held(std::move(moves_voice));
    applied.voice = settings.voice_model;
    applied.custom = std::move(custom);
    applied.selection = wanted;
    return true;
}

Result<bool> Override::sync(Session& session, morvek_core::game::Game* donor,
                            const visuals::appearance::library::Library& library,
                            const std::shared_ptr<const visuals::pack::Pack>& bodies,
                            const settings::Settings& settings) {
    return sync_optional(session, donor, library, bodies, settings);
}

// Supplies the running game that rebuild needs for moves that are not imported. It is stepped 30
// times with a 0 argument before it is handed out, and any failing step ends the attempt.
Result<std::shared_ptr<morvek_core::game::Game>> donor(const morvek_assets::game::GameAssets& assets) {
    const session::Options options;
    auto game = std::make_shared<morvek_core::game::Game>(MORVEK_TRY(options.load(assets)));
    for (int update = 0; update < 30; ++update) MORVEK_TRY(game->step(0));
    return game;
}

// Voices, the saved original and the weapon nodes are left out, so two overrides can match here
// and still differ in those.
Result<bool> Override::same_body(const Override& other) const {
    if (!(selection == other.selection)) return false;
    return Custom::same_resources(custom, other.custom);
}

bool Override::current(const settings::Settings& settings) const {
    // The derived keys compared in place: this runs every frame.
    if (selection.body != body_key(settings) || selection.moveset != moveset_key(settings) ||
        selection.weapon != settings.weapon_model || !(selection.options == masked_options(settings)) ||
        voice != settings.voice_model)
        return false;
    const std::string_view model = settings.player_model;
    // Only the name is compared here; a different pack object under the same name is noticed by
    // sync_optional.
    if (model.starts_with(kPackPrefix)) return custom && custom->name == model.substr(kPackPrefix.size());
    return !custom;
}

}  // namespace morvek_pc::morvek2::native::models

namespace morvek_pc::morvek2::native::models::story {

namespace {

constexpr std::string_view kInvalidStoryOverride = "Invalid saved cutscene player override";

bool full_image(const std::shared_ptr<const morvek_assets::texture::Vram>& vram) {
    return vram && vram->pixels.size() == morvek_assets::texture::kVramWords;
}

}  // namespace

// The image is compared by content rather than by pointer, so a restored skin can equal the one it
// was saved from.
bool Skin::operator==(const Skin& other) const {
    return parts == other.parts && morvek_assets::same_content(vram, other.vram) && identities == other.identities;
}

bool Attachment::operator==(const Attachment& other) const {
    return part == other.part && offset == other.offset && morvek_assets::same_content(model, other.model);
}

// List sizes are written ahead of their elements and flags ahead of optional parts, so the stream
// can be read back in order without further markers.
Status Override::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(body));
    MORVEK_TRY(capture.value(hero));
    MORVEK_TRY(capture.value(models));
    MORVEK_TRY(capture.value(skin.has_value()));
    if (skin) {
        MORVEK_TRY(capture.shared(skin->parts));
        MORVEK_TRY(capture.shared_arc(skin->vram, true));
        MORVEK_TRY(capture.value(skin->identities));
    }
    MORVEK_TRY(capture.value(custom.has_value()));
    if (custom) MORVEK_TRY(custom->capture(capture));
    MORVEK_TRY(capture.value(weapon));
    MORVEK_TRY(capture.value(static_cast<uint64_t>(attachments.size())));
    for (const auto& [entry, list] : attachments) {
        MORVEK_TRY(capture.value(entry));
        MORVEK_TRY(capture.value(static_cast<uint64_t>(list.size())));
        for (const Attachment& a : list) {
            MORVEK_TRY(capture.value(a.part));
            MORVEK_TRY(capture.value(a.offset));
            MORVEK_TRY(capture.shared_arc(a.model, true));
        }
    }
    return {};
}

Status Override::validate_state(const ::morvek_pc::morvek2::native::story::Story& story) const {
    const auto invalid = [] { return fail(std::string(kInvalidStoryOverride)); };
    const auto& scene_models = story.resources.models;
    const auto& entries = story.resources.script.actors;
    // A saved hero number is 0, 1 or 2.
    if (hero > 2) return invalid();
    for (int16_t number : models)
        if (!scene_models.contains(number)) return invalid();
    // A library skin and a pack body exclude each other, as sync only fetches a skin when there is
    // no custom body.
    if (skin && (skin->parts.size() != kSkinParts || !full_image(skin->vram) || custom)) return invalid();
    for (const auto& [entry, list] : attachments) {
        if (entry >= entries.size()) return invalid();
        const auto model = scene_models.find(entries[entry].model);
        if (model == scene_models.end()) return invalid();
        // Attachments are accepted only on actors whose model belongs to the saved hero, matching
        // the choice sync makes.
        if (morvek_assets::morvek2::characters::hero(model->second.name) != std::optional<uint8_t>(uint8_t(hero)))
            return invalid();
        for (const Attachment& a : list)
            if (a.part >= model->second.parts.size() || !a.model || !full_image(a.model->vram)) return invalid();
    }
    if (custom) return custom->validate_state();
    return {};
}

Result<bool> Override::same_body(const Override& other) const {
    const bool same = body == other.body && hero == other.hero && models == other.models && skin == other.skin &&
                      weapon == other.weapon && attachments == other.attachments;
    if (!same) return false;
    return Custom::same_resources(custom, other.custom);
}

// The first choice that applies wins: an explicit weapon, then an explicit moveset if the moves
// are on, then the body itself. Choosing only a body therefore brings its weapon along.
std::string_view weapon_source(const settings::Settings& settings) {
    if (!settings.weapon_model.empty()) return settings.weapon_model;
    if (settings.model_moveset && !settings.moveset_model.empty()) return settings.moveset_model;
    return settings.player_model;
}

bool Override::current(size_t number, const settings::Settings& settings) const {
    const std::string_view source = weapon_source(settings);
    if (body != settings.player_model || weapon != source) return false;
    // With neither a body nor a weapon chosen there is nothing to replace, so the hero number does
    // not matter.
    return (body.empty() && weapon.empty()) || hero == number;
}

namespace {

using visuals::appearance::library::Body;

// A second-game body of the Japanese disc showing this very story model.
bool same_model(const Body& body, std::string_view model) {
    // Such a body is what the scene already shows, so sync leaves that model's skin and weapon
    // alone. A path of morvek2/actors/x matches the scene model x.
    constexpr std::string_view kJapanese = "morvek2-jp:";
    constexpr std::string_view kActors = "morvek2/actors/";
    return body.key.size() >= 11 && body.key.starts_with(kJapanese) && body.model_path.starts_with(kActors) &&
           std::string_view(body.model_path).substr(kActors.size()) == model;
}

bool names_hero(std::string_view model, size_t hero) {
    const std::optional<uint8_t> found = morvek_assets::morvek2::characters::hero(model);
    return found && size_t(*found) == hero;
}

std::array<size_t, 3> kept_slots(const morvek_assets::morvek2::story::resources::Resources& scene, size_t entry,
                                 morvek_assets::weapon::Draw kind) {
    // The actor's first own attachment in a slot above 2 decides which equipment slots are shown:
    // Single then takes 2, 1 and 4, Twin takes 2, 3 and 4. Other draw kinds, and actors without
    // such an attachment, take 0, 1 and 4.
    for (const auto& own : scene.attachments) {
        if (own.owner != entry || own.slot <= 2) continue;
        if (kind == morvek_assets::weapon::Draw::Single) return {2, 1, 4};
        if (kind == morvek_assets::weapon::Draw::Twin) return {2, 3, 4};
        break;
    }
    return {0, 1, 4};
}

}  // namespace

// Resolves the skin, attachments and models into locals and writes them to the story together at
// the end, so a failure on the way leaves the previous override whole. Returns false when nothing
// differs.
Result<bool> Override::sync(::morvek_pc::morvek2::native::story::Story& story, size_t number,
                            const visuals::appearance::library::Library& library,
                            const std::shared_ptr<const visuals::pack::Pack>& bodies,
                            const settings::Settings& settings) {
    Override& applied = story.player_model;
    const auto& scene = story.resources;
    const std::string& name = settings.player_model;
    const std::string_view source = weapon_source(settings);
    std::optional<Custom> custom = MORVEK_TRY(Custom::selected(name, bodies));
    const bool same_custom = (!custom && !applied.custom) ||
                             (custom && applied.custom && custom->name == applied.custom->name &&
                              custom->pack == applied.custom->pack);
    if (applied.body == name && applied.weapon == source && applied.hero == number && same_custom) return false;
    const Body* skin_body = nullptr;
    if (!name.empty() && !custom) {
        skin_body = library.get(name);
        if (!skin_body) return fail("Selected model is unavailable");
        // The skin replaces a model part for part, so a body with another number of parts is
        // refused.
        if (skin_body->parts.size() != kSkinParts) return fail("This model has no compatible humanoid rig");
    }
    const Body* weapon_body = nullptr;
    // An explicit weapon goes through the lookup that can fail. A source inferred from the moveset
    // or body uses the plain one, and finding nothing there simply gives no attachments.
    if (!settings.weapon_model.empty())
        weapon_body = MORVEK_TRY(library.weapon(source));
    else
        weapon_body = library.get(source);
    std::map<size_t, std::vector<Attachment>> attachments;
    const auto& entries = scene.script.actors;
    if (weapon_body && weapon_body->equipment && !entries.empty() && !scene.models.empty()) {
        const morvek_assets::weapon::Equipment& equipment = *weapon_body->equipment;
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto model = scene.models.find(entries[i].model);
            if (model == scene.models.end()) continue;
            if (!names_hero(model->second.name, number)) continue;
            if (same_model(*weapon_body, model->second.name)) continue;
            const std::array<size_t, 3> kept = kept_slots(scene, i, equipment.draw);
            std::vector<Attachment> list;
            for (const auto& entry : equipment.entries) {
                if (std::find(kept.begin(), kept.end(), entry.slot) == kept.end()) continue;
                // A limb past the rig, or past this model's parts, has nowhere
                // to hang: a restore would refuse the override.
                if (entry.attachment >= kRigPartMap.size()) continue;
                // Equipment names a limb of its own rig, which the map turns into a part index of
                // the scene's model.
                const size_t part = kRigPartMap[entry.attachment];
                if (part >= model->second.parts.size()) continue;
                list.push_back(Attachment{part, entry.offset, entry.model});
            }
            // Stored even when the list is empty, so an actor whose equipment has no usable entry
            // still has its own record.
            attachments.insert_or_assign(i, std::move(list));
        }
    }
    std::set<int16_t> models;
    // Covers the scene models that get the new look: those of this hero, except one the chosen
    // body already matches. A weapon change alone leaves the set empty.
    if (skin_body || custom)
        for (const auto& [key, model] : scene.models)
            if (names_hero(model.name, number) && !(skin_body && same_model(*skin_body, model.name)))
                models.insert(key);
    std::optional<Skin> skin;
    if (skin_body) {
        Skin made{skin_body->parts, skin_body->vram, {}};
        // The identities follow the order of the body's sources.
        for (const auto& part : skin_body->sources()) made.identities.push_back(part.key);
        skin = std::move(made);
    }
    applied.models = std::move(models);
    applied.skin = std::move(skin);
    applied.custom = std::move(custom);
    applied.body = name;
    applied.hero = number;
    applied.weapon = std::string(source);
    applied.attachments = std::move(attachments);
    return true;
}

}  // namespace morvek_pc::morvek2::native::models::story
