// The "Visual presets" window: Dear ImGui widgets over the Manager's state.
// Every button calls one of the Manager's operations, so the drawing holds
// no rule of its own.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cfloat>

#include "assets/format.h"
#include "assets/utf8.h"
#include "pc/modal/field.h"
#include "pc/settings/library.h"

namespace morvek_pc::settings::library {

namespace {

// Only the starting width, in pixels. The height of 0 passed with it lets ImGui fit the window to
// its contents.
constexpr float kWidth = 460;
constexpr float kScreenMargin = 32;

// The modern quality tiers and the built-in presets they apply.
struct Tier {
    const char* label;
    uint16_t preset;
};
// The numbers are positions among the built-in presets 0-12, so they need not rise with quality:
// Low is 11 but High is 8.
constexpr std::array<Tier, 4> kTiers = {{{"Low", 11}, {"Medium", 12}, {"High", 8}, {"Ultra", 9}}};

// ImGui's own limit counts bytes; the name field's counts characters, so
// whatever an edit puts beyond the 64th is cut off again.
int limit_name(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
    const std::string_view text(data->Buf, size_t(data->BufTextLen));
    size_t at = 0;
    // Stops after 64 characters or at the end of the text, leaving `at` as a byte offset on a
    // character boundary. 70 ASCII letters give 64 and lose 6 bytes; 64 two-byte letters take 128
    // bytes and are kept whole.
    for (size_t count = 0; at < text.size() && count < kMaxNameLength; ++count)
        morvek_assets::utf8::next_code_point(text, at);
    if (at < text.size()) data->DeleteChars(int(at), int(text.size() - at));
    return 0;
}

// A label that may hold anything the user typed: ImGui would hide what
// follows "##" in an item's label, so the text is drawn over a nameless item.
bool selectable_text(const std::string& text, bool chosen) {
    // Taken before the item is drawn, so that SameLine can bring the cursor back to the row's
    // start and put the text on top of it.
    const float x = ImGui::GetCursorPosX();
    // Every row uses this same ID, so the caller must push a distinct one around each call.
    const bool pressed = ImGui::Selectable("##preset", chosen);
    ImGui::SameLine(x);
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    return pressed;
}

void label(const std::string& text) { ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size()); }
// The text goes through "%s" because a percent sign in a stored note would otherwise be read as a
// format specifier.
void weak(const std::string& text) { ImGui::TextDisabled("%s", text.c_str()); }

std::string summary(const Auto& record) {
    return morvek_assets::format("{} · {}×{} · target {} FPS · {}", record.adapter, record.size[0], record.size[1],
                                 record.target_fps, record.quality);
}

}  // namespace

std::optional<Choice> Manager::show(ImGuiContext& context, const Settings& settings) {
    if (!open) return std::nullopt;
    // Put back before the final return, so the caller's current context survives the call. The
    // early return above comes before the switch and has nothing to restore.
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const modal::FieldEscape field_escape;

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowSize(ImVec2(kWidth, 0), ImGuiCond_FirstUseEver);
    // A 1280×720 display allows at most 1248×688. The floor of 1 keeps the limit positive when the
    // display is smaller than the margin.
    ImGui::SetNextWindowSizeConstraints(
        ImVec2(0, 0), ImVec2(std::max(display.x - kScreenMargin, 1.0f), std::max(display.y - kScreenMargin, 1.0f)));

    std::optional<Choice> choice;
    // The first choice offered in a frame wins. An empty offer leaves the place free for a later
    // one.
    auto offer = [&](std::optional<Choice> c) {
        if (!choice) choice = c;
    };
    if (ImGui::Begin("Visual presets", &open)) {
        ImGui::PushTextWrapPos(0.0f);
        label("Presets change graphics and HUD text. Gameplay, controls, audio and window preferences are kept.");
        for (size_t i = 0; i < kTiers.size(); ++i) {
            if (i > 0) ImGui::SameLine();
            if (ImGui::Button(kTiers[i].label)) offer(Choice{Choice::BuiltIn{kTiers[i].preset}});
        }
        weak("Quality tiers preserve the selected weather. Ultra enables the visual enhancements; it does not force "
             "rain, snow or a day cycle.");

        if (library.automatic) {
            ImGui::Separator();
            // kAutoName is a string_view, which promises no terminator, so a temporary string
            // supplies one for the length of the call.
            if (ImGui::Button(std::string(kAutoName).c_str())) offer(Choice{Choice::Auto{}});
            label(summary(*library.automatic));
            weak(library.automatic->note);
        }

        ImGui::Separator();
        label("Save current graphics as");
        // An index past the end of the list counts as no selection, and choose() below is then
        // given none.
        const bool chosen = selected && *selected < library.custom.size();
        const std::string preview = chosen ? library.custom[*selected].name : "New preset…";
        std::optional<size_t> pick = chosen ? selected : std::nullopt;
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (ImGui::BeginCombo("##save-preset-target", preview.c_str())) {
            if (ImGui::Selectable("New preset…", !chosen)) pick.reset();
            for (size_t i = 0; i < library.custom.size(); ++i) {
                // Tells apart rows that share one item ID, even when the list is long.
                ImGui::PushID(int(i));
                if (selectable_text(library.custom[i].name, chosen && *selected == i)) pick = i;
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        // Runs every frame, after the list has been walked and before the name field is drawn, so
        // a new selection shows its name at once.
        choose(pick);

        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::InputTextWithHint("##preset-name", "Preset name", &name_input, ImGuiInputTextFlags_CallbackEdit,
                                 limit_name);

        // Read after choose() and kept for the rest of the frame, so the button label and the
        // disabled state agree even if saving changes the selection.
        const bool none = !selected;
        if (ImGui::Button(none ? "Save new preset" : "Overwrite graphics")) save(settings);
        ImGui::BeginDisabled(none);
        ImGui::SameLine();
        if (ImGui::Button("Apply")) offer(apply_selected());
        ImGui::SameLine();
        if (ImGui::Button("Rename")) rename_selected();
        ImGui::SameLine();
        if (ImGui::Button("Delete")) remove_selected();
        ImGui::EndDisabled();
        weak("Built-in and Auto-optimised presets cannot be overwritten, renamed or deleted here.");
        // Drawn after the buttons, so a message set by one of them appears in the same frame.
        if (!status.empty()) label(status);
        ImGui::PopTextWrapPos();
    }
    // ImGui requires End after every Begin, also when Begin returned false for a collapsed window.
    ImGui::End();

    ImGui::SetCurrentContext(before);
    return choice;
}

}  // namespace morvek_pc::settings::library
