/*
 * Identifies the running build, checks the build stamps a project carries and draws them in a
 * collapsible panel. A new project gets the current build in both its created and last-saved
 * slots. Either slot may be empty, which passes validation and is drawn as unknown.
 */
#include "pc/level_editor/provenance.h"

#include <imgui.h>

#include "assets/format.h"
#include "pc/program/version.h"

namespace morvek_pc::level_editor::provenance {

Build Build::current() { return Build{program_version(), build_identifier()}; }

Provenance Provenance::create() { return Provenance{Build::current(), Build::current()}; }

morvek_assets::Status Provenance::validate() const {
    for (const std::optional<Build>* build : {&created_with, &last_saved_with}) {
        if (!*build) continue;
        const size_t version = (*build)->version.size();
        const size_t revision = (*build)->revision.size();
        // A stamp that is present must have both parts: an empty version or revision fails just as
        // an overlong one does.
        if (version < 1 || version > kMaxVersion || revision < 1 || revision > kMaxRevision)
            return morvek_assets::fail("Invalid map build provenance");
    }
    return {};
}

namespace {

void build_lines(const std::optional<Build>& build) {
    if (!build) {
        ImGui::TextUnformatted("Unknown — this map predates build markers");
        return;
    }
    ImGui::TextUnformatted(morvek_assets::format("Morvek {}", build->version).c_str());
    // The atlas's first font is Dear ImGui's own, whose glyphs are all one
    // width: the monospace style of the revision's hexadecimal digits.
    ImFont* monospace = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
    // Push and pop test the same pointer, so the font stack stays balanced when the atlas has no
    // fonts.
    if (monospace) ImGui::PushFont(monospace);
    ImGui::TextUnformatted(build->revision.c_str(), build->revision.c_str() + build->revision.size());
    if (monospace) ImGui::PopFont();
}

}  // namespace

void Provenance::show(ImGuiContext& context, uint32_t schema) const {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // Dear ImGui draws into its current context, so the given one is made current first and the
    // caller's put back at the end, whether the header is open or not.
    ImGui::SetCurrentContext(&context);
    if (ImGui::CollapsingHeader("Map format & build")) {
        ImGui::TextUnformatted(morvek_assets::format("Map schema {}", schema).c_str());
        ImGui::TextUnformatted("Created with");
        build_lines(created_with);
        ImGui::TextUnformatted("Last saved with");
        build_lines(last_saved_with);
    }
    ImGui::SetCurrentContext(previous);
}

}  // namespace morvek_pc::level_editor::provenance
