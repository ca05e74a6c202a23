/*
 * Walks the state of a running game and writes it as one JSON tree, reading through const
 * references. game() works out the mission once, describes the occupied actor slots and the items
 * in use, then adds the AI, statistics, HUD, camera and drawing values. The small helpers keep the
 * form uniform: enumerations by name, empty optionals as null, fixed arrays as JSON arrays and
 * whole records through their own JSON conversion.
 */
#include "pc/diagnostics/game.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "assets/codec_json.h"
#include "core/game/game.h"
#include "pc/diagnostics/report.h"

namespace morvek_pc::diagnostics {

namespace {

using nlohmann::json;
using morvek_core::actor::Actor;
namespace profiles = morvek_core::ai::profiles;
namespace items = morvek_core::items;

// An enumeration by its JSON name; a stored value past the names (only a
// broken state could hold one) is null rather than an unchecked read.
template <class E>
json name(E value) {
    // The empty E{} only selects the enum_names overload for this enumeration. The value serves as
    // the index, so the names must stand in the order of the enumerators, counted from 0 without
    // gaps.
    const auto names = enum_names(E{});
    // As a size_t a negative value becomes huge, so the single bounds test below catches it as
    // well.
    const size_t at = size_t(value);
    return at < names.size() ? json(std::string(names[at])) : json(nullptr);
}

template <class T>
json or_null(const std::optional<T>& value) {
    // Only an empty optional becomes null; a stored 0 or false is written as it is.
    return value ? json(*value) : json(nullptr);
}

// A record in its own JSON form, sorted, floats widened.
template <class T>
json record(const T& value) {
    return report::widened(json(morvek_assets::codec::to_json(value)));
}

template <class T, size_t N>
json list(const std::array<T, N>& values) {
    // Starts as an explicit array so that a list of no values is written as [] and not as null.
    json out = json::array();
    for (const T& v : values) out.push_back(v);
    return out;
}

json combat_profile(const morvek_core::game::Game& game, const Actor& actor, const profiles::Mission& mission) {
    const auto& ai = game.intelligence;
    // Null means that no behaviour profile applies to this actor, which is different from any
    // named profile. combat() is asked only after applies() has agreed.
    if (!ai.behavior_profiles.applies(actor, mission, game.player, ai.difficulty)) return nullptr;
    return name(profiles::combat(ai.behavior_profiles, actor));
}

// The first detection adds nothing and each further one adds the increment, which counts as at
// most 100. The result is limited by the configured maximum and by 400, whichever is lower.
uint16_t damage_bonus_percent(const Actor& actor, const morvek_core::ai::escalation::Settings& escalation) {
    // Testing for more than 0 first keeps the unsigned subtraction from wrapping round when there
    // has been no detection.
    const uint32_t d = actor.encounters.detections > 0 ? uint32_t(actor.encounters.detections) - 1 : 0;
    const uint32_t i = std::min<uint32_t>(escalation.increment, 100);
    // Multiplied in 64 bits so that the product cannot overflow before it is capped.
    const uint32_t p = std::min<uint64_t>(uint64_t(d) * i, 65535);
    // Four detections with an increment of 25 give 3 * 25 = 75; a maximum of 50 cuts that to 50.
    // The cap of 400 also ensures that the value fits 16 bits.
    return uint16_t(std::min<uint32_t>({p, uint32_t(escalation.maximum), 400}));
}

// `mission` is passed in because game() derives it once for all actors; here it only serves
// combat_profile(). Positions are written as objects with x, y and z, the other vectors as plain
// arrays.
json describe(const morvek_core::game::Game& game, const Actor& a, const profiles::Mission& mission) {
    json out = json::object();
    out["id"] = a.id;
    out["kind"] = a.kind;
    out["mesh_kind"] = a.mesh_kind;
    out["script_kind"] = or_null(a.script_kind);
    out["definition"] = a.definition;
    out["position"] = position(a.position);
    out["previous"] = position(a.previous);
    out["velocity"] = list(a.velocity);
    out["rotation"] = list(a.rotation);
    out["health"] = a.health;
    out["max_health"] = a.max_health;
    out["invulnerable"] = a.invulnerable;
    out["scripted"] = a.scripted;
    out["heard_alert"] = a.heard_alert;
    out["draw_fog"] = a.draw_fog;
    out["state"] = a.status.number();
    out["attribute"] = a.attribute;
    out["target_model"] = or_null(a.target_model);
    out["hit_actor"] = or_null(a.hit_actor);
    out["home"] = list(a.home);
    // Readers can tell the four numbers apart only by their place: idle, notice, combat, search.
    out["think"] = json::array({uint8_t(a.think.idle), uint8_t(a.think.notice), uint8_t(a.think.combat),
                                uint8_t(a.think.search)});
    out["recruitment"] = name(a.recruitment);
    out["attack_clock"] = a.attack_clock;
    out["evasion_clock"] = a.evasion_clock;
    // A braced list becomes a JSON object only if each entry is a pair that begins with a string.
    // One entry of another shape would turn the whole list into an array.
    out["brain"] = {{"mode", a.brain.mode},
                    {"flag", a.brain.flag},
                    {"count", a.brain.count},
                    {"timer", a.brain.timer},
                    {"chase", list(a.brain.chase)}};
    out["motion"] = {{"action", a.motion.action}, {"clip", or_null(a.motion.clip)}, {"count", a.motion.count},
                     {"loops", a.motion.loops},   {"mode", a.motion.mode},          {"mask", a.motion.mask}};
    // Three keys differ from the fields behind them: "area" is `node`, "attribute" is `attributes`
    // and "vector" is `walls`.
    out["terrain"] = {{"area", a.map.node},     {"row", a.map.row},
                      {"level", a.map.level},   {"height", a.map.height},
                      {"attribute", a.map.attributes}, {"vector", a.map.walls}};
    out["pad"] = {{"held", a.pad.held},     {"previous", a.pad.previous},          {"trigger", a.pad.trigger},
                  {"stream", list(a.pad.stream)}, {"time", a.pad.time}, {"hold_counter", a.pad.hold_counter}};
    json inventory = list(a.inventory);
    // The written inventory is one entry longer than the actor's array: the last entry is 1 while
    // aiming and 0 otherwise.
    inventory.push_back(a.aiming ? 1 : 0);
    out["inventory"] = std::move(inventory);
    out["active_item"] = a.active_item;
    out["attack"] = a.attack;
    out["encounters"] = record(a.encounters);
    out["behavior_overrides"] = record(a.behavior_overrides);
    out["combat_profile"] = combat_profile(game, a, mission);
    // or_null() would convert the value directly; these three need record() to get the record's
    // own JSON form.
    out["sheathing"] = a.sheathing ? record(*a.sheathing) : json(nullptr);
    out["bleeding"] = a.bleeding ? record(*a.bleeding) : json(nullptr);
    out["severed"] = a.severed ? record(*a.severed) : json(nullptr);
    out["damage_bonus_percent"] = damage_bonus_percent(a, game.intelligence.damage_escalation);
    out["root_model"] = a.root_model;
    out["render_mask"] = a.render_mask;
    return out;
}

// The slot is passed in and written out because game() skips unused items, so an item's place in
// the list does not give its slot.
json describe(const morvek_core::game::Game& game, size_t slot, const items::Item& item) {
    json out = json::object();
    out["slot"] = slot;
    out["kind"] = uint8_t(item.kind);
    const auto processor = item.processor();
    out["processor"] = processor ? name(*processor) : json(nullptr);
    out["owner"] = or_null(item.owner());
    out["model"] = item.model;
    // A model number from a restored state is not trusted to exist.
    const auto* node = item.model < game.scene.models.size() ? &game.scene.models[item.model] : nullptr;
    // Null either when the model number is out of range or when the node has no parent.
    // "local_position" tells the two apart, as it is null only in the first case.
    out["parent"] = node ? or_null(node->parent) : json(nullptr);
    out["local_position"] = node ? position(node->local.translation) : json(nullptr);
    // Pickup, Gun and Dog number their states; the owner-only behaviours
    // have phase 0; every other behaviour's phase word's low byte.
    out["mode"] = uint8_t(item.behavior.phase() & 0xFF);
    out["count"] = item.count;
    out["rotation"] = list(item.rotation);
    out["velocity"] = list(item.rolling.velocity);
    out["rolling_status"] = uint8_t(item.rolling.status);
    out["collision"] = {{"class", item.collision.class_},
                        {"size", item.collision.size},
                        {"offset_y", item.collision.offset_y},
                        {"paused", item.collision.paused}};
    // Filled only when the behaviour is a used charm and that charm is in its Protecting phase.
    // Both tests must pass; any other item reports 0, not null.
    uint16_t charm = 0;
    if (const auto* used = item.behavior.get<items::state::Used<items::state::Charm>>())
        if (const auto* protecting = std::get_if<items::state::charm::Protecting>(&used->phase))
            charm = protecting->remaining;
    out["charm_remaining"] = charm;
    out["lightning_start"] = position(item.lightning.start);
    return out;
}

// One inner array for each row of the matrix, in stored order.
json rows(const morvek_core::math::Rotation& rotation) {
    json out = json::array();
    for (const auto& row : rotation) out.push_back(list(row));
    return out;
}

}  // namespace

json position(const morvek_core::math::Vector3<int32_t>& v) { return json{{"x", v.x}, {"y", v.y}, {"z", v.z}}; }

json game(const morvek_core::game::Game& g) {
    // Taken from the assets before the actor loop, since each describe() call needs it.
    const profiles::Mission mission = profiles::Mission::of(g.assets);
    json actors = json::array();
    // Empty slots leave no gap in the list, so an actor has to be identified by its "id" and not
    // by its place.
    for (size_t slot = 0; slot < g.roster.slots.size(); ++slot)
        if (const Actor* actor = g.roster.get(slot)) actors.push_back(describe(g, *actor, mission));
    json item_list = json::array();
    // An item with an empty behaviour counts as unused and is left out.
    for (size_t slot = 0; slot < g.items.items.size(); ++slot)
        if (!g.items.items[slot].behavior.empty()) item_list.push_back(describe(g, slot, g.items.items[slot]));

    const auto& ai = g.intelligence;
    json intelligence = json::object();
    intelligence["difficulty"] = std::string(morvek_core::ai::lower_name(ai.difficulty));
    intelligence["sight_percent"] = ai.sight_percent;
    intelligence["independent_attacks"] = ai.independent_attacks;
    intelligence["quick_shuriken_dodge"] = ai.quick_shuriken_dodge;
    intelligence["strict_corpse_sight"] = ai.strict_corpse_sight;
    intelligence["guard_controls"] = ai.guard_controls;
    // This and the attack assist live in the combat state, and `walking` below in the game itself,
    // but the report groups them with the AI settings.
    intelligence["multi_target_attacks"] = g.combat.multi_target_attacks;
    intelligence["attack_assist"] = g.combat.attack_assist;
    intelligence["ignore_player"] = ai.ignore_player;
    intelligence["walking"] = g.walking ? record(*g.walking) : json(nullptr);
    intelligence["damage_escalation"] = record(ai.damage_escalation);
    intelligence["behavior_profiles"] = record(ai.behavior_profiles);
    intelligence["alert"] = ai.alert;
    intelligence["strain"] = ai.strain;
    intelligence["player_strain"] = ai.player_strain;
    intelligence["attack_clock"] = ai.attack_clock;
    intelligence["found"] = ai.found;
    intelligence["death_index"] = ai.death_index;
    // Stored 0, 1, 2; written 0, 1, -1.
    constexpr int kHalts[] = {0, 1, -1};
    const size_t halt = size_t(ai.action_halt);
    // A stored 2 is written as -1. A stored 3 or more has no entry in the table and gives null,
    // because the bound is tested before the read.
    intelligence["action_halt"] = halt < std::size(kHalts) ? json(kHalts[halt]) : json(nullptr);
    intelligence["detection"] = name(ai.detection);
    intelligence["probe"] = list(ai.probe);
    intelligence["probe_attribute"] = list(ai.probe_attribute);
    intelligence["population_delta"] = list(ai.population_delta);

    json out = json::object();
    out["tick"] = g.tick;
    out["clock"] = g.clock;
    out["rng"] = g.random.seed;
    out["input"] = g.input;
    out["player_id"] = g.player;
    out["outcome"] = name(g.events.outcome);
    out["event_time"] = g.events.time;
    out["cinematic"] = {{"active", g.cinematic.active},
                        {"sequence", g.cinematic.sequence},
                        {"elapsed", g.cinematic.elapsed},
                        {"tail", g.cinematic.tail}};
    out["ai"] = std::move(intelligence);
    out["activation"] = {
        {"keep_all_active", g.roster.keep_all_active},
        {"reinforcement_limit", or_null(g.roster.reinforcement_limit)},
        {"reinforcement_call", record(g.roster.reinforcement_call)},
        {"raw_budget", g.activation.raw_budget},
        {"budget", g.activation.budget},
        {"count", g.activation.count},
    };
    out["statistics"] = {{"enemies", g.statistics.enemies},     {"citizens", g.statistics.citizens},
                         {"bosses", g.statistics.bosses},       {"criticals", g.statistics.criticals},
                         {"murders", g.statistics.murders},     {"friend_hits", g.statistics.friend_hits}};
    // The cast writes the selected item as its number; with nothing selected the key is still
    // present, holding null.
    out["hud"] = {{"selected_item", g.hud.selected ? json(uint8_t(*g.hud.selected)) : json(nullptr)},
                  {"item_cursor", g.hud.cursor},
                  {"strain_phase", g.hud.strain_phase}};
    out["armor"] = g.combat.armor;
    // The roster's `live` list is written as it stands, whereas "actors" below follows the slot
    // numbers.
    out["roster_order"] = g.roster.live;
    out["visible_actors"] = g.visible_actors;
    out["actors"] = std::move(actors);
    out["items"] = std::move(item_list);
    // Points are written as x, y, z objects, the direction as an array and the view rotation as
    // nested rows.
    out["camera"] = {{"position", position(g.camera.position)},
                     {"target", position(g.camera.target)},
                     {"direction", list(g.camera.direction)},
                     {"view_translation", position(g.camera.view.translation)},
                     {"view_rotation", rows(g.camera.view.rotation)}};
    // An update that did not count its packets has no total to show.
    out["drawing"] = {{"step", name(g.drawing.step)},
                      {"bytes", g.drawing.counted() ? json(g.drawing.bytes) : json(nullptr)},
                      {"sampled_bytes", g.drawing.sampled}};
    return out;
}

}  // namespace morvek_pc::diagnostics
