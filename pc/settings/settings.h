// The user's settings document, settings.json: presentation, controls and the
// optional gameplay rules, one plain value that the application owns, edits
// on a copy and compares after every edit. Save states and rewind frames
// carry it as compact JSON text.
//
// Read leniently (a missing key takes its default, an unknown key is skipped
// and dropped at the next write), validated separately.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/script/language.h"
#include "core/ai/escalation.h"
#include "core/ai/profiles.h"
#include "core/audio.h"
#include "core/game/bleeding.h"
#include "core/game/dismemberment.h"
#include "core/game/moveset.h"
#include "core/game/sheathing.h"
#include "core/input.h"
#include "core/roster/reinforcement.h"
#include "pc/settings/graphics.h"
#include "pc/settings/navigation.h"
#include "pc/settings/preferences.h"
#include "pc/settings/vibration.h"
#include "pc/settings/walking.h"
#include "pc/touch/settings.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::settings {

class RenderingView;

struct Settings {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Settings";

    bool check_for_updates = true;
    touch::Settings touch;
    bool show_fps = false;
    bool show_performance = false;
    bool pause_on_defocus = true;
    bool pause_in_menu = true;
    bool music_while_paused = false;
    bool circle_confirm = false;  // confirm with circle, back with cross
    bool wait_after_death = false;
    bool live_death_scene = false;
    bool keep_enemies_active = false;
    bool independent_attacks = false;
    bool quick_shuriken_dodge = false;
    bool strict_corpse_sight = false;
    bool guard_controls = false;
    bool guard_draw = false;
    morvek_core::input::CircleAction circle_action = morvek_core::input::CircleAction::Moveset;
    walking::Walking walking;
    morvek_core::game::sheathing::Settings sheathing;
    morvek_core::game::bleeding::Settings bleeding;
    morvek_core::game::dismemberment::Settings dismemberment;
    morvek_core::ai::escalation::Settings damage_escalation;
    bool multi_target_attacks = false;
    bool attack_assist = false;
    morvek_core::ai::profiles::Settings behavior_profiles;
    uint16_t reinforcement_limit = 0;  // total actors; 0 unlimited
    morvek_core::roster::ReinforcementCall reinforcement_call;
    uint16_t sight_percent = 100;  // of the retail sight distance
    bool retro = false;            // draw the retail look, keep everything else
    bool fullscreen = false;
    bool vsync = true;
    bool show_hud = true;
    bool show_trial_timer = true;
    bool sharp_text = false;
    std::optional<morvek_assets::script::Language> subtitle_language;  // none follows the game
    bool english_shuriken = false;
    uint16_t volume = 100;  // percent
    morvek_core::audio::BurningSound burning_sound;
    vibration::Vibration vibration;
    navigation::Navigation navigation;
    Graphics graphics;
    uint16_t cutscene_speed = 1;  // 0 runs cinematics unpaced
    uint16_t rewind_seconds = 0;  // 0 captures nothing
    uint16_t rewind_speed = 200;  // percent of real time
    std::string player_model;
    bool model_moveset = false;
    std::string moveset_model;
    std::string weapon_model;
    std::string voice_model;
    uint16_t alternate_death_chance = 0;  // percent
    morvek_core::game::moveset::Options model_moveset_options;
    std::string model_directory;
    frontend::Preferences frontend;

    MORVEK_FIELDS(check_for_updates, touch, show_fps, show_performance, pause_on_defocus, pause_in_menu,
                  music_while_paused, circle_confirm, wait_after_death, live_death_scene, keep_enemies_active,
                  independent_attacks, quick_shuriken_dodge, strict_corpse_sight, guard_controls, guard_draw,
                  circle_action, walking, sheathing, bleeding, dismemberment, damage_escalation, multi_target_attacks,
                  attack_assist, behavior_profiles, reinforcement_limit, reinforcement_call, sight_percent, retro,
                  fullscreen, vsync, show_hud, show_trial_timer, sharp_text, subtitle_language, english_shuriken, volume,
                  burning_sound, vibration, navigation, graphics, cutscene_speed, rewind_seconds, rewind_speed,
                  player_model, model_moveset, moveset_model, weapon_model, voice_model, alternate_death_chance,
                  model_moveset_options, model_directory, frontend)
    bool operator==(const Settings&) const = default;

    // Brings every value into its range, the groups through their own
    // validation and the graphics last; never fails.
    void validate();

    // What everything that draws takes its choices from: the document itself
    // while `retro` is off, else a copy with the retail look ("Original"
    // without the artwork pack, no sharp text, no player model and no
    // alternate deaths) and every other choice kept.
    RenderingView rendering() const;

    // From a main-game save state: the stored document's playback
    // preferences, the rules the restored game runs with, the player's
    // sheathing and bleeding (the stored ones, switched off, when the player
    // carries none) and whether it walks; every other choice stays. Then
    // validates, since both came from a file.
    void restore_gameplay(const Settings& stored, const morvek_core::game::Game& game);

    // From a second-game save state's document: the playback preferences
    // (death waits, navigation, cutscene speed, model overrides); then
    // validates, since the stored document came from a file.
    void restore_playback_preferences(const Settings& stored);

    // Applies built-in visual preset `number` as the preset choice does:
    // retro off, the graphics replaced (keeping the artwork pack switch and,
    // for the modern presets, the weather mode), sharp text for 8-12 only.
    void set_visual_preset(uint16_t number);

    // A lit player with a dark ambient and no blob shadows, for previewing
    // model shadows.
    void shadow_preview();
};

// A document stored in a save state or rewind frame, read and validated
// before any of its groups is taken: it came from a file.
morvek_assets::Result<Settings> read_recorded(std::string_view text);

// The document borrowed, or an owned copy of it; copies stay valid.
class RenderingView {
public:
    static RenderingView borrow(const Settings& document) {
        RenderingView view;
        view.borrowed_ = &document;
        return view;
    }
    static RenderingView own(Settings copy) {
        RenderingView view;
        view.owned_ = std::move(copy);
        return view;
    }

    const Settings& operator*() const { return owned_ ? *owned_ : *borrowed_; }
    const Settings* operator->() const { return &**this; }
    bool owned() const { return owned_.has_value(); }

private:
    RenderingView() = default;
    const Settings* borrowed_ = nullptr;
    std::optional<Settings> owned_;
};

}  // namespace morvek_pc::settings
