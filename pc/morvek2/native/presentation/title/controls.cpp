#include "pc/morvek2/native/presentation/title/controls.h"

namespace morvek_pc::morvek2::native::presentation::title {

std::optional<campaign::Action> controls(ImGuiContext&, const native::title::Title&, std::string_view, bool) {
    return std::nullopt;
}

}  // namespace morvek_pc::morvek2::native::presentation::title
