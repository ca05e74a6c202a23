#include "pc/morvek2/native/presentation.h"

#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/preferences.h"

namespace morvek_pc::morvek2::native::presentation {

SharedMovieFrame movie_frame(const campaign::Content&) { return nullptr; }

std::array<float, 4> canvas_rect(std::array<float, 4> screen, bool) { return screen; }

bool variant::Movie::show(const SharedMovieFrame&, Textures&) { return false; }

ContentDrawing::ContentDrawing(render::Drawing gameplay)
    : drawing(variant::Gameplay{std::make_unique<render::Drawing>(std::move(gameplay))}) {}
ContentDrawing::ContentDrawing(render::story::Drawing cutscene)
    : drawing(variant::Cutscene{std::make_unique<render::story::Drawing>(std::move(cutscene))}) {}

Result<ContentDrawing> ContentDrawing::create(const campaign::Content&, const settings::Graphics&,
                                              renderer::Renderer&) {
    return ContentDrawing{};
}

bool ContentDrawing::matches(const campaign::Content&) const { return true; }

Status ContentDrawing::update(campaign::Content&, renderer::Renderer&, const preferences::Tools&,
                              const settings::Settings&) {
    return {};
}

Status ContentDrawing::tick(const campaign::Content&, const settings::Graphics&) { return {}; }

Status ContentDrawing::draw(const gpu::TextureView&, const campaign::Content&, renderer::Renderer&) { return {}; }

void ContentDrawing::paint(const campaign::Content&, ImGuiContext&, Textures&) {}

Status ContentDrawing::replace(const campaign::Content&, const morvek_assets::texture::Vram&,
                               const settings::Graphics&, renderer::Renderer&, bool) {
    return {};
}

Result<results::Backdrop> ContentDrawing::results_backdrop(renderer::Renderer&) { return results::Backdrop{}; }

std::optional<render::state::State> ContentDrawing::capture_state() const { return std::nullopt; }

Status ContentDrawing::restore_state(render::state::State, const campaign::Content&, renderer::Renderer&) {
    return {};
}

size_t ContentDrawing::light_count(const settings::Lighting&) const { return 0; }
void ContentDrawing::seek_weather(uint16_t, const settings::Graphics&) {}
void ContentDrawing::clear_weather(bool) {}
void ContentDrawing::clear_blood() {}

Status ContentDrawing::presentation_audio(const campaign::Content&, bool, audio::output::Output*) { return {}; }

render::Drawing* ContentDrawing::gameplay() {
    auto* held = std::get_if<variant::Gameplay>(&drawing);
    return held != nullptr ? held->drawing.get() : nullptr;
}
render::story::Drawing* ContentDrawing::cutscene() {
    auto* held = std::get_if<variant::Cutscene>(&drawing);
    return held != nullptr ? held->drawing.get() : nullptr;
}
const render::Drawing* ContentDrawing::gameplay() const { return const_cast<ContentDrawing*>(this)->gameplay(); }
const render::story::Drawing* ContentDrawing::cutscene() const {
    return const_cast<ContentDrawing*>(this)->cutscene();
}

float* ContentDrawing::blend() {
    if (render::Drawing* d = gameplay()) return &d->blend;
    if (render::story::Drawing* d = cutscene()) return &d->blend;
    return nullptr;
}

}  // namespace morvek_pc::morvek2::native::presentation
