#include "pc/settings/settings.h"

#include <algorithm>

#include "assets/json_read.h"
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
    volume = std::min<uint16_t>(volume, 100);
    burning_sound.volume = std::min<uint16_t>(burning_sound.volume, 100);
    burning_sound.range = std::clamp<uint16_t>(burning_sound.range, 500, 30000);
    vibration.validate();
    navigation.validate();
    constexpr uint16_t kSpeeds[] = {0, 1, 2, 4, 8, 16};
    if (std::find(std::begin(kSpeeds), std::end(kSpeeds), cutscene_speed) == std::end(kSpeeds)) cutscene_speed = 1;
    rewind_seconds = std::min<uint16_t>(rewind_seconds, 30);
    rewind_speed = std::clamp<uint16_t>(rewind_speed, 25, 800);
    alternate_death_chance = std::min<uint16_t>(alternate_death_chance, 100);
    graphics.validate();
}

morvek_assets::Result<Settings> read_recorded(std::string_view text) {
    Settings document = MORVEK_TRY(morvek_assets::codec::read_json<Settings>(text));
    document.validate();
    return document;
}

RenderingView Settings::rendering() const {
    if (!retro) return RenderingView::borrow(*this);
    Settings copy = *this;
    copy.retro = false;
    copy.graphics = presets::preset(0);
    copy.graphics.asset_pack = false;
    copy.sharp_text = false;
    copy.player_model.clear();
    copy.alternate_death_chance = 0;
    return RenderingView::own(std::move(copy));
}

void Settings::restore_playback_preferences(const Settings& stored) {
    wait_after_death = stored.wait_after_death;
    live_death_scene = stored.live_death_scene;
    navigation = stored.navigation;
    cutscene_speed = stored.cutscene_speed;
    player_model = stored.player_model;
    model_moveset = stored.model_moveset;
    moveset_model = stored.moveset_model;
    weapon_model = stored.weapon_model;
    voice_model = stored.voice_model;
    model_moveset_options = stored.model_moveset_options;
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
    l.count = std::max<uint16_t>(l.count, 1);
    l.shadow_count = 1;
    l.ambient = 25;
    l.resolution = 1024;
    l.radius = 12;
    l.intensity = 250;
    graphics.blob_shadows = false;
}

}  // namespace morvek_pc::settings
