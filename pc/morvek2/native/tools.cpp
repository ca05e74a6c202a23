// The practice tools' settings rows, queued work and host helpers.
#include "pc/morvek2/native/tools.h"

#include <chrono>

#include "assets/format.h"
#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_pc::morvek2::native::tools {

debug::Debug fresh_debug() {
    debug::Debug d;
    d.idle_override = kNoEligibleGuard;
    d.combat_override = kFollowGlobal;
    return d;
}

Status Tools::change(const settings::menu::Item& item, int32_t) {
    using Kind = settings::menu::Item::Kind;
    const char* what = item == settings::menu::Item(Kind::FreeCamera)       ? "The free camera"
                       : item == settings::menu::Item(Kind::CleanPhotoView) ? "The clean photo view"
                                                                            : "This practice tool";
    return morvek_assets::fail(morvek_assets::format("{} is not available in this build", what));
}

Status Tools::reset(const settings::menu::Item&) { return morvek_assets::fail("This action has no default value."); }

Status Tools::edit_actor(const settings::menu::Item&, int16_t&) {
    return morvek_assets::fail("Start a mission and select an actor first");
}

Status Tools::gameplay_preset(const settings::gameplay::Preset&) {
    return morvek_assets::fail("Gameplay presets require a living player outside a cinematic or mission transition.");
}

void Tools::restore_defaults(bool) { reset_request = true; }

void Tools::restore_checkpoint(const campaign::Content&, uint64_t, const ::morvek_pc::navigation::Orbit& saved_camera,
                               bool saved_edited) {
    *this = Tools{};
    camera = saved_camera;
    debug.actors_edited = saved_edited;
}

Status Tools::apply(campaign::Content&, uint32_t, uint32_t) { return {}; }

void Tools::hint(ImGuiContext&, bool) const {}

Status Tools::preview_audio(const morvek_assets::morvek2::DiscInput&, const campaign::Content&, audio::output::Output*) {
    preview.reset();
    return {};
}

bool Tools::armed() const { return debug.teleport_armed || debug.click_teleport || debug.click_kill || debug.place_actor; }

void Tools::disarm() {
    debug.teleport_armed = false;
    debug.click_teleport = false;
    debug.click_kill = false;
    debug.place_actor = false;
    pending_click.reset();
}

bool Tools::own_camera() const { return debug.free_camera.has_value() || debug.camera_actor.has_value(); }

void Tools::release_camera() {
    debug.free_camera.reset();
    debug.camera_actor.reset();
    debug.orbit_camera.reset();
    debug.looking = false;
}

bool Tools::clean() const { return debug.photo_mode; }

uint16_t Tools::speed() const { return debug.simulation_speed_percent; }

View Tools::view() const {
    const uint8_t mode = uint8_t((debug.photo_mode ? 1 : 0) | (debug.collision_only ? 2 : 0) | (debug.pause_view ? 4 : 0));
    return View{debug.camera_actor, debug.light, debug.free_camera, mode};
}

void Tools::set_view(const View& view) {
    debug.camera_actor = view.subject;
    debug.light = view.focus;
    debug.free_camera = view.camera;
    debug.photo_mode = (view.mode & 1) != 0;
    debug.collision_only = (view.mode & 2) != 0;
    debug.pause_view = (view.mode & 4) != 0;
}

void Tools::notify(const std::string& text) { debug.notice = debug::Notice{text, std::chrono::steady_clock::now()}; }

}  // namespace morvek_pc::morvek2::native::tools
