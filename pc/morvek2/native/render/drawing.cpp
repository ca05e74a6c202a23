#include "pc/morvek2/native/render/drawing.h"

#include "pc/morvek2/native/render/story.h"
#include "pc/morvek2/native/session.h"

namespace morvek_pc::morvek2::native::render {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

constexpr const char* kUnavailable = "The native M2 gameplay drawing is not available in this build";

}  // namespace

std::vector<render_effects::QuadTexture> effect_textures(const morvek_core::morvek2::world::assets::Assets&) {
    return {};
}

glm::mat4 camera_matrix(const morvek_core::math::Matrix&, const debug::camera::Camera*, renderer::Size) {
    return glm::mat4(1.0f);
}

bool Drawing::ambient(const render_effects::Surface&) { return false; }

Result<Drawing> Drawing::create(Session&, renderer::Renderer&, const settings::Graphics&) { return fail(kUnavailable); }
Status Drawing::tick(const Session&, const settings::Graphics&) { return {}; }
Status Drawing::update(Session&, renderer::Renderer&, const debug::Debug*) { return fail(kUnavailable); }
Status Drawing::draw(const gpu::TextureView&, renderer::Renderer&) { return fail(kUnavailable); }
state::State Drawing::capture_state() const { return {}; }
Status Drawing::restore_state(state::State, const Session&, renderer::Renderer&) { return fail(kUnavailable); }
Result<std::vector<Sourced>> Drawing::blood_audio(const Session&) { return std::vector<Sourced>{}; }
void Drawing::clear_blood() {}
size_t Drawing::light_count(const settings::Lighting&) const { return 0; }
void Drawing::seek_weather(uint16_t, const settings::Graphics&) {}
void Drawing::clear_weather(bool) {}
environment::Audio Drawing::weather_audio(const settings::Graphics&) { return {}; }
Result<const visuals::surfaces::Surfaces*> Drawing::navigation_surfaces(const Session&, renderer::Renderer&) {
    return fail(kUnavailable);
}
void Drawing::preserve_environment(Drawing&) {}

morvek_assets::Status story::Drawing::tick(const native::story::Story&, const settings::Graphics&) { return {}; }

}  // namespace morvek_pc::morvek2::native::render
