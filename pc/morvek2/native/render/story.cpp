#include "pc/morvek2/native/render/story.h"

#include "pc/morvek2/native/story.h"

namespace morvek_pc::morvek2::native::render::story {

using morvek_assets::Result;
using morvek_assets::Status;

Result<Drawing> Drawing::create(const native::story::Story&, const settings::Graphics&, renderer::Renderer&) {
    return morvek_assets::Error{"Morvek 2 cutscene drawing is not available in this build"};
}

Status Drawing::tick(const native::story::Story&, const settings::Graphics&) { return {}; }

Status Drawing::update(const native::story::Story&, renderer::Renderer&, const debug::Debug*) { return {}; }

Status Drawing::draw(const gpu::TextureView&, renderer::Renderer&) { return {}; }

state::State Drawing::capture_state() const { return {}; }

Status Drawing::restore_state(state::State, const native::story::Story&, renderer::Renderer&) { return {}; }

Status capture(const morvek_assets::morvek2::DiscInput&, uint64_t, uint16_t, uint32_t, uint32_t,
               const settings::Settings&, const std::filesystem::path&) {
    return morvek_assets::Error{"Morvek 2 cutscene capture is not available in this build"};
}

}  // namespace morvek_pc::morvek2::native::render::story
