#include "pc/morvek2/native/presentation/equipment/controls.h"

namespace morvek_pc::morvek2::native::presentation::equipment {

std::optional<campaign::Action> controls(const native::equipment::Selection&, ImGuiContext&, std::string_view,
                                         std::string_view) {
    return std::nullopt;
}

}  // namespace morvek_pc::morvek2::native::presentation::equipment
