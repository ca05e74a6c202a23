#include "pc/morvek2/native/presentation/selection/controls.h"

namespace morvek_pc::morvek2::native::presentation::selection {

std::optional<campaign::Action> controls(const native::selection::Selection&, ImGuiContext&, std::string_view,
                                         std::string_view) {
    return std::nullopt;
}

}  // namespace morvek_pc::morvek2::native::presentation::selection
