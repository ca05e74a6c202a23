// The disc connection view and its title-import form, and the menu's list
// of connected discs.
#include "pc/morvek2/menu.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>

#include "assets/format.h"
#include "assets/utf8.h"
#include "pc/modal/field.h"
#include "pc/morvek2_disc/discs.h"

namespace morvek_pc::morvek2::menu {

namespace connection {
namespace {

constexpr float kImportWidth = 520.0f;
constexpr float kConnectWidth = 540.0f;
constexpr float kMinWidth = 240.0f;
constexpr float kScreenMargin = 32.0f;
constexpr float kMinScroll = 160.0f;
constexpr float kScrollMargin = 100.0f;
constexpr float kMinField = 100.0f;
constexpr float kFieldMargin = 150.0f;
constexpr float kSeparatorSpacing = 6.0f;
constexpr const char* kPathHint = "CUE, disc folder or archive path";
constexpr const char* kBrowse = "Browse\xE2\x80\xA6";

// A wrap position of 0 wraps at the right edge of the window's content. The text is passed by its
// start and end, so it needs no terminating null and a percent sign in it is not read as a format.
void wrapped(std::string_view text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
}

// The lower bound is applied before the limit. With a limit of 540, a screen 1280 wide gives 540,
// one 400 wide gives 368, and one 200 wide gives 240, which is wider than that screen.
float view_width(float limit, float screen) { return std::min(limit, std::max(kMinWidth, screen - kScreenMargin)); }

}  // namespace
}  // namespace connection

// Clearing first lets this run again without listing a disc twice. The loaded flag is set even
// when the list comes back empty, so the launcher does not query the registry again on its next
// pass.
void Menu::refresh_discs() {
    discs.clear();
    for (const auto& [edition, path] : ::morvek_pc::morvek2::discs::known_discs())
        discs.emplace_back(edition, morvek_assets::utf8::lossy(path.string()));
    discs_loaded = true;
}

std::optional<std::string> Menu::japanese_disc() const {
    for (const auto& [edition, path] : discs)
        if (edition == Edition::Japan) return path;
    return std::nullopt;
}

std::optional<Action> Menu::show(ImGuiContext& context) {
    using namespace connection;
    if (!connecting) return std::nullopt;
    // The caller's GUI context is put back at the end. Code added in between must not return
    // early, or that context stays replaced.
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const modal::FieldEscape field_escape;
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoSavedSettings;
    // A later request of the frame replaces an earlier one.
    std::optional<Action> request;
    if (importing_title) {
        // The background list is drawn behind the windows, so this opaque black hides what lies
        // under the form without covering the form itself.
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), screen, IM_COL32(0, 0, 0, 255));
        placement.centre_next_window();
        ImGui::SetNextWindowSize(ImVec2(view_width(kImportWidth, screen.x), 0), ImGuiCond_Always);
        if (ImGui::Begin(kWindowTitle, nullptr, flags)) {
            wrapped("Import your Japanese Morvek 2 disc to open its title menu and campaign.");
            ImGui::SetNextItemWidth(-FLT_MIN);
            ImGui::InputTextWithHint("##import-path", kPathHint, &path_text);
            if (ImGui::Button(kBrowse)) request = Action{Action::Browse{}};
            ImGui::SameLine();
            // The request carries no path. The path stays in the text field's string, which the
            // receiver has to read from the menu.
            if (ImGui::Button("Import disc")) request = Action{Action::Connect{}};
            if (!notice.empty()) wrapped(notice);
            ImGui::Dummy(ImVec2(0, kSeparatorSpacing / 2));
            ImGui::Separator();
            ImGui::Dummy(ImVec2(0, kSeparatorSpacing / 2));
            if (ImGui::Button("\xE2\x97\x80 Kelvash Dravel \xC2\xB7 Left / Right \xE2\x96\xB6"))
                request = Action{Action::Close{}};
        }
        ImGui::End();
    } else {
        // 3.1. The window's own scrolling is the scroll area: its height
        // stops at the limit and the contents scroll under the title.
        const float width = view_width(kConnectWidth, screen.x);
        const ImGuiStyle& style = ImGui::GetStyle();
        const float chrome = ImGui::GetFrameHeight() + 2 * style.WindowPadding.y;
        // The scroll limit follows the screen height but does not fall below 160: a height of 720
        // gives 620, and one of 200 gives 160. The title bar and padding are added to it
        // afterwards.
        const float scroll = std::max(kMinScroll, screen.y - kScrollMargin);
        placement.centre_next_window();
        ImGui::SetNextWindowSize(ImVec2(width, 0), ImGuiCond_Always);
        // Equal minimum and maximum widths fix the width, while the height of 0 requested above
        // fits the contents until it reaches this maximum.
        ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, scroll + chrome));
        bool open = true;
        if (ImGui::Begin(kConnectTitle, &open, flags)) {
            wrapped(
                "Connect your Morvek 2 Europe or Japan disc. Both editions stay available in F6 and in the F1 "
                "model gallery.");
            // 3.3. One label per disc, wrapping onto the next line when full.
            const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
            for (size_t i = 0; i < discs.size(); ++i) {
                const auto& [edition, path] = discs[i];
                // The index after "##" is not displayed. It keeps the ids apart when two discs of
                // one edition have the same label.
                const std::string label =
                    morvek_assets::format("{}##disc-{}", morvek_assets::morvek2::edition::label(edition), i);
                const ImVec2 size = ImGui::CalcTextSize(label.c_str(), nullptr, true);
                if (i > 0) {
                    // Predicts where this label would end if it followed the previous one. If that
                    // ended at 300, with spacing 8 and a label 60 wide, the result is 368, which
                    // fits when the right edge is at 500.
                    const float next = ImGui::GetItemRectMax().x + style.ItemSpacing.x + size.x;
                    if (next < right) ImGui::SameLine();
                }
                // The explicit size stops the entry from filling the whole line, which the
                // wrapping depends on. A click copies the path into the field before asking to
                // connect, because the request itself names no disc.
                if (ImGui::Selectable(label.c_str(), path_text == path, 0, size)) {
                    path_text = path;
                    request = Action{Action::Connect{}};
                }
            }
            ImGui::SetNextItemWidth(std::max(kMinField, ImGui::GetWindowWidth() - kFieldMargin));
            ImGui::InputTextWithHint("##connect-path", kPathHint, &path_text);
            ImGui::SameLine();
            if (ImGui::Button(kBrowse)) request = Action{Action::Browse{}};
            ImGui::SameLine();
            if (ImGui::Button("Connect")) request = Action{Action::Connect{}};
            if (!notice.empty()) wrapped(notice);
        }
        // End is called whether or not Begin reported a visible window, as ImGui requires.
        ImGui::End();
        // The title bar's close box is read last, so closing replaces a connect or browse request
        // made in the same pass.
        if (!open) request = Action{Action::Close{}};
    }
    ImGui::SetCurrentContext(before);
    return request;
}

}  // namespace morvek_pc::morvek2::menu
