// What the studio's pages share: drags and sliders that pull a stored value
// into their range as they are drawn (so a value from a file shows and
// stores in range) or only keep edits in range, and the point where a new region or scenery entry is
// centred.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <type_traits>

#include "assets/ascii.h"
#include "pc/level_editor/editor.h"

namespace morvek_pc::level_editor::ui::controls {

// The pages' searches match ASCII letters in either case.
inline std::string search_folded(std::string text) { return morvek_assets::ascii::lower(std::move(text)); }

template <class T>
constexpr ImGuiDataType data_type() {
    if constexpr (std::is_same_v<T, uint8_t>) return ImGuiDataType_U8;
    if constexpr (std::is_same_v<T, int16_t>) return ImGuiDataType_S16;
    if constexpr (std::is_same_v<T, uint16_t>) return ImGuiDataType_U16;
    if constexpr (std::is_same_v<T, int32_t>) return ImGuiDataType_S32;
    if constexpr (std::is_same_v<T, uint32_t>) return ImGuiDataType_U32;
    if constexpr (std::is_same_v<T, uint64_t>) return ImGuiDataType_U64;
}

// Writes only values in range, and only when edited.
template <class T>
void drag_within(const char* id, T& value, T low, T high, float speed, const char* shown) {
    ImGui::DragScalar(id, data_type<T>(), &value, speed, &low, &high, shown, ImGuiSliderFlags_AlwaysClamp);
}
template <class T>
void drag(const char* id, T& value, T low, T high, float speed, const char* shown) {
    value = std::clamp(value, low, high);
    drag_within(id, value, low, high, speed, shown);
}

template <class T>
void slider(const char* label, T& value, T low, T high) {
    value = std::clamp(value, low, high);
    ImGui::SliderScalar(label, data_type<T>(), &value, &low, &high, nullptr, ImGuiSliderFlags_AlwaysClamp);
}

// The playable hero of both Mission pages: 0 Vendaryo, 1 Quira.
inline void hero_row(int16_t& character) {
    if (ImGui::Selectable("Vendaryo", character == 0, 0, ImGui::CalcTextSize("Vendaryo"))) character = 0;
    ImGui::SameLine();
    if (ImGui::Selectable("Quira", character == 1, 0, ImGui::CalcTextSize("Quira"))) character = 1;
}

// On a tile map the hovered cell's centre on its ground (Y 0 without a
// theme); on a campaign map the point last picked under the pointer.
inline std::array<int32_t, 3> placement_point(const Editor& editor) {
    if (editor.project.campaign) return editor.hover_point;
    const auto [x, y] = editor.hover_cell;
    const int32_t height =
        editor.theme ? int32_t(editor.theme->height(editor.project.mission, x, y, false)) * 1000 : 0;
    return {int32_t(x) * 2000 + 1000, height, -1000 - int32_t(y) * 2000};
}

}  // namespace morvek_pc::level_editor::ui::controls
