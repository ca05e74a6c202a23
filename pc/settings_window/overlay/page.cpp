#include "pc/settings_window/overlay/page.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "assets/format.h"
#include "pc/debug/debug.h"
#include "pc/visuals/pack/artwork.h"
#include "pc/settings_window/overlay/actions.h"
#include "pc/settings_window/overlay/actors.h"
#include "pc/settings_window/overlay/rewind.h"
#include "pc/settings_window/overlay/weather.h"
#include "pc/settings_window/overlay/widget.h"
#include "pc/settings/settings.h"
#include "pc/settings_rows/rows.h"
#include "pc/settings_window/picker.h"

namespace morvek_pc::settings::overlay {

namespace {

using Kind = menu::Item::Kind;
using menu::Page;

constexpr float kMinimumWidth = 335;
constexpr float kMinimumScrolled = 64;
constexpr float kSeparatorSpacing = 6;
constexpr float kRowHeight = 25;
constexpr float kLabelHeight = 22;
constexpr float kLabelLeast = 190;
const ImVec4 kSelected(234 / 255.0f, 198 / 255.0f, 133 / 255.0f, 1);
const ImVec4 kHelp(167 / 255.0f, 188 / 255.0f, 204 / 255.0f, 1);
const ImVec4 kWarning(231 / 255.0f, 179 / 255.0f, 104 / 255.0f, 1);
constexpr const char* kResetHint = "R or right-click: reset this value";

void separator() {
    ImGui::Dummy(ImVec2(0, kSeparatorSpacing / 2));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, kSeparatorSpacing / 2));
}

void weak(const char* text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("%s", text);
    ImGui::PopTextWrapPos();
}

// A scroll area that remembers its offset under `id`. `fit` shrinks it to
// its content up to `height`: the content as measured, which lags the
// frames drawn, but never below `least`, what the caller knows it holds now
// (a window drawn only when something happens may draw a page just once).
// Otherwise it is `height` high, 0 filling what is left.
bool scroll_area(ImGuiID id, float height, bool fit, float least = 0) {
    float shown = height;
    if (fit) {
        const ImGuiWindow* last = nullptr;
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->ChildId == id) last = w;
        const float measured =
            last ? last->ContentSize.y + last->WindowPadding.y * 2 : ImGui::GetFrameHeightWithSpacing();
        const float content = std::max(measured, least);
        shown = height > 0 ? std::min(content, height) : content;
    }
    // 0 fills what the parent has left.
    return ImGui::BeginChild(id, ImVec2(0, shown > 0 ? std::max(shown, kMinimumScrolled) : 0), false);
}

ImGuiID page_id(const char* salt, Page page) {
    return ImHashData(&page, sizeof(page), ImGui::GetID(salt));
}

void general(PageInputs& in) {
    if (std::optional<edit::Preference> chosen =
            online::ui::update_option(in.settings.check_for_updates, in.repaint, in.updates))
        in.edits.push_back(Edit{Edit::Preference{std::move(*chosen)}});
    general_buttons(*GImGui, in.menu, in.runtime, in.edits);
    if (in.runtime == runtime::Runtime::Native)
        weak("Presets are shared with Dravel. Only available graphics apply here; disabled values are kept for Dravel.");
    separator();
}

void visual_assets(PageInputs& in) {
    ImGui::TextUnformatted(in.menu.artwork_status.c_str());
    const online::artwork::Artwork shown = in.runtime == runtime::Runtime::Native ? online::artwork::Artwork::Morvek2
                                                                                   : online::artwork::Artwork::Dravel;
    online::ui::artwork_section(shown, in.repaint, in.downloads);
}

void player_model(PageInputs& in) {
    available_ui(*GImGui, in.runtime, Kind::PlayerBody, [&] {
        if (ImGui::Button("Choose player model\u2026")) in.menu.picker_open = true;
        available_ui(*GImGui, in.runtime, Kind::ReloadModelFolder, [&] {
            ImGui::TextUnformatted("Model folder (optional)");
            ImGui::SetNextItemWidth(-FLT_MIN);
            ImGui::InputTextWithHint("##model-folder", "Path to an exported or custom model pack",
                                     &in.menu.model_folder);
            weak("Choose a body below. Folder edits apply on Load / reload.");
        });
        if (in.runtime == runtime::Runtime::Native)
            weak("Bodies also apply to 3D cutscenes. Moveset and equipment swaps apply when standing or crouching "
                 "during gameplay. Weapons and voices can follow the moveset or use independent choices. Items, "
                 "paired kills and unsupported scripted attacks retain host behavior.");
    });
    separator();
}

void movement(PageInputs& in) {
    movement_buttons(*GImGui, in.runtime, in.edits);
    weak(in.runtime == runtime::Runtime::Native
             ? "Native M2 uses Brennomar's moves from this JP disc. Export them for personal use in M1 on your other "
               "devices."
             : "Import your Morvek 2 Europe/Japan disc (CUE, folder or archive), or a .m2moves file.");
    separator();
}

void lighting(PageInputs& in) {
    if (runtime::unavailable(in.runtime, Kind::DynamicLighting)) return;
    const LightSummary summary = light_summary(in.settings, in.scene_lights);
    ImGui::TextUnformatted(summary.line.c_str());
    if (summary.warning) ImGui::TextColored(kWarning, "Unshadowed lights can shine through walls.");
    separator();
}

void simulation(PageInputs& in) {
    if (runtime::unavailable(in.runtime, Kind::Rewind)) return;
    const std::optional<rewind::TimelineStatus> status = in.debug.rewind_view.status();
    const RewindSection section = rewind_section(in.settings.rewind_seconds, status.has_value());
    if (section.timeline) rewind::timeline(*GImGui, *status, in.edits);
    if (section.note) weak(section.note);
    if (section.size_line) weak(stored(in.debug.rewind_view.bytes).c_str());
}

// The help of the row: its reason when unavailable, else its help text.
std::string_view help_of(const PageInputs& in, const menu::Row& row) {
    if (const auto reason = runtime::unavailable(in.runtime, row.item)) return *reason;
    return runtime::help(in.runtime, row.item, row.help);
}

// The label column: as wide as the longest label, but leaving the page's
// widest control its room, and never narrower than the least column.
float label_width(const std::vector<menu::Row>& rows, std::span<const uint32_t> samples, float available) {
    float longest = 0;
    float control = kChoiceWidth;
    for (const menu::Row& row : rows) {
        longest = std::max(longest, ImGui::CalcTextSize(row.label.data(), row.label.data() + row.label.size()).x);
        control = std::max(control, control_width(row, samples));
    }
    const float room = available - ImGui::GetStyle().ItemSpacing.x - control;
    return std::max(std::min(longest, room), kLabelLeast);
}

// Where the page body keeps the height of the section it drew under the
// help last frame (the Simulation page's rewind timeline).
ImGuiID section_id(Page page) { return page_id("settings-section", page); }

// The rows' height on a page shown whole: what the screen gives them, but
// no more than leaves the longest help of the page's rows and the section
// under it in view below them, under what the page draws above its rows.
// The section is as tall as it was drawn last frame: its buttons wrap to
// the width.
float rows_room(const PageInputs& in, const std::vector<menu::Row>& rows) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 room = ImGui::GetContentRegionAvail();
    float help = 0;
    for (const menu::Row& row : rows) {
        const std::string_view text = help_of(in, row);
        help = std::max(help, ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, room.x).y);
    }
    // The rows' own spacing, the separator with its spacing, then the help.
    const float section = ImGui::GetStateStorage()->GetFloat(section_id(in.menu.page), 0);
    const float below = kSeparatorSpacing + 1 + style.ItemSpacing.y * 4 + help + section;
    return std::min(rows_height(in.screen_height), std::max(room.y - below, kMinimumScrolled));
}

}  // namespace

float rows_height(float screen_height) { return std::clamp(screen_height - 215, 130.0f, 360.0f); }

float rows_list_height(size_t rows, float spacing) {
    return rows == 0 ? 0.0f : float(rows) * (kRowHeight + spacing) - spacing;
}

LightSummary light_summary(const Settings& settings, uint64_t scene_lights) {
    const auto& lighting = settings.graphics.lighting;
    const uint64_t shadowed =
        lighting.enabled && lighting.shadows ? std::min<uint64_t>(lighting.shadow_count, scene_lights) : 0;
    return {morvek_assets::format("{} scene lights \u00b7 up to {} per region \u00b7 {} shadowed", scene_lights,
                                  lighting.count, shadowed),
            scene_lights > shadowed};
}

RewindSection rewind_section(uint16_t rewind_seconds, bool status_present) {
    if (status_present) return {true, nullptr, true};
    if (rewind_seconds == 0) return {};
    return {false, "Rewind history will fill during play.", true};
}

std::string stored(uint64_t bytes) { return morvek_assets::format("{:.1} MiB stored", double(bytes) / 1048576.0); }

void row_context_menu(PageInputs& in, const menu::Row& row) {
    if (!ImGui::BeginPopup("row-context")) return;
    const bool available = !runtime::unavailable(in.runtime, row.item);
    ImGui::BeginDisabled(!available);
    if (ImGui::Button("Reset to default") && available) {
        in.edits.push_back(Edit{Edit::Reset{row.item}});
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndDisabled();
    ImGui::EndPopup();
}

void row_line(PageInputs& in, const menu::Row& row, size_t index, float label_width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const std::string_view help = runtime::help(in.runtime, row.item, row.help);
    const bool selected = in.menu.selected == index;
    // The label in its cell, at least a line's height, wrapping where the
    // column is too narrow for it. The control beside it sits `centred`
    // lower and the line keeps its height below that, so one-line rows
    // stay kRowHeight apart, where the list's least height expects them.
    const ImVec2 at = window->DC.CursorPos;
    const char* text = row.label.data();
    const char* end = text + row.label.size();
    const float text_height = ImGui::CalcTextSize(text, end, false, label_width).y;
    const float line = ImGui::GetTextLineHeight();
    const float height = std::max(kLabelHeight, text_height + kLabelHeight - line);
    const ImRect cell(at, ImVec2(at.x + label_width, at.y + height));
    const float centred = (kRowHeight - ImGui::GetFrameHeight()) / 2;
    ImGui::ItemSize(ImVec2(label_width, height + kRowHeight - kLabelHeight - centred));
    ImGui::ItemAdd(cell, window->GetID("##label"));
    const ImRect label_rect = cell;
    const bool over_label = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    ImGui::PushStyleColor(ImGuiCol_Text, selected ? kSelected : ImGui::GetStyleColorVec4(ImGuiCol_Text));
    ImGui::RenderTextWrapped(ImVec2(at.x, at.y + (height - text_height) * 0.5f), text, end, label_width);
    ImGui::PopStyleColor();
    if (over_label) tooltip(help);

    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, at.y + centred));
    const Response control = row.item.kind() == Kind::VisualPreset && in.presets
                                 ? preset_widget(*GImGui, *in.presets, in.settings, in.edits)
                                 : widget(*GImGui, row, in.menu, in.samples, in.edits);
    if (control.hovered) tooltip(std::string(help) + "\n" + kResetHint);
    if (over_label || control.hovered) {
        in.menu.hovered = row.item;
        const ImVec2 delta = ImGui::GetIO().MouseDelta;
        if (delta.x != 0 || delta.y != 0) in.menu.selected = index;
    }
    if (in.menu.selected == index && in.menu.moved) {
        ImRect both = label_rect;
        both.Add(ImRect(control.min, control.max));
        ImGui::ScrollToRect(window, both);
        in.menu.moved = false;
    }
    if (control.hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) ImGui::OpenPopup("row-context");
    row_context_menu(in, row);
}

void rows_list(PageInputs& in, const std::vector<menu::Row>& rows) {
    if (in.menu.page == Page::TeleportActor)
        actors::show(*GImGui, in.menu, in.picker ? in.picker->library : nullptr, in.runtime, in.edits);
    // The label column as wide as the page's longest label, unless that
    // leaves the controls too little; longer labels then wrap.
    const float labels = label_width(rows, in.samples, ImGui::GetContentRegionAvail().x);
    for (size_t i = 0; i < rows.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        available_ui(*GImGui, in.runtime, rows[i].item, [&] { row_line(in, rows[i], i, labels); });
        ImGui::PopID();
    }
}

void page_body(ImGuiContext& context, PageInputs& in) {
    const Current current_context(context);
    const Page page = in.menu.page;
    const bool limited = in.height_limit.has_value();
    if (scroll_area(page_id("settings-page", page), limited ? *in.height_limit : 0, limited)) {
        ImGui::Dummy(ImVec2(kMinimumWidth, 0));
        switch (page) {
            case Page::General: general(in); break;
            case Page::Morvek2:
                ImGui::TextUnformatted("Native JP mission selection and integration tools.");
                weak("Cutscene speed is in Simulation. Display, artwork, post-processing and controls use the shared "
                     "categories.");
                break;
            case Page::Weather: {
                ImGui::PushID("weather-preview");
                ImGui::BeginDisabled(in.settings.graphics.weather.mode == settings::weather::WeatherMode::Original);
                if (const std::optional<uint16_t> elapsed = weather::preview(context, in.menu.weather_preview))
                    in.edits.push_back(Edit{Edit::SeekWeather{*elapsed}});
                ImGui::EndDisabled();
                ImGui::PopID();
                separator();
                break;
            }
            case Page::VisualAssets: visual_assets(in); break;
            case Page::PlayerModel: player_model(in); break;
            case Page::Movement: movement(in); break;
            default: break;
        }
        const std::vector<menu::Row> rows = menu::rows(page, in.settings, in.debug, in.paused);
        if (page == Page::Lighting) lighting(in);

        // With a height limit the list shows every row and the body scrolls.
        const float room = limited ? 0 : rows_room(in, rows);
        // A list whose room changed (the section under the help came or
        // went) keeps the selected row in view.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID room_id = page_id("settings-room", page);
        if (storage->GetFloat(room_id, room) != room) in.menu.moved = true;
        storage->SetFloat(room_id, room);
        if (scroll_area(page_id("settings", page), room, true,
                        rows_list_height(rows.size(), ImGui::GetStyle().ItemSpacing.y)))
            rows_list(in, rows);
        ImGui::EndChild();
        separator();

        if (!rows.empty()) {
            const menu::Row& row = rows[std::min(in.menu.selected, rows.size() - 1)];
            const std::string_view help = help_of(in, row);
            ImGui::PushStyleColor(ImGuiCol_Text, kHelp);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(help.data(), help.data() + help.size());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
        }
        if (page == Page::Simulation) {
            const float top = ImGui::GetCursorPosY();
            simulation(in);
            ImGui::GetStateStorage()->SetFloat(section_id(page), ImGui::GetCursorPosY() - top);
        }
        if (page == Page::PlayerModel && !limited && !runtime::unavailable(in.runtime, Kind::PlayerBody)) {
            separator();
            if (in.picker) in.picker->show(context, in.menu, in.settings, in.edits);
        }
    }
    ImGui::EndChild();
}

}  // namespace morvek_pc::settings::overlay
