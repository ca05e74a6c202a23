/*
 * Holds the frame step's gates, its HUD update and its closing half. The closing half ends the
 * scene's tick, advances the environment and clock, then updates activation and lastly collision
 * from the finished scene.
 */
#include "core/morvek2/world/step.h"

#include <variant>

#include "assets/result.h"
#include "core/morvek2/world/assets.h"

namespace morvek_core::morvek2::world {

using morvek_assets::fail;

bool step::pad_open(const mission::Mission& mission) {
    const auto* playing = std::get_if<mission::phase::Playing>(&mission.phase);
    return playing != nullptr && !playing->pending;
}

bool step::items_open(const mission::Mission& mission) {
    if (std::holds_alternative<mission::phase::Playing>(mission.phase)) return true;
    const auto* finished = std::get_if<mission::phase::Finished>(&mission.phase);
    // At 20 the gate is still shut; at 21 it opens.
    return finished != nullptr && finished->finished_at > kItemsResume;
}

Status World::update_hud(bool open, const std::optional<morvek2::items::aim::Reticle>& reticle) {
    // A shut gate returns before the player is looked up, so a missing player fails only while the
    // HUD runs.
    if (!open) {
        controls.hud.offset = 0;
        return {};
    }
    sync_bandages();
    const actor::Actor* hero = player();
    if (hero == nullptr) return fail("Missing Morvek 2 player");
    const ai::status::Ki& radar = ai.global.radar;
    const auto* nearby = std::get_if<ai::status::ki::Nearby>(&radar);
    MORVEK_TRY(controls.hud.step({hero->health, hero->max_health}, hero->flags, uint8_t(hero->breath),
                                 hero->inventory, uint8_t(radar.index()), nearby ? nearby->value : 0, agents));
    const hud::AimState aim = hud::aim_state(reticle);
    controls.hud.aim(aim.scale, aim.state);
    return {};
}

Status World::finish_recorded_update(const assets::Assets& assets, uint8_t budget, uint8_t cadence) {
    // Checked before anything changes, so a bad cadence leaves the World as it was.
    if (cadence != 0 && cadence != 1 && cadence != 3) return fail("Invalid recorded Morvek 2 display cadence");
    scene.finish_tick();
    // Taken from the tick before it advances: tick 7 gives palette 3, and a cadence of 1 then
    // makes it 8.
    environment.flame_palette = uint8_t(tick & 3);
    for (::morvek_core::effects::texture::TextureScroll& scroll : environment.scrolls) scroll.advance();
    tick += cadence;
    MORVEK_TRY(update_activation(camera.eye, camera.look, budget, assets));
    return collision.compute(scene);
}

Status World::finish_tick(const assets::Assets& assets, uint8_t budget) {
    return finish_recorded_update(assets, budget, step::kNativeCadence);
}

}  // namespace morvek_core::morvek2::world
