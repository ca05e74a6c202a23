#include "pc/morvek2/native/selection/selection.h"

namespace morvek_pc::morvek2::native::selection {

morvek_assets::Result<Selection> Selection::load(const morvek_assets::morvek2::DiscInput&,
                                                 const morvek_core::morvek2::progress::Progress& progress,
                                                 bool from_menu) {
    Selection selection;
    selection.state = MORVEK_TRY(morvek_core::morvek2::selection::Selection::make(0, progress, false));
    selection.from_menu = from_menu;
    return selection;
}

morvek_assets::Result<std::vector<morvek_core::morvek2::audio::Sound>> Selection::step(
    uint16_t pad, const std::optional<campaign::Action>&) {
    state.previous = pad;
    state.done = true;
    return std::vector<morvek_core::morvek2::audio::Sound>{};
}

}  // namespace morvek_pc::morvek2::native::selection
