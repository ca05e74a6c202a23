/*
 * Checks a game's state against the assets it refers to, captures it for a checkpoint and compares
 * the scenes of two games. `validate` bounds the indices and slots the state holds, such as clips,
 * actor definitions, armed events and cinematic commands, and returns the first failure. `capture`
 * takes the members one after another and stops at the first error. `same_scene` compares the
 * stage, the player's kind and the model data, leaving clock and statistics aside.
 */
#include <algorithm>

#include "assets/checkpoint.h"
#include "assets/shared.h"
#include "core/game/checks.h"
#include "core/game/game.h"
#include "core/game/trial/rules.h"

namespace morvek_core::game {

namespace checks {

bool occupied(const roster::Roster& roster, size_t slot) { return roster.get(slot) != nullptr; }

bool clips_inside(const actor::Actor& a, size_t clips) {
    for (const auto& [motion, clip] : *a.motion_table)
        if (clip >= clips) return false;
    if (a.sheathing) {
        const auto& m = a.sheathing->motions;
        // The largest of the four stands for all of them. Their default index 0 must exist too, so
        // an actor with sheathing state fails against an empty clip list.
        if (std::max({m.idle, m.turn, m.draw, m.sheathe}) >= clips) return false;
        for (const auto& attack : a.sheathing->attacks)
            if (attack.clip >= clips) return false;
    }
    return true;
}

bool definition_inside(const actor::Actor& a, size_t characters) { return a.definition < characters; }

}  // namespace checks

namespace {

using checks::clips_inside;
using checks::occupied;

using morvek_assets::fail;
using morvek_assets::same_content;

// The item panel's last slot.
constexpr size_t kLastPanelSlot = 26;

template <class T>
bool shared_equal(const std::optional<std::shared_ptr<const T>>& a, const std::optional<std::shared_ptr<const T>>& b) {
    if (a.has_value() != b.has_value()) return false;
    // Both sides agree on presence by now, so an empty `a` means both are empty, which counts as
    // equal. The pointers are read only when both hold a value.
    return !a || same_content(*a, *b);
}

}  // namespace

Status Game::validate() const {
    // The player and the update bracket: between updates no actor is out.
    if (!occupied(roster, player) || roster.reserved) return fail("Saved game breaks its roster");
    MORVEK_TRY(roster.validate());
    for (size_t slot : visible_actors)
        if (!occupied(roster, slot)) return fail("Saved game draws an actor it lacks");

    // The tile-mission runtime runs exactly on a tile-mission setup.
    if (trial.has_value() != assets.trial_setup.has_value())
        return fail("Saved game's tile-mission state does not match its setup");
    // Presence was matched above, so from here a setup implies a running trial state. The setup is
    // checked against the mission assets because its ornaments index the placements.
    if (assets.trial_setup) {
        MORVEK_TRY(assets.trial_setup->mission.validate());
        MORVEK_TRY(trial::check_setup(*assets.trial_setup, assets));
    }

    // Armed events are looked up by index; their actors by slot.
    const size_t stage_events = assets.scripts->events.size();
    // The target is held only against the slot count. An event may therefore keep aiming at a slot
    // that has since been emptied, while a slot number past the table is refused.
    for (const auto& slot : events.slots)
        if (slot && (slot->event >= stage_events || slot->target >= roster.slots.size()))
            return fail("Saved game arms a stage event it lacks");
    if (events.pending && events.pending->event >= stage_events)
        return fail("Saved game arms a stage event it lacks");

    // A running cinematic executes its commands and moves its actors.
    if (cinematic.active) {
        // A cinematic with its own command list is measured against that list, otherwise against
        // the stage's cutscene commands.
        const auto& commands = cinematic.commands ? *cinematic.commands : assets.scripts->cutscenes.commands;
        // The position may equal the list's size, which is one past the last command: with 12
        // commands, 12 passes and 13 fails.
        bool named = cinematic.position <= commands.size() && occupied(roster, cinematic.focus);
        for (const auto& c : cinematic.controlled)
            if (c && !occupied(roster, c->actor)) named = false;
        if (!named) return fail("Saved game's cinematic names a command or actor it lacks");
    }

    if (hud.cursor > kLastPanelSlot) return fail("Saved game's HUD cursor is past the item panel");

    // Clip indices are looked up in the shared clip list, definitions in the
    // mission's characters.
    const size_t clips = assets.clips().size();
    const size_t characters = assets.characters.size();
    if (walking && walking->clip >= clips) return fail("Saved game plays a clip it lacks");
    if ((moveset.native_character && *moveset.native_character >= characters) ||
        (moveset.moveset_character && *moveset.moveset_character >= characters))
        return fail("Saved game names an actor definition it lacks");
    for (const auto& slot : roster.slots) {
        // Empty slots are legal gaps in the table and carry no indices to check.
        if (!slot) continue;
        if (!checks::definition_inside(*slot, characters)) return fail("Saved game names an actor definition it lacks");
        if (!clips_inside(*slot, clips)) return fail("Saved game plays a clip it lacks");
    }

    // The props' leaf and lamp rows follow the stage's lists.
    const auto& stage_props = assets.misc;
    if (misc.door_leaves.size() != stage_props->hinged.size() ||
        misc.gate_leaves.size() != stage_props->hinged_alternate.size() ||
        misc.lamp_nodes.size() != stage_props->sprites.size())
        return fail("Saved game's stage props do not match the stage");
    return {};
}

// The members go out in a fixed sequence, and a failure returns at once, so the later members are
// then not captured. `math` goes through `shared` where the other members listed here go through
// `value`.
Status Game::capture(morvek_assets::checkpoint::Capture& c) const {
    MORVEK_TRY(c.value(trial));
    MORVEK_TRY(assets.capture(c));
    MORVEK_TRY(c.shared(math));
    MORVEK_TRY(c.value(roster));
    MORVEK_TRY(c.value(player));
    MORVEK_TRY(c.value(statistics));
    MORVEK_TRY(c.value(random));
    MORVEK_TRY(c.value(effects));
    MORVEK_TRY(c.value(items));
    MORVEK_TRY(c.value(misc));
    MORVEK_TRY(c.value(hud));
    MORVEK_TRY(c.value(tick));
    MORVEK_TRY(c.value(clock));
    MORVEK_TRY(c.value(input));
    MORVEK_TRY(c.value(view));
    MORVEK_TRY(c.value(cinematic));
    MORVEK_TRY(c.value(events));
    MORVEK_TRY(c.value(stream_requests));
    MORVEK_TRY(c.value(scene));
    MORVEK_TRY(c.value(collision));
    MORVEK_TRY(c.value(camera));
    MORVEK_TRY(c.value(intelligence));
    MORVEK_TRY(c.value(combat));
    MORVEK_TRY(c.value(visible_actors));
    MORVEK_TRY(c.value(activation));
    MORVEK_TRY(c.value(drawing));
    MORVEK_TRY(c.value(construction));
    MORVEK_TRY(c.value(moveset));
    MORVEK_TRY(c.value(navigation));
    MORVEK_TRY(c.value(walking));
    MORVEK_TRY(c.value(body_tables));
    MORVEK_TRY(c.value(commands));
    MORVEK_TRY(c.value(cursor));
    return c.value(appearance);
}

// Returns false at the first difference. Of the actors only the player's kind counts, so two games
// on the same stage match even when their casts stand elsewhere or have died.
bool Game::same_scene(const Game& a, const Game& b) {
    const auto& x = a.assets;
    const auto& y = b.assets;
    if (!(x.stage == y.stage)) return false;
    if (x.trial_setup.has_value() != y.trial_setup.has_value()) return false;
    if (a.player_actor().kind != b.player_actor().kind) return false;
    if (x.scripts->language != y.scripts->language) return false;
    // Placements change in play: a crumbling floor moves its object's position, so a game from
    // before such a step and one from after it differ here.
    if (x.placements != y.placements) return false;
    // Every geometry list a renderer keys its models on: the scenery and
    // stage objects, the character models, the item models, the weapon
    // models and grips, and the imported characters and weapons.
    if (!same_content(x.map, y.map) || !same_content(x.objects, y.objects) || !same_content(x.models, y.models) ||
        !same_content(x.item_models, y.item_models) || !same_content(x.weapons.models, y.weapons.models) ||
        !same_content(x.weapons.grips, y.weapons.grips) || !same_content(x.imported_models, y.imported_models) ||
        !same_content(x.weapons.imported_models, y.weapons.imported_models))
        return false;
    if (!shared_equal(x.sandbox_vram, y.sandbox_vram)) return false;
    return x.imported_voices == y.imported_voices;
}

}  // namespace morvek_core::game
