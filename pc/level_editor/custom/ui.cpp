/*
 * Draws the controls for custom assets and carries out the edits they ask for. The free functions
 * edit a model's settings or a chosen sound ID in place, looking names up in the project's assets.
 * The Editor methods list the library, import files, remove assets and place models as scenery,
 * and report problems through the status text. An import is checked on a copy of the library
 * before the project takes it, whereas a removal is tried on the project itself and put back if
 * the project no longer validates.
 */
#include "pc/level_editor/custom/ui.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "assets/format.h"
#include "assets/utf8.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/startup/dialogs.h"
#include "pc/level_editor/store.h"

namespace morvek_pc::level_editor::custom::ui {

namespace {

constexpr uint32_t kMinScale = 1;
constexpr const char* kVertexColors = "Vertex colors";

// The name of whatever asset holds the ID, or none.
const std::string* name_of(const Assets& assets, const std::optional<std::string>& id) {
    // No ID and an ID without an asset both give null, so callers need one fallback text for the
    // two cases.
    if (!id) return nullptr;
    const auto found = assets.find(*id);
    return found == assets.end() ? nullptr : &found->second.name;
}

// The assets of one kind in ID order, each a choice; the chosen one's ID.
std::optional<std::string> choices(const Assets& assets, Kind kind) {
    std::optional<std::string> chosen;
    for (const auto& [id, asset] : assets) {
        if (asset.kind != kind) continue;
        // Names need not be unique, so the asset ID keeps apart two entries that read the same.
        ImGui::PushID(id.c_str());
        if (ImGui::Selectable(asset.name.c_str())) chosen = id;
        ImGui::PopID();
    }
    return chosen;
}

// Adds an entry for each material name the OBJ uses. Entries already there keep their texture, new
// ones start without one, which the panel shows as vertex colors, and none are removed. A model
// that is missing or does not decode leaves the map as it was.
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
    ImGui::TextUnformatted("Custom model");
    // The clamp flag also holds typed values to the range from 1 to kMaxScale, not only dragged
    // ones.
    ImGui::DragScalar("##scale", ImGuiDataType_U32, &model.scale, 1.0f, &kMinScale, &kMaxScale, "%u mm per OBJ unit",
                      ImGuiSliderFlags_AlwaysClamp);
    ImGui::TextUnformatted("OBJ vertical axis");
    ImGui::SameLine();
    // Sized to its text because a selectable otherwise takes the rest of the line, leaving no room
    // for the choice beside it.
    if (ImGui::Selectable("Y up", model.y_up, 0, ImGui::CalcTextSize("Y up"))) model.y_up = true;
    ImGui::SameLine();
    if (ImGui::Selectable("Y down", !model.y_up, 0, ImGui::CalcTextSize("Y down"))) model.y_up = false;
    // Done before the header test, so the materials are filled in even while the list is folded
    // away.
    discover(model, assets);
    if (!ImGui::CollapsingHeader("Material textures")) return;
    for (auto& [material, texture] : model.materials) {
        ImGui::PushID(material.c_str());
        // Triangles can carry an empty material name, which is a key of its own and needs a
        // readable label.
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
    // The ID is passed as a temporary optional, but the pointer returned leads into the assets, so
    // it outlasts the call.
    const std::string* shown = name_of(assets, id);
    if (ImGui::BeginCombo("##custom-audio", shown ? shown->c_str() : "Import audio in Assets\xE2\x80\xA6")) {
        if (auto chosen = choices(assets, Kind::Audio)) id = std::move(*chosen);
        ImGui::EndCombo();
    }
}

}  // namespace morvek_pc::level_editor::custom::ui

namespace morvek_pc::level_editor {

namespace {

using morvek_assets::format;
using morvek_assets::Result;

constexpr double kMiB = 1048576.0, kKiB = 1024.0;
// In game units: a cell is 2 metres wide, and half of one leads to its middle.
constexpr int32_t kCell = 2000, kHalfCell = 1000, kMetre = 1000;
constexpr uint8_t kAuditionVolume = 100, kAuditionPan = 64;
// The kind selector's order.
constexpr custom::Kind kKindOrder[] = {custom::Kind::Model, custom::Kind::Texture, custom::Kind::Audio};

constexpr const char* kTooLarge = "Custom asset exceeds 32 MiB";

// The chosen file's name and its bytes.
Result<std::pair<std::string, morvek_assets::Bytes>> read_asset_file(const std::filesystem::path& path) {
    MORVEK_TRY(store::check_size(path, custom::kMaxFile, kTooLarge));
    // A file name need not be valid UTF-8, while the asset's name is used as text.
    std::string name = morvek_assets::utf8::lossy(path.filename().string());
    if (name.empty()) return morvek_assets::fail("Missing filename");
    morvek_assets::Bytes bytes = MORVEK_TRY(store::read_within(path, custom::kMaxFile, kTooLarge));
    return std::pair{std::move(name), std::move(bytes)};
}

}  // namespace

void Editor::custom_assets(ImGuiContext& context) {
    const CurrentContext current(context);
    ImGui::TextUnformatted("Custom assets");
    ImGui::TextWrapped(
        "Files travel inside your .morvek map. Import a model and textures, then assign its materials in Scenery. "
        "Audio is available in event queues.");
    for (const custom::Kind kind : kKindOrder) {
        const std::string text(custom::label(kind));
        if (kind != kKindOrder[0]) ImGui::SameLine();
        if (ImGui::Selectable(text.c_str(), import_kind == kind, 0, ImGui::CalcTextSize(text.c_str())))
            import_kind = kind;
    }
    if (ImGui::Button("Import file\xE2\x80\xA6")) import_asset();
    ImGui::TextWrapped("PNG up to 2048\xC2\xB2 · triangulated OBJ · WAV / Ogg Vorbis / MP3 / FLAC");
    uint64_t total = 0;
    // Counts the files' own bytes, not their decoded size, which has a separate limit.
    for (const auto& [id, asset] : project.assets) total += asset.data.bytes()->size();
    ImGui::TextUnformatted(format("{} assets · {:.1} / 64 MiB", project.assets.size(), double(total) / kMiB).c_str());
    // Only noted while the rows are drawn and acted on after the loop: erasing an entry in the
    // middle would invalidate the iterator the loop stands on.
    std::optional<std::string> remove, place;
    // The scenery limit is applied here by disabling the button; place_model does not test it
    // before adding its item.
    const bool room = project.scenery.size() < project.limits.scenery;
    for (auto& [id, asset] : project.assets) {
        // Each row has the same button labels, so the asset ID is what tells their widgets apart.
        ImGui::PushID(id.c_str());
        ImGui::BeginGroup();
        ImGui::InputText("##name", &asset.name);
        ImGui::TextWrapped("%s", format("{} · {} · {:.1} KiB", custom::label(asset.kind), asset.description(),
                                        double(asset.data.bytes()->size()) / kKiB)
                                     .c_str());
        if (asset.kind == custom::Kind::Audio) {
            if (ImGui::Button("Audition sound"))
                request(Command{Command::Cue{project::actions::CustomSound{id, kAuditionVolume, kAuditionPan}}});
            ImGui::SameLine();
            if (ImGui::Button("Audition music")) request(Command{Command::Cue{project::actions::CustomMusic{id}}});
            ImGui::SameLine();
        } else if (asset.kind == custom::Kind::Model) {
            ImGui::BeginDisabled(!room);
            if (ImGui::Button("Place model")) place = id;
            ImGui::EndDisabled();
            ImGui::SameLine();
        }
        if (ImGui::Button("Remove")) remove = id;
        ImGui::EndGroup();
        // The row's box.
        const ImVec2 pad = ImGui::GetStyle().FramePadding;
        // After EndGroup the last item is the whole group, so this rectangle spans all of the
        // row's widgets.
        const ImVec2 low = ImGui::GetItemRectMin(), high = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddRect(ImVec2(low.x - pad.x, low.y - pad.y), ImVec2(high.x + pad.x, high.y + pad.y),
                                            ImGui::GetColorU32(ImGuiCol_Border));
        // The border reaches one padding beyond the group, and this leaves space for it before the
        // next row.
        ImGui::Dummy(ImVec2(0, pad.y));
        ImGui::PopID();
    }
    if (ImGui::Button("Stop audio preview")) request(Command{Command::Cue{project::actions::StopMusic{}}});
    if (remove) remove_asset(*remove);
    if (place) place_model(*place);
}

void Editor::import_asset() {
    const custom::Kind kind = import_kind;
    startup::FileFilter filter{std::string(custom::label(kind)), {}};
    for (const std::string_view extension : custom::extensions(kind)) filter.extensions.emplace_back(extension);
    const auto chosen = startup::native_dialogs().open_file("", filter);
    if (!chosen.ok()) {
        status = chosen.error();
        return;
    }
    // No path means the dialog was dismissed. That is not an error, so the status text stays as it
    // was.
    if (!*chosen) return;
    auto read = read_asset_file(**chosen);
    if (!read.ok()) {
        status = read.error();
        return;
    }
    auto [name, bytes] = std::move(read).value();
    if (!active || !unlocked) {
        status = "Open and unlock a Studio project first";
        return;
    }
    auto asset = custom::Asset::import(std::move(name), kind, std::move(bytes));
    if (!asset.ok()) {
        status = asset.error();
        return;
    }
    // Copies share the files' bytes.
    custom::Assets assets = project.assets;
    // Taken before the next line moves the asset away.
    const std::string id = asset->data.id();
    // The key is the hash of the bytes, so importing the same file again replaces its entry, with
    // the new name and kind, instead of adding a second.
    assets.insert_or_assign(id, std::move(asset).value());
    // Limits on the library as a whole can only be tested with the new file in it; on failure the
    // copy is dropped and the project is unchanged.
    if (auto valid = custom::validate(assets); !valid.ok()) {
        status = valid.error();
        return;
    }
    // Its own undo step, even inside a held gesture.
    snapshot();
    project.assets = std::move(assets);
    commit();
    status = "Imported asset; its contents will be included in the exported map";
    tab = 7;
}

// The ID must not be a reference to the map's own key, because it is read again after the entry is
// erased. custom_assets passes a copy.
void Editor::remove_asset(const std::string& id) {
    auto found = project.assets.find(id);
    if (found == project.assets.end()) return;
    custom::Asset kept = std::move(found->second);
    project.assets.erase(found);
    // References are found by validating the project without the asset. If that fails, the asset
    // goes back under the same ID, and the first problem is added to the message.
    if (auto valid = project.validate(); !valid.ok()) {
        project.assets.emplace(id, std::move(kept));
        status = "Remove this asset's scenery/material/cue references first: " + valid.error();
    }
}

void Editor::place_model(const std::string& id) {
    const auto found = project.assets.find(id);
    if (found == project.assets.end()) return;
    // A project read from a file may hold a model that no longer decodes.
    const auto triangles = found->second.model();
    if (!triangles.ok()) {
        status = triangles.error();
        return;
    }
    std::map<std::string, std::optional<std::string>> materials;
    // Many triangles share a material, and repeats are ignored, so each name gets one entry, with
    // no texture chosen yet.
    for (const visuals::obj::Triangle& triangle : **triangles) materials.try_emplace(triangle.material);
    // The size before the item is added is the index it will get: with 5 items in the list, the
    // new one is number 5.
    selected_scenery = project.scenery.size();
    selected_prop.reset();
    std::array<int32_t, 3> position{};
    if (project.campaign) {
        position = hover_point;
    } else {
        const auto [x, y] = hover_cell;
        // Aims at the middle of the cell, with rows running towards negative Z: cell (3, 2) gives
        // X = 3 * 2000 + 1000 = 7000 and Z = -(2 * 2000 + 1000) = -5000.
        position[0] = int32_t(x) * kCell + kHalfCell;
        position[2] = -(int32_t(y) * kCell + kHalfCell);
        // The theme's height is in metres and is scaled to game units; without a theme the item
        // starts at height 0.
        if (theme) position[1] = int32_t(theme->height(project.mission, x, y, false)) * kMetre;
    }
    project::Scenery item;
    item.name = found->second.name;
    // Starts at 1000 game units per OBJ unit with Y up, the same values a default Model has.
    item.custom = custom::Model{id, 1000, true, std::move(materials)};
    item.position = position;
    project.scenery.push_back(std::move(item));
    ground_scenery();
    tool = 0;
    tab = 2;
}

}  // namespace morvek_pc::level_editor
