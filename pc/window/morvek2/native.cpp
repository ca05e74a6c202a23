/*
 * Builds the hosted state and answers questions about it from the playback, menu and drawing it
 * owns. A drawing counts as current only while the generation stored in built equals the
 * playback's, so a content change hides an old drawing without destroying it. Restoring after the
 * studio clears both, then restarts the transport on the playback as it stands.
 */
#include "pc/window/morvek2/native.h"

#include <utility>
#include <variant>

#include "core/game/game.h"

namespace morvek_pc::window::morvek2::native {

Native Native::create(m2::campaign::Playback playback, const settings::Settings& settings) {
    return Native(std::move(playback), m2::preferences::Menu::create(settings), m2::preferences::graphics(settings));
}

Native::Native(m2::campaign::Playback playback_in, m2::preferences::Menu menu_in, settings::Graphics graphics_in)
    : playback(std::move(playback_in)), menu(std::move(menu_in)), built{std::nullopt, std::move(graphics_in)} {}
Native::Native(Native&&) noexcept = default;
Native& Native::operator=(Native&&) noexcept = default;
Native::~Native() = default;

bool Native::menu_busy() const { return menu.open() || menu.modal_open() || menu.benchmarking(); }

bool Native::cinematic() const {
    const auto* gameplay = std::get_if<m2::campaign::content::Gameplay>(&playback.content.value);
    return gameplay && gameplay->session.director && gameplay->session.director->director.active();
}

bool Native::holds_audio() const { return playback.hold.pending && !playback.hold.live_death_scene; }

std::optional<uint64_t> Native::light_count(const settings::Lighting& lighting) const {
    // Tested before the content kind, so even content that would report 0 gives no value until a
    // drawing exists.
    if (!drawing) return std::nullopt;
    if (!m2::is_recorded(content())) return uint64_t(0);
    return uint64_t(drawing->light_count(lighting));
}

m2::presentation::ContentDrawing* Native::current_drawing() {
    return drawing && built.generation == playback.generation ? &*drawing : nullptr;
}

void Native::restore_after_studio(::morvek_pc::audio::output::Output* output) {
    drawing.reset();
    built.generation.reset();
    frame_samples = {};
    m2::transport::Campaign steppable{playback, built.graphics};
    transport.restored(steppable, output);
    // Marks this content's audio as already started, so the next Hosted::step keeps the restored
    // sync unless the generation changes first.
    audio_marker = AudioMarker{playback.generation, false};
}

}  // namespace morvek_pc::window::morvek2::native
