#include "pc/level_editor/limits.h"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace morvek_pc::level_editor::limits {

void row(ImGuiContext& context, std::string_view label, uint64_t use, uint64_t& value, uint64_t minimum,
         uint64_t maximum) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const uint64_t lowest = std::max(use, minimum);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(std::to_string(use).c_str());
    ImGui::TableNextColumn();
    const std::string id = "##" + std::string(label);
    ImGui::DragScalar(id.c_str(), ImGuiDataType_U64, &value, 1.0f, &lowest, &maximum, "%llu",
                      ImGuiSliderFlags_AlwaysClamp);
    ImGui::SetCurrentContext(previous);
}

}  // namespace morvek_pc::level_editor::limits
