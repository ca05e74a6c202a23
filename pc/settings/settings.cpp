/*
 * Validates the settings document, derives the copy that drawing uses, and rebuilds settings from
 * saved states. The restore methods first take the playback preferences from the stored document,
 * then validate after the last field is written, so raw values from a file don't remain. Drawing
 * reads through a view that either points at the live document or holds its own altered copy.
 */
#include "pc/settings/settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "assets/json_read.h"
#include "core/game/game.h"
#include "pc/settings/menu.h"
#include "pc/settings/presets.h"

namespace morvek_pc::settings {

void Settings::validate() {
    walking.validate();
    sheathing.validate();
    bleeding.validate();
    dismemberment.validate();
    damage_escalation.validate();
    reinforcement_limit = std::min<uint16_t>(reinforcement_limit, 1000);
    reinforcement_call.count = std::min<uint16_t>(reinforcement_call.count, 32);
    sight_percent = std::min<uint16_t>(sight_percent, 400);
    vibration.validate();
    navigation.validate();
    constexpr uint16_t kSpeeds[] = {0, 1, 2, 4, 8, 16};
    // The speeds are a list and not a range, so clamping wouldn't do: 3 becomes 1, the normal
    // speed, and not the nearest entry.
    if (std::find(std::begin(kSpeeds), std::end(kSpeeds), cutscene_speed) == std::end(kSpeeds)) cutscene_speed = 1;
    graphics.validate();
    // Every numeric row's range, the settings' own ones among them.
    menu::clamp_numbers(*this);
}

morvek_assets::Result<Settings> read_recorded(std::string_view text) {
    Settings document = MORVEK_TRY(morvek_assets::codec::read_json<Settings>(text));
    document.validate();
    return document;
}

RenderingView Settings::rendering() const {
    // The view only points at this document here, so the document must outlive it.
    if (!retro) return RenderingView::borrow(*this);
    Settings copy = *this;
    // Marks the copy as already converted: calling `rendering` on it borrows it without converting
    // again.
    copy.retro = false;
    copy.graphics = presets::preset(0);
    // Must follow the preset, which turns the pack on.
    copy.graphics.asset_pack = false;
    copy.sharp_text = false;
    copy.player_model.clear();
    copy.alternate_death_chance = 0;
    return RenderingView::own(std::move(copy));
}

namespace {

void take_playback_preferences(Settings& s, const Settings& stored) {
    s.wait_after_death = stored.wait_after_death;
    s.live_death_scene = stored.live_death_scene;
    s.navigation = stored.navigation;
    s.cutscene_speed = stored.cutscene_speed;
    s.player_model = stored.player_model;
    s.model_moveset = stored.model_moveset;
    s.moveset_model = stored.moveset_model;
    s.weapon_model = stored.weapon_model;
    s.voice_model = stored.voice_model;
    s.model_moveset_options = stored.model_moveset_options;
}

}  // namespace

void Settings::restore_gameplay(const Settings& stored, const morvek_core::game::Game& game) {
    take_playback_preferences(*this, stored);

    const auto& roster = game.roster;
    keep_enemies_active = roster.keep_all_active;
    // No limit becomes 0, which means unlimited. Capping before the cast stops 70000 from wrapping
    // to 4464; `validate` then lowers it to 1000.
    reinforcement_limit = uint16_t(std::min<size_t>(roster.reinforcement_limit.value_or(0), UINT16_MAX));
    reinforcement_call = roster.reinforcement_call;
    const auto& ai = game.intelligence;
    independent_attacks = ai.independent_attacks;
    quick_shuriken_dodge = ai.quick_shuriken_dodge;
    strict_corpse_sight = ai.strict_corpse_sight;
    guard_controls = ai.guard_controls;
    guard_draw = ai.guard_draw;
    circle_action = ai.circle_action;
    dismemberment = game.combat.dismemberment;
    damage_escalation = ai.damage_escalation;
    multi_target_attacks = game.combat.multi_target_attacks;
    attack_assist = game.combat.attack_assist;
    behavior_profiles = ai.behavior_profiles;
    sight_percent = ai.sight_percent;

    // A damaged or foreign state may name no actor as the player: such a
    // player carries neither state.
    const morvek_core::actor::Actor* player = roster.get(game.player);
    if (player && player->sheathing) {
        sheathing = player->sheathing->settings;
    } else {
        sheathing = stored.sheathing;
        // The stored tuning is kept for later use, but the rule is off, as the restored player
        // carries no such state.
        sheathing.enabled = false;
    }
    if (player && player->bleeding) {
        bleeding = player->bleeding->settings;
    } else {
        bleeding = stored.bleeding;
        bleeding.enabled = false;
    }

    // The threshold is the user's, while the running game decides whether walking is on.
    walking.threshold = stored.walking.threshold;
    walking.enabled = game.walking.has_value();
    validate();
}

void Settings::restore_playback_preferences(const Settings& stored) {
    take_playback_preferences(*this, stored);
    validate();
}

void Settings::set_visual_preset(uint16_t number) {
    retro = false;
    graphics.set_preset(number);
    sharp_text = presets::sharp_text(number);
}

void Settings::shadow_preview() {
    Lighting& l = graphics.lighting;
    l.enabled = true;
    l.shadows = true;
    l.fires = false;
    l.lamps = false;
    // At least one light is needed for the single shadow requested next; a higher count stays.
    l.count = std::max<uint16_t>(l.count, 1);
    l.shadow_count = 1;
    l.ambient = 25;
    l.resolution = 1024;
    l.radius = 12;
    l.intensity = 250;
    graphics.blob_shadows = false;
}

}  // namespace morvek_pc::settings
