// The Projects page: the library's projects, the retail challenges and the
// two examples opened after the current work is saved; new missions; library
// copies removed; projects and retail missions in and out as files, pasted
// project text and share codes.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/store.h"
#include "pc/level_editor/ui.h"
#include "pc/startup/dialogs.h"
#include "pc/trial/library.h"
#include "pc/trial/status.h"

namespace morvek_pc::level_editor {

namespace {

using morvek_assets::Status;
namespace mission = morvek_assets::trial::mission;

constexpr const char* kProjectTooLarge = "Project file is too large";
constexpr uint16_t kEveningSky = 1080, kNightfall = 1200;
// The status text that projects() shows for the lighting example promises the weather change after
// three seconds, so that wording has to follow any change to kStormDelay.
constexpr uint32_t kMessageTicks = 120, kStormDelay = 90;
constexpr int kShareRows = 6;

// The project to open and the library slot it comes from.
struct Pending {
    // Held by value because opening is put off until the list has been drawn. By then the library
    // may have lost an entry, and a reference into its vector could dangle.
    project::Project project;
    // Empty for an original challenge, which opens as a new project tied to no library entry.
    std::optional<size_t> slot;
};

// A message goes to the status line; true on success.
template <class R>
bool done(Editor& e, const R& result) {
    // Success leaves the status line as it was, so a message set by an earlier step stays visible.
    // Callers that want their own success text set it after this returns true.
    if (result.ok()) return true;
    e.status = result.error();
    return false;
}

// Saves the current work, then opens `next`.
bool open(Editor& e, project::Project next, const morvek_assets::game::GameAssets& disc) {
    // The save has to come first, because selecting replaces the project being edited. If the save
    // fails nothing is opened and the current work stays on screen with the error.
    if (!done(e, e.save(false))) return false;
    return done(e, e.select(std::move(next), disc));
}

project::Project lighting_example(const Editor& e) {
    // at() throws on an empty list, so the caller has to check presets first, as projects() does.
    mission::Mission m = e.presets.at(0);
    m.title = "Storm arrives";
    // The example starts from a copy of the first preset, so that preset's password and records
    // are dropped here while the preset itself keeps them.
    m.password.clear();
    m.records.clear();
    project::Project p = e.new_project(std::move(m));
    p.graphics.sky.enabled = true;
    p.graphics.sky.time = kEveningSky;
    project::Event event;
    event.name = "Arrival and changing weather";
    event.trigger = project::triggers::Start{};
    event.cues = {
        project::Cue{0, project::actions::Message{"A storm is approaching. Find your objective.", kMessageTicks}},
        project::Cue{kStormDelay, project::actions::Weather{settings::weather::WeatherMode::Rainstorm}},
        project::Cue{0, project::actions::TimeOfDay{kNightfall}},
    };
    p.events = {std::move(event)};
    return p;
}

// Saves, checks the theme, builds the mission, then selects it. Each step returns early on failure
// with its message in the status line, so the page changes to tab 0 only when the new mission is
// really open.
void create_mission(Editor& e, const morvek_assets::game::GameAssets& disc) {
    if (!done(e, e.save(false))) return;
    // A theme listing fewer than three kinds has no third to give.
    if (!e.tables || e.new_theme >= e.tables->theme_characters.size() ||
        e.tables->theme_characters[e.new_theme].size() < 3) {
        e.status = "This theme lists too few character kinds";
        return;
    }
    auto made = mission::Mission::create(e.new_theme, mission::Objective(e.new_objective),
                                         e.tables->theme_characters[e.new_theme][2]);
    if (!made.ok()) {
        e.status = made.error();
        return;
    }
    // Told apart in the library's list from the ones made before.
    made->title = numbered_title(e.library, made->title);
    // 3-4. "Project saved" stays.
    if (!done(e, e.select(e.new_project(std::move(made).value()), disc))) return;
    e.tab = 0;
}

// Erases one library entry and writes the library out. The open draft is not touched; what changes
// is the slot that ties it to an entry. The index must be in range, as nothing here checks it.
void remove_entry(Editor& e, size_t index) {
    store::Library kept = e.library;
    const std::optional<size_t> kept_slot = e.slot;
    e.library.projects.erase(e.library.projects.begin() + std::ptrdiff_t(index));
    // The slot must go on naming the same entry after the erase. With slot 4, removing entry 1
    // makes it 3, removing entry 4 leaves the draft without a slot, and removing entry 6 changes
    // nothing.
    if (e.slot && *e.slot == index)
        e.slot.reset();
    else if (e.slot && *e.slot > index)
        --*e.slot;
    // If the library cannot be written, both the list and the slot go back to their former values
    // together, so what is shown still matches what was stored.
    if (Status written = e.persist(); !written.ok()) {
        e.library = std::move(kept);
        e.slot = kept_slot;
        e.status = written.error();
    }
}

void import_file(Editor& e) {
    const auto chosen = startup::native_dialogs().open_file(
        "", startup::FileFilter{"Level Studio or retail mission", {"morvek", "json", "msn", "mcs"}});
    if (!done(e, chosen)) return;
    // A result that is ok but holds no path means no file was chosen. That is not an error, so the
    // status line is left alone.
    if (!*chosen) return;
    done(e, e.start_import(**chosen, project::kMaxFile, kProjectTooLarge));
}

// White space at both ends dropped.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    // The first search has found a character that is not white space, so the second cannot fail.
    // For "  ab " first is 2 and the last match is 3, giving a length of 2.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Takes either form that the copy buttons produce. Text starting with a brace is imported as
// project text and anything else is decoded as a share code, so the trimming matters: a leading
// newline would otherwise send a project down the wrong path.
void import_pasted(Editor& e, const morvek_assets::game::GameAssets& disc) {
    // A copy: the import may replace what the field holds.
    const std::string text(trimmed(e.share_text));
    if (text.starts_with('{')) {
        // The span points into the local string, which outlives the call, so no second buffer is
        // needed.
        done(e, e.import(morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()), disc));
        return;
    }
    const auto bytes = trial::library::unshare(text);
    if (!done(e, bytes)) return;
    done(e, e.import(*bytes, disc));
}

void share(Editor& e, const morvek_assets::Result<morvek_assets::Bytes>& encoded, bool code) {
    // On an encoding failure neither the text field nor the clipboard changes, and what was there
    // before can still be used.
    if (!done(e, encoded)) return;
    // A share code needs encoding to text first, while an encoded project is already text and is
    // taken byte for byte. The result also goes into the field, so the user sees what was copied.
    e.share_text = code ? trial::library::share(*encoded) : std::string(encoded->begin(), encoded->end());
    ImGui::SetClipboardText(e.share_text.c_str());
}

}  // namespace

// Finds a title no library project has by trying the base and then numbers from 2 up. With "Night"
// and "Night 2" taken, the result is "Night 3"; with "Night" free, it is returned unchanged.
std::string numbered_title(const store::Library& library, std::string_view base) {
    const auto used = [&](const std::string& title) {
        return std::any_of(library.projects.begin(), library.projects.end(),
                           [&](const project::Project& p) { return p.mission.title == title; });
    };
    std::string title(base);
    // The base and the numbers 2 to kMaxProjects + 1 make kMaxProjects + 1 candidates, one more
    // than a library of kMaxProjects entries can use up. The bound also ends the loop for a larger
    // library.
    for (size_t n = 2; used(title) && n <= store::kMaxProjects + 1; ++n) title = morvek_assets::format("{} {}", base, n);
    return title;
}

void Editor::projects(ImGuiContext& context, const morvek_assets::game::GameAssets& disc) {
    const CurrentContext current(context);
    ImGui::TextUnformatted("Projects");
    project.build.show(context, project.version);
    if (ImGui::CollapsingHeader("Campaign maps \xC2\xB7 M1 / M2")) campaign_projects(context, disc);
    if (ImGui::Button("Open M1 + M2 garden example")) {
        auto example = mixed_example(disc);
        if (!example.ok()) {
            status = example.error();
        } else if (open(*this, std::move(example).value(), disc)) {
            // Tool 0 on tab 2 is the combination in which the viewport offers scenery markers for
            // selecting and dragging.
            tool = 0;
            tab = 2;
            status =
                "M1 terrain, cherry trees and lanterns; M2 scenery and Vendaryo. F5 starts the weather queue. Camera "
                "views offers three saved angles.";
        }
    }
    if (ImGui::Button("Open lighting & events example")) {
        // lighting_example() reads the first preset, so an empty list has to be caught before it
        // is called.
        if (presets.empty()) {
            status = "Open Level Studio first";
        } else if (open(*this, lighting_example(*this), disc)) {
            tab = 3;
            status =
                "Press F5: the arrival message appears immediately, then the weather changes after three seconds. "
                "Edit or extend the queue below.";
        }
    }
    // An out-of-range theme is shown under the first name so that the array is not read past its
    // end. The stored value itself changes only when the user picks a row.
    const size_t theme_shown = new_theme < trial::kThemeNames.size() ? size_t(new_theme) : 0;
    if (ImGui::BeginCombo("##studio-new-theme", std::string(trial::kThemeNames[theme_shown]).c_str())) {
        for (size_t t = 0; t < trial::kThemeNames.size(); ++t)
            if (ImGui::Selectable(std::string(trial::kThemeNames[t]).c_str(), t == new_theme)) new_theme = t;
        ImGui::EndCombo();
    }
    auto objective = mission::Objective(new_objective);
    ui::objective(context, objective);
    new_objective = uint8_t(objective);
    if (ImGui::Button("Create new mission")) create_mission(*this, disc);
    ImGui::TextWrapped("Opening a mission saves your current work in this library.");
    // Clicks in the list are recorded here and carried out after the loop, because both opening
    // and removing can change the vector being walked.
    std::optional<Pending> pending;
    std::optional<size_t> removal;
    for (size_t i = 0; i < library.projects.size(); ++i) {
        ImGui::PushID(int(i));
        ImGui::BeginGroup();
        // The row leaves 80 pixels for the Remove button beside it, and the maximum keeps the
        // width positive in a narrow window. Equal titles do not clash because the row index is
        // pushed as an ID.
        if (ImGui::Selectable(library.projects[i].mission.title.c_str(), slot == i, 0,
                              ImVec2(std::max(1.0f, ImGui::GetContentRegionAvail().x - 80.0f), 0)))
            pending = Pending{library.projects[i], i};
        ImGui::SameLine();
        if (ImGui::SmallButton("Remove")) removal = i;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Remove this library copy; keep the current draft");
        ImGui::EndGroup();
        ImGui::PopID();
    }
    // A removal wins over an opening asked for in the same frame, since the slot held in pending
    // may no longer name the same entry.
    if (removal) {
        remove_entry(*this, *removal);
        pending.reset();
    }
    if (ImGui::CollapsingHeader("Original challenges")) {
        for (size_t k = 0; k < presets.size(); ++k) {
            ImGui::PushID(int(k));
            if (ImGui::Button(morvek_assets::format("{:02} · {}", k + 1, presets[k].title).c_str()))
                pending = Pending{new_project(presets[k]), std::nullopt};
            ImGui::PopID();
        }
    }
    // The slot is set after a successful open. On failure the current project stays, and so must
    // its link to the library.
    if (pending && open(*this, std::move(pending->project), disc)) slot = pending->slot;
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::Separator();
    ImGui::TextUnformatted("Import / share");
    if (ImGui::Button("Import project / .msn / .mcs\xE2\x80\xA6")) import_file(*this);
    if (ImGui::Button("Export project\xE2\x80\xA6")) done(*this, start_export(false));
    // A campaign project has no retail tile mission to offer, so this button and the share code
    // button below are greyed out for it.
    ImGui::BeginDisabled(project.campaign.has_value());
    if (ImGui::Button("Export retail map only\xE2\x80\xA6")) done(*this, start_export(true));
    ImGui::EndDisabled();
    ImGui::TextWrapped(
        "Projects reference your discs and bundle your custom imports. Retail .msn keeps the terrain, original "
        "characters, patrols and mission rules; Studio appearances, scenery, events and environment need a project.");
    if (ImGui::Button("Copy project")) share(*this, project.encode(), false);
    ImGui::BeginDisabled(project.campaign.has_value());
    if (ImGui::Button("Copy retail share code")) share(*this, project.mission.encode(), true);
    ImGui::EndDisabled();
    if (ImGui::Button("Import pasted text")) import_pasted(*this, disc);
    const ImVec2 size(-1, ImGui::GetTextLineHeight() * kShareRows + ImGui::GetStyle().FramePadding.y * 2);
    // The multiline input takes no hint text, so the hint is drawn by hand at the position where
    // the first line of text will begin, inset by the frame padding.
    if (share_text.empty()) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + padding.x, at.y + padding.y),
                                            ImGui::GetColorU32(ImGuiCol_TextDisabled),
                                            "Paste a project or retail mission share code");
    }
    // Text over the project size limit is cut as soon as it is entered, so import_pasted() does
    // not meet a longer one from this field.
    if (ImGui::InputTextMultiline("##studio-share", &share_text, size) && share_text.size() > project::kMaxFile)
        share_text.resize(project::kMaxFile);
}

}  // namespace morvek_pc::level_editor
