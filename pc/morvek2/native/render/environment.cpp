#include "pc/morvek2/native/render/environment.h"

#include <utility>

#include "assets/checkpoint.h"
#include "pc/morvek2/native/contact.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::morvek2::native::render::environment {

Status state::State::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(weather));
    MORVEK_TRY(footprints.capture(capture));
    MORVEK_TRY(capture.value(last_tick));
    MORVEK_TRY(capture.value(thunder));
    MORVEK_TRY(contact.capture(capture));
    MORVEK_TRY(blood.capture(capture));
    MORVEK_TRY(capture.value(blood_changed));
    MORVEK_TRY(capture.value(blood_cursor));
    return capture.value(pool_step);
}

Result<Environment> Environment::create(const morvek_assets::morvek2::level::Level&, const visuals::models::Meshes&,
                                        const morvek_core::math::Math&, renderer::Renderer&,
                                        std::span<const render_effects::QuadTexture>) {
    return Environment{};
}

Status Environment::rebuild(const morvek_assets::morvek2::level::Level&, const visuals::models::Meshes&,
                            const morvek_core::math::Math&, renderer::Renderer&,
                            std::span<const render_effects::QuadTexture>) {
    return {};
}

void Environment::advance(const Inputs&, const settings::Graphics&) {}

render_effects::Geometry Environment::update(const Inputs& inputs, const settings::Graphics& graphics,
                                             renderer::Renderer&) {
    advance(inputs, graphics);
    return {};
}

Audio Environment::audio(const settings::weather::Weather&) { return {{}, std::exchange(thunder, std::nullopt)}; }

void Environment::clear() {}
void Environment::clear_footprints() {}
void Environment::seek_weather(uint16_t, const settings::weather::Weather&) { stale = true; }
void Environment::configure_blood(const settings::blood::Blood&) {}

state::State Environment::capture_state() const { return {}; }
void Environment::restore_state(state::State) {}

std::vector<visuals::footprints::Contact> contacts(const morvek_core::morvek2::world::World&,
                                                   const morvek_core::morvek2::world::assets::Assets&) {
    return {};
}

}  // namespace morvek_pc::morvek2::native::render::environment
