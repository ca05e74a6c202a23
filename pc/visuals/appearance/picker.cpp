#include "pc/visuals/appearance/picker.h"

#include <imgui.h>

namespace morvek_pc::visuals::appearance {

void Picker::show(ImGuiContext& context, settings::menu::Menu&, const settings::Settings&,
                  std::vector<settings::overlay::Edit>&) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    ImGui::TextDisabled("%.*s.", static_cast<int>(kPickerUnavailable.size()), kPickerUnavailable.data());
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::visuals::appearance
