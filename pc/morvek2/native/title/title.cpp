#include "pc/morvek2/native/title/title.h"

namespace morvek_pc::morvek2::native::title {

morvek_assets::Result<Title> Title::load(const morvek_assets::morvek2::DiscInput&) { return Title{}; }

std::vector<morvek_core::morvek2::audio::Sound> Title::step(uint16_t pad, const std::optional<campaign::Action>&) {
    state.previous = pad;
    state.finished = true;
    return {};
}

}  // namespace morvek_pc::morvek2::native::title
