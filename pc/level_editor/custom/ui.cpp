#include "pc/level_editor/custom/ui.h"

#include <imgui.h>

#include <optional>

#include "pc/level_editor/gui_context.h"

namespace morvek_pc::level_editor::custom::ui {

namespace {

constexpr uint32_t kMinScale = 1;
constexpr const char* kVertexColors = "Vertex colors";

// The name of whatever asset holds the ID, or none.
const std::string* name_of(const Assets& assets, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    const auto found = assets.find(*id);
    return found == assets.end() ? nullptr : &found->second.name;
}

// The assets of one kind in ID order, each a choice; the chosen one's ID.
std::optional<std::string> choices(const Assets& assets, Kind kind) {
    std::optional<std::string> chosen;
    for (const auto& [id, asset] : assets) {
        if (asset.kind != kind) continue;
        ImGui::PushID(id.c_str());
        if (ImGui::Selectable(asset.name.c_str())) chosen = id;
        ImGui::PopID();
    }
    return chosen;
}

void discover(Model& model, const Assets& assets) {
    const auto asset = get(assets, model.asset, Kind::Model);
    if (!asset.ok()) return;
    const auto triangles = asset.value()->model();
    if (!triangles.ok()) return;
    for (const auto& triangle : *triangles.value()) model.materials.try_emplace(triangle.material);
}

}  // namespace

void model(ImGuiContext& context, Model& model, const Assets& assets) {
    const CurrentContext current(context);
    // 1.
    ImGui::TextUnformatted("Custom model");
    ImGui::DragScalar("##scale", ImGuiDataType_U32, &model.scale, 1.0f, &kMinScale, &kMaxScale, "%u mm per OBJ unit",
                      ImGuiSliderFlags_AlwaysClamp);
    // 2.
    ImGui::TextUnformatted("OBJ vertical axis");
    ImGui::SameLine();
    if (ImGui::Selectable("Y up", model.y_up, 0, ImGui::CalcTextSize("Y up"))) model.y_up = true;
    ImGui::SameLine();
    if (ImGui::Selectable("Y down", !model.y_up, 0, ImGui::CalcTextSize("Y down"))) model.y_up = false;
    // 3.
    discover(model, assets);
    // 4.
    if (!ImGui::CollapsingHeader("Material textures")) return;
    for (auto& [material, texture] : model.materials) {
        ImGui::PushID(material.c_str());
        ImGui::TextUnformatted(material.empty() ? "Default material" : material.c_str());
        const std::string* shown = name_of(assets, texture);
        if (ImGui::BeginCombo("##texture", shown ? shown->c_str() : kVertexColors)) {
            if (ImGui::Selectable(kVertexColors)) texture.reset();
            if (auto chosen = choices(assets, Kind::Texture)) texture = std::move(chosen);
            ImGui::EndCombo();
        }
        ImGui::PopID();
    }
}

void audio_choice(ImGuiContext& context, std::string& id, const Assets& assets) {
    const CurrentContext current(context);
    const std::string* shown = name_of(assets, id);
    if (ImGui::BeginCombo("##custom-audio", shown ? shown->c_str() : "Import audio in Assets\xE2\x80\xA6")) {
        if (auto chosen = choices(assets, Kind::Audio)) id = std::move(*chosen);
        ImGui::EndCombo();
    }
}

}  // namespace morvek_pc::level_editor::custom::ui
