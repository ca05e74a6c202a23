// Value resets: one row's default restored in the settings, the debug tools
// and the game.
#include "assets/format.h"
#include "core/game/game.h"
#include "pc/settings_rows/rows.h"
#include "pc/settings_rows/tool_rows.h"
#include "pc/window/application.h"
#include "pc/window/settings_refusals.h"

namespace morvek_pc::window {

namespace {

using Kind = settings::menu::Item::Kind;
// Used for two refusals in reset_item: the pause row while the application is halted, and the
// kinds that reach the end of the switch unhandled.
constexpr std::string_view kNoResetValue = "This action has no value to reset";

// The test relies on the declaration order of Item::Kind: a kind inserted between BehaviorProfiles
// and GuardIdleOverride joins the range and has its reset sent to play.edit_behavior.
bool behaviour_row(Kind kind) {
    return kind >= Kind::BehaviorProfiles && kind <= Kind::GuardIdleOverride;
}

}  // namespace

// An ok status means the row may go on; a failure carries the text for the player. reset_item asks
// this before it changes anything, so a refused row leaves the settings, tools and game as they
// were.
Status second_game_refusal(const settings::menu::Item& item) {
    using Action = settings::menu::Item::RumbleAction;
    const Kind kind = item.kind();
    // Another range over enum order: the rumble actions from Carry to Detection, both ends
    // included, are refused, and other rumble rows pass through to the ordinary reset.
    if (kind == Kind::Rumble && item.action() >= Action::Carry && item.action() <= Action::Detection)
        return fail("This source vibration event is specific to native Morvek 2.");
    if (kind == Kind::SoundTriggers)
        return fail("Sound-trigger inspection is available during native Morvek 2 Japan play.");
    if (kind == Kind::JpMissionSelection || kind == Kind::IntegrationDiagnostics || kind == Kind::QuickLauncher)
        return fail("Available during native Morvek 2 Japan play. Use F6 to select an imported JP mission first.");
    return {};
}

// The hovered row wins over the selected one. The selected index is checked against the rows of
// the current page, since that list is built from the present settings, tools and pause state and
// can be shorter than the index.
void Application::reset_selected_setting() {
    std::optional<settings::menu::Item> item = menu.hovered;
    if (!item) {
        const auto list = settings::menu::rows(menu.page, settings, debug, paused);
        if (menu.selected < list.size()) item = list[menu.selected].item;
    }
    // Copied before the reset because reset_item edits settings in place, while apply_settings
    // needs the earlier state handed to it afterwards.
    const settings::Settings previous = settings;
    std::optional<std::string> message;
    if (item) message = host::mode::notice_text(reset_item(*item));
    // An empty message stands for a reset that had nothing special to say, so the stock sentence
    // is shown; a refusal or a told text replaces it.
    menu.notice = message ? std::move(*message) : std::string("Value reset to default");
    menu.editing.reset();
    apply_settings(previous);
    release_pointer();
    sync_pause();
    update_view();
}

// Tries three stages in order: the settings' own reset, the debug tools' reset, then the switch
// for rows whose value also lives in the running game or needs a call on play. The first stage
// that handles the row ends the work. An empty result is plain success, and a failure carries the
// refusal text.
host::mode::Told Application::reset_item(const settings::menu::Item& item) {
    morvek_core::game::Game& game = campaign.game;
    auto& ai = game.intelligence;
    const Kind kind = item.kind();
    MORVEK_TRY(second_game_refusal(item));
    if (item.reset_setting(settings)) {
        // The setting already holds its default here, while the game's copy still has the old
        // action. The recording is stopped before that copy changes, and held controls are
        // cleared, but only when the two really differ.
        if (kind == Kind::CircleAction && ai.circle_action != settings.circle_action) {
            recording.stop_for_edit(menu.notice);
            controls.clear();
        }
        if (kind == Kind::CircleAction) ai.circle_action = settings.circle_action;
        return std::nullopt;
    }
    // Three outcomes: an error is passed on, true means the tool row was reset, and false means
    // the row is not a tool value and falls to the switch below.
    auto tool = settings::reset_tool(debug, debug::inspection::GameScene(game), item);
    if (!tool.ok()) return fail(tool.error());
    if (tool.value()) return std::nullopt;
    const settings::Settings defaults;
    // A fresh set of tools made for the current game supplies the tool defaults. It can fail, and
    // it must outlive the switch because default_tools refers into it.
    auto fresh = debug::Debug::create(game);
    if (!fresh.ok()) return fail(fresh.error());
    const debug::Debug& default_tools = fresh.value();

    // Clears the stored setting and the game's copy together. The recording stops only if the
    // game's copy was on: with setting true and copy false, the setting is cleared and the
    // recording goes on, as play does not change.
    auto reset_flag = [&](bool& setting, bool& copy) {
        if (copy) recording.stop_for_edit(menu.notice);
        setting = false;
        copy = false;
    };
    // Takes a pointer to one member, copies the whole sheathing group and replaces that one field,
    // so the player's other sheathing choices survive. The group goes through play.set_sheathing,
    // whose answer becomes the result.
    auto sheathing_field = [&](auto member) {
        auto group = settings.sheathing;
        group.*member = defaults.sheathing.*member;
        return host::mode::told(play.set_sheathing(group));
    };
    using Sheathing = morvek_core::game::sheathing::Settings;

    switch (kind) {
        case Kind::SeveredHeadRestingPose: {
            auto group = settings.dismemberment;
            group.head_rest = defaults.dismemberment.head_rest;
            play.set_dismemberment(group);
            return std::nullopt;
        }
        case Kind::CarriedBandages:
            // An actor without a bleeding record has no bandages to clear, and the reset still
            // counts as a success.
            if (auto& record = game.player_actor().bleeding) record->bandages = 0;
            return std::nullopt;
        case Kind::GuardControls:
            play.set_guard_controls(false);
            return std::nullopt;
        case Kind::GuardDrawsWeapon:
            recording.stop_for_edit(menu.notice);
            settings.guard_draw = false;
            ai.guard_draw = false;
            return std::nullopt;
        case Kind::Walking:
            return host::mode::told(play.set_walking(false));
        case Kind::DrawSheathe:
            return sheathing_field(&Sheathing::enabled);
        case Kind::UnarmedWhileSheathed:
            return sheathing_field(&Sheathing::unarmed);
        case Kind::UnarmedStyle:
            return sheathing_field(&Sheathing::unarmed_style);
        case Kind::SheathedSpeed:
            return sheathing_field(&Sheathing::speed);
        case Kind::SheathedDetection:
            return sheathing_field(&Sheathing::visibility);
        case Kind::SheathedDamage:
            return sheathing_field(&Sheathing::damage);
        case Kind::SheathedOneHitDeath:
            return sheathing_field(&Sheathing::one_hit);
        case Kind::StaySheathed:
            return sheathing_field(&Sheathing::stay_sheathed);
        case Kind::GodMode:
            return host::mode::told(play.set_god_mode(false));
        case Kind::NeverNoticed:
            // The recording stops first, then the game's flag and the tool's flag are cleared as a
            // pair before debug.update runs on the game. Clearing one alone would leave the two in
            // disagreement at that update.
            recording.stop_for_edit(menu.notice);
            ai.ignore_player = false;
            debug.stealth = false;
            (void)debug.update(game);
            return std::nullopt;
        case Kind::ClickToTeleport:
            debug.click_teleport = default_tools.click_teleport;
            return std::nullopt;
        case Kind::InventorySlot:
            return host::mode::told(play.set_inventory(item.payload(), 0));
        case Kind::ArmourProtection:
            // Goes through the same path as a menu edit; with the armour tool already off there is
            // nothing to undo.
            if (debug.armor) return apply_item(Kind::ArmourProtection, 1);
            return std::nullopt;
        case Kind::VisualPreset: {
            // The asset pack choice is saved across the reset, because assigning the default
            // graphics would overwrite it. It is put back last, after set_preset(0).
            const bool asset_pack = settings.graphics.asset_pack;
            settings.retro = false;
            settings.graphics = defaults.graphics;
            settings.graphics.set_preset(0);
            settings.graphics.asset_pack = asset_pack;
            settings.sharp_text = false;
            return std::nullopt;
        }
        case Kind::GameplayPreset:
            return host::mode::told(play.set_gameplay_preset(0));
        case Kind::EdgeAntiAliasing:
            settings.graphics.samples = 1;
            return std::nullopt;
        case Kind::ClickToKill:
            debug.click_kill = default_tools.click_kill;
            return std::nullopt;
        case Kind::PauseSimulation:
            // Clearing paused is refused while the application is halted, so this row cannot be
            // used to resume from a halt.
            if (halted) return fail(std::string(kNoResetValue));
            paused = false;
            return std::nullopt;
        case Kind::EnemySightDistance:
            // The comparison must come before the writes, or it would find no difference. The
            // percentage is then written to all three holders: settings, debug tools and game.
            if (debug.sight_percent != defaults.sight_percent) recording.stop_for_edit(menu.notice);
            settings.sight_percent = defaults.sight_percent;
            debug.sight_percent = defaults.sight_percent;
            ai.sight_percent = defaults.sight_percent;
            return std::nullopt;
        case Kind::KeepEnemiesActive:
            play.keep_enemies_active(false);
            return std::nullopt;
        case Kind::IndependentAttacks:
            reset_flag(settings.independent_attacks, ai.independent_attacks);
            return std::nullopt;
        case Kind::QuickShurikenEvasion:
            reset_flag(settings.quick_shuriken_dodge, ai.quick_shuriken_dodge);
            return std::nullopt;
        case Kind::StrictCorpseVisibility:
            reset_flag(settings.strict_corpse_sight, ai.strict_corpse_sight);
            return std::nullopt;
        case Kind::MultiTargetAttacks:
            reset_flag(settings.multi_target_attacks, game.combat.multi_target_attacks);
            return std::nullopt;
        case Kind::ForwardMeleeAssist:
            reset_flag(settings.attack_assist, game.combat.attack_assist);
            return std::nullopt;
        case Kind::RepeatDetectionDamage:
            // Both values are set by one call, so the one not being reset is passed back
            // unchanged. Resetting the increment from 10 with a maximum of 50 sends the default
            // increment and 50.
            play.set_damage_escalation(defaults.damage_escalation.increment, settings.damage_escalation.maximum);
            return std::nullopt;
        case Kind::MaximumDetectionBonus:
            play.set_damage_escalation(settings.damage_escalation.increment, defaults.damage_escalation.maximum);
            return std::nullopt;
        case Kind::ReinforcementCount:
            // The call takes count, randomness and witnessed kills together; this row and the next
            // two replace one argument and repeat the present settings for the others.
            play.set_reinforcement_call(defaults.reinforcement_call.count, settings.reinforcement_call.random,
                                   settings.reinforcement_call.witnessed_kills);
            return std::nullopt;
        case Kind::RandomReinforcementCount:
            play.set_reinforcement_call(settings.reinforcement_call.count, false,
                                   settings.reinforcement_call.witnessed_kills);
            return std::nullopt;
        case Kind::WitnessedKillAid:
            play.set_reinforcement_call(settings.reinforcement_call.count, settings.reinforcement_call.random, false);
            return std::nullopt;
        case Kind::ReinforcementLimit:
            // Zero stands for no limit; the showcase's gameplay_into_game turns it into an empty
            // optional.
            play.set_reinforcement_limit(0);
            return std::nullopt;
        default:
            if (behaviour_row(kind)) return host::mode::told(play.edit_behavior(kind, 0, true));
            return fail(std::string(kNoResetValue));
    }
}

}  // namespace morvek_pc::window
