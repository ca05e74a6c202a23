#include "pc/settings_window/overlay.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <string>

#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/online/download.h"
#include "pc/online/ui.h"
#include "pc/online/updates.h"
#include "pc/renderer/renderer.h"
#include "pc/settings_window/overlay/actions.h"
#include "pc/settings_window/overlay/page.h"
#include "pc/settings_window/overlay/rewind.h"
#include "pc/settings_window/overlay/widget.h"
#include "pc/settings/settings.h"
#include "pc/settings_rows/rows.h"
#include "pc/modal/fitted.h"
#include "pc/settings_window/picker.h"

namespace morvek_pc::settings::overlay {

namespace {

using Kind = menu::Item::Kind;
using menu::Page;

// Apart from the page body's helpers of the same names.
namespace frame {

constexpr float kSeparatorSpacing = 6;
constexpr float kColumnSpace = 10;
constexpr float kMinimumScrolled = 64;
constexpr const char* kHint = "F1 / Esc: close \u00b7 Tab / Shift+Tab: category";
constexpr const char* kFooterHint = "Arrows / D-pad: select & change \u00b7 Double-click numbers to type";
constexpr const char* kNativeTouchNote =
    "Hold Move with one finger and actions with others. Native JP uses the original camera controls. Settings "
    "remains accessible when controls are hidden.";
constexpr const char* kTouchNote =
    "Hold Move with one finger and actions with others. Enable camera-relative movement for the right camera "
    "stick. Settings remains accessible when controls are hidden.";

const ImVec4 kStatus(float((kStatusColour >> 16) & 0xFF) / 255.0f, float((kStatusColour >> 8) & 0xFF) / 255.0f,
                     float(kStatusColour & 0xFF) / 255.0f, 1);

void separator() {
    ImGui::Dummy(ImVec2(0, kSeparatorSpacing / 2));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, kSeparatorSpacing / 2));
}

void weak(std::string_view text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("%.*s", static_cast<int>(text.size()), text.data());
    ImGui::PopTextWrapPos();
}

// A centred modal dialog `width` points wide in all, open while its flag
// is set: neither Escape nor a click outside closes it.
bool modal(const char* id, bool open, float width) {
    return modal::begin_modal(id, open, width - ImGui::GetStyle().WindowPadding.x * 2);
}

// Step 2: the dialog's requests carried out, a switch asked for becoming
// the frame's one edit.
std::vector<Edit> campaign_saves(ImGuiContext& context, menu::Menu& state) {
    std::vector<Edit> edits;
    campaign_saves::menu::Manager& saves = state.campaign_saves;
    const campaign_saves::menu::Requests requests = saves.show(context, state.notice);
    if (const std::optional<uint64_t> chosen = saves.apply(requests))
        edits.push_back(Edit{Edit::SelectCampaign{*chosen}});
    return edits;
}

void touch_dialog(menu::Menu& state, runtime::Runtime runtime, touch::Settings& controls) {
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    if (!modal(kTouchDialog, state.touch_open, std::min(screen.x - 48, 440.0f))) return;
    ImGui::TextUnformatted("Touch controls");
    ImGui::PushTextWrapPos(0.0f);
    using touch::Visibility;
    constexpr std::array<std::pair<Visibility, const char*>, 3> kShown = {
        {{Visibility::Auto, "Automatic"}, {Visibility::Always, "Always"}, {Visibility::Hidden, "Hidden"}}};
    Flow flow;
    for (const auto& [value, label] : kShown) {
        flow.next(label);
        if (ImGui::Selectable(label, controls.visibility == value, 0, ImGui::CalcTextSize(label)))
            controls.visibility = value;
    }
    const auto slider = [](const char* label, uint16_t& value, int low, int high) {
        int shown = value;
        if (ImGui::SliderInt(label, &shown, low, high, "%d", ImGuiSliderFlags_AlwaysClamp))
            value = uint16_t(std::clamp(shown, low, high));
    };
    slider("Size %", controls.size, 70, 140);
    slider("Opacity %", controls.opacity, 15, 90);
    ImGui::Checkbox("Mirror gameplay controls", &controls.left_handed);
    ImGui::TextDisabled("%s", runtime == runtime::Runtime::Native ? kNativeTouchNote : kTouchNote);
    ImGui::PopTextWrapPos();
    if (ImGui::Button("Reset touch controls")) controls = touch::Settings{};
    if (ImGui::Button("Done")) {
        state.touch_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void picker_dialog(ImGuiContext& context, menu::Menu& state, const Settings& settings,
                   visuals::appearance::picker::State* picker, std::vector<Edit>& edits) {
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    if (!modal(kPickerDialog, state.picker_open, std::min(screen.x - 48, 640.0f))) return;
    ImGui::TextUnformatted("Player model");
    ImGui::SameLine();
    if (ImGui::Button("Done")) {
        state.picker_open = false;
        ImGui::CloseCurrentPopup();
    }
    if (picker) picker->show(context, state, settings, edits);
    ImGui::EndPopup();
}

// The size the window was given (its default or the user's), which a
// smaller screen's limit cuts down: kept in the window's own memory in the
// toolkit with whether the limit cut it, so that a cut window grows back
// when the screen does and any other size stays as it is.
const ImGuiID kWantedWidth = ImHashStr("##settings-wanted-width");
const ImGuiID kWantedHeight = ImHashStr("##settings-wanted-height");
const ImGuiID kCutWidth = ImHashStr("##settings-cut-width");
const ImGuiID kCutHeight = ImHashStr("##settings-cut-height");
// The wanted size of a side the window has never been drawn short of.
constexpr float kDefaultSize = -1;

void regrow(const Geometry& shape) {
    const ImGuiWindow* window = ImGui::FindWindowByName(kWindowTitle);
    if (!window) return;
    const ImGuiStorage& memory = window->StateStorage;
    const auto side = [&](ImGuiID cut, ImGuiID wanted, float now, float limit, float fallback) {
        if (!memory.GetBool(cut)) return now;
        const float size = memory.GetFloat(wanted, kDefaultSize);
        return std::max(now, std::min(size < 0 ? fallback : size, limit));
    };
    const ImVec2 now = window->SizeFull;
    const ImVec2 target(side(kCutWidth, kWantedWidth, now.x, shape.maximum_width, shape.default_width),
                        side(kCutHeight, kWantedHeight, now.y, shape.maximum_height, shape.default_height));
    if (target.x > now.x || target.y > now.y) ImGui::SetNextWindowSize(target, ImGuiCond_Always);
}

// Inside the window: a side short of the screen's limit is the size wanted;
// one at the limit may have been cut, so a larger wish stays. A window first
// drawn at the limit (opened on a screen too small for it) wants its
// default, whatever the screen it grows back to makes that.
void remember_size(const Geometry& shape) {
    ImGuiStorage& memory = ImGui::GetCurrentWindow()->StateStorage;
    const auto keep = [&](ImGuiID cut, ImGuiID wanted, float size, float limit) {
        const float before = memory.GetFloat(wanted, kDefaultSize);
        const float kept = size < limit ? size : before < 0 ? kDefaultSize : std::max(before, size);
        memory.SetFloat(wanted, kept);
        memory.SetBool(cut, kept < 0 || kept > size);
    };
    const ImVec2 size = ImGui::GetCurrentWindow()->SizeFull;
    keep(kCutWidth, kWantedWidth, size.x, shape.maximum_width);
    keep(kCutHeight, kWantedHeight, size.y, shape.maximum_height);
}

// The 24 pages as a column of labels; a click shows that page.
void page_list(const Geometry& shape, menu::Menu& state) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Selectables without padding: the list's own height, known beforehand.
    const float content =
        float(menu::kPageCount) * ImGui::GetTextLineHeight() + float(menu::kPageCount - 1) * style.ItemSpacing.y;
    const float height = std::max(std::min(content, shape.list_height), kMinimumScrolled);
    // As wide as its longest label, and wider by the bar when it scrolls,
    // so no label is cut.
    float width = shape.list_width;
    for (const Page page : menu::kPages) {
        const std::string_view label = menu::label(page);
        width = std::max(width, ImGui::CalcTextSize(label.data(), label.data() + label.size()).x);
    }
    if (content > height) width += style.ScrollbarSize;
    if (ImGui::BeginChild("##settings-pages", ImVec2(width, height), false)) {
        for (size_t i = 0; i < menu::kPages.size(); ++i) {
            const Page page = menu::kPages[i];
            const bool shown = page == state.page;
            if (ImGui::Selectable(menu::label(page).data(), shown)) state.select_page(page);
            if (shown && state.moved) ImGui::SetScrollHereY(0.5f);
        }
    }
    ImGui::EndChild();
}

// The footer's hint stands beside the reset button where the line has room
// for both, else on its own lines below it.
bool hint_beside_button(float width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float button = ImGui::CalcTextSize(kResetSelected).x + style.FramePadding.x * 2;
    return button + style.ItemSpacing.x + ImGui::CalcTextSize(kFooterHint).x <= width;
}

// Steps 1 to 10 of the window's contents.
void contents(ImGuiContext& context, const Geometry& shape, PageInputs& in) {
    menu::Menu& state = in.menu;
    // The state and a change being prepared read as one line, parted as
    // the header's hint parts its keys.
    const std::string_view status = in.paused || in.settings.pause_in_menu ? "Paused" : "Game running";
    weak(in.preparing ? std::string(status) + " \u00b7 " + renderer::kPreparing : std::string(status));
    ImGui::SameLine();
    const float hint = ImGui::CalcTextSize(kHint).x;
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - hint));
    ImGui::TextDisabled("%s", kHint);
    online::ui::update_notice(in.updates.status());
    if (ImGui::Button(kCampaignSaves)) {
        state.notice.clear();
        const campaign_saves::Game game =
            in.runtime == runtime::Runtime::Native ? campaign_saves::Game::Second : campaign_saves::Game::Main;
        if (const morvek_assets::Status opened = state.campaign_saves.open(game); !opened.ok())
            state.notice = opened.error();
    }
    if (in.runtime == runtime::Runtime::Native) weak(kNativeLine);
    if (in.settings.retro) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(kRetroLine.data(), kRetroLine.data() + kRetroLine.size());
        ImGui::PopTextWrapPos();
    }
    separator();
    // Outside the compact layout the body's column ends where the footer
    // begins, so the footer stays in view.
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::BeginGroup();
    page_list(shape, state);
    ImGui::EndGroup();
    ImGui::SameLine(0, kColumnSpace);
    ImGui::BeginGroup();
    if (shape.compact) {
        page_body(context, in);
    } else {
        const float full_width = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
        const float status =
            state.notice.empty()
                ? 0
                : ImGui::CalcTextSize(state.notice.c_str(), nullptr, false, full_width).y +
                      style.ItemSpacing.y;
        const float hint = hint_beside_button(full_width)
                               ? 0
                               : ImGui::CalcTextSize(kFooterHint, nullptr, false, full_width).y + style.ItemSpacing.y;
        const float footer =
            kSeparatorSpacing + 1 + style.ItemSpacing.y * 3 + ImGui::GetFrameHeightWithSpacing() + status + hint;
        const float left = std::max(ImGui::GetContentRegionAvail().y - footer, 100.0f);
        if (ImGui::BeginChild("##settings-body", ImVec2(0, left), false, ImGuiWindowFlags_NoScrollbar))
            page_body(context, in);
        ImGui::EndChild();
    }
    ImGui::EndGroup();
    separator();
    // The rows of the page shown now, a click in the list included.
    const std::vector<menu::Row> rows = menu::rows(state.page, in.settings, in.debug, in.paused);
    if (!rows.empty()) {
        const menu::Row& row = rows[std::min(state.selected, rows.size() - 1)];
        action_button(context, kResetSelected, Edit{Edit::Reset{row.item}}, in.runtime, in.edits);
        if (hint_beside_button(ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x))
            ImGui::SameLine();
    }
    weak(kFooterHint);
    if (!state.notice.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kStatus);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(state.notice.data(), state.notice.data() + state.notice.size());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
}

}  // namespace frame

}  // namespace

Geometry geometry(float width, float height) {
    Geometry g;
    g.default_height = std::max(height - 48, 200.0f);
    g.minimum_width = std::min(width - 32, 480.0f);
    g.maximum_width = width - 32;
    g.maximum_height = height - 24;
    g.compact = height < 560 || width < 720;
    g.body_height = std::max(height - 205, 100.0f);
    g.list_width = g.compact ? 110 : 126;
    g.list_height = g.compact ? g.body_height : std::max(height - 235, 100.0f);
    return g;
}

std::optional<Edit> navigate(menu::Menu& state, campaign::Command command, std::span<const menu::Row> rows) {
    using campaign::Command;
    if (state.subwindow_open || rows.empty()) return std::nullopt;
    const size_t count = rows.size();
    state.selected = std::min(state.selected, count - 1);
    const menu::Item item = rows[state.selected].item;
    switch (command) {
        case Command::Up:
        case Command::Down:
            state.selected = command == Command::Up ? (state.selected + count - 1) % count : (state.selected + 1) % count;
            state.moved = true;
            return std::nullopt;
        case Command::Left:
        case Command::Right:
            if (menu::action_row(item)) return std::nullopt;
            return Edit{Edit::Apply{item, command == Command::Left ? -1 : 1}};
        case Command::Confirm:
        case Command::Start:
            return Edit{Edit::Apply{item, 1}};
        case Command::Back:
        case Command::Retry:
            return std::nullopt;
    }
    return std::nullopt;
}

void keep_available(runtime::Runtime runtime, std::vector<Edit>& edits) {
    std::erase_if(edits, [&](const Edit& edit) { return runtime::unavailable_edit(runtime, edit).has_value(); });
}

std::vector<Edit> show(ImGuiContext& context, menu::Menu& state, std::span<const uint32_t> samples,
                       uint64_t scene_lights, const Settings& settings, const debug::Debug& debug,
                       runtime::Runtime runtime, bool paused, const library::Library* presets,
                       visuals::appearance::picker::State* picker, bool preparing) {
    const Current current_context(context);
    if (state.campaign_saves.visible) return frame::campaign_saves(context, state);
    std::vector<Edit> edits;
    if (online::ui::artwork_changed(state.download_generation))
        edits.push_back(Edit{Edit::Apply{Kind::ReloadAssetPack, 1}});
    state.hovered.reset();
    if (!state.open) {
        if (!runtime::unavailable(runtime, Kind::Rewind)) rewind::overlay(context, debug, edits);
        return edits;
    }
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const Geometry shape = geometry(screen.x, screen.y);
    if (state.picker_open && !runtime::unavailable(runtime, Kind::PlayerBody)) {
        frame::picker_dialog(context, state, settings, picker, edits);
        return edits;
    }
    if (state.touch_open) {
        touch::Settings controls = settings.touch;
        frame::touch_dialog(state, runtime, controls);
        if (!(controls == settings.touch))
            edits.push_back(Edit{Edit::Preference{edit::Preference{edit::Preference::Touch{controls}}}});
    }
    // The update check and the download slot repaint the window every
    // frame anyway, so their repaint wishes need no timer here.
    online::ui::Repaint repaint;
    PageInputs in{state,
                  settings,
                  edits,
                  runtime,
                  debug,
                  paused,
                  scene_lights,
                  shape.compact ? std::optional<float>(shape.body_height) : std::nullopt,
                  screen.y,
                  picker,
                  presets,
                  samples,
                  repaint,
                  online::updates::Updates::instance(),
                  online::download::Downloads::instance(),
                  preparing};
    ImGui::SetNextWindowPos(ImVec2(24, 24), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(shape.default_width, shape.default_height), ImGuiCond_FirstUseEver);
    frame::regrow(shape);
    ImGui::SetNextWindowSizeConstraints(ImVec2(shape.minimum_width, shape.minimum_height),
                                        ImVec2(shape.maximum_width, shape.maximum_height));
    bool open = true;
    if (ImGui::Begin(kWindowTitle, &open, ImGuiWindowFlags_NoCollapse)) frame::contents(context, shape, in);
    frame::remember_size(shape);
    ImGui::End();
    if (!open) state.open = false;
    keep_available(runtime, edits);
    return edits;
}

}  // namespace morvek_pc::settings::overlay
