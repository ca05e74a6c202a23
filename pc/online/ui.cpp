/*
 * Draws the update check's option and notice and the artwork packs' rows with ImGui.
 * `status_line`, `notice`, `row` and `section` work out what to show from the current state; the
 * other functions draw that and act on clicks. `artwork_section` has `section` collect both games'
 * state once, then `download` draws a row from each block and passes clicks to the download slot.
 * The work itself goes on outside the drawing, so a repaint is asked for while it runs. The
 * drawing functions need an open ImGui window.
 */
#include "pc/online/ui.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assets/format.h"
#include "pc/program/version.h"

namespace morvek_pc::online::ui {

namespace {

constexpr const char* kOptionLabel = "Check for game updates at startup";
constexpr const char* kOptionHover =
    "One background request is made to the code-hosting service each time the game starts. "
    "Checks stable releases only; never installs game updates.";
constexpr const char* kIntroduction =
    "Install packs for the games you play. Each pack also supplies that game's imported stages. "
    "Replacement artwork controls whether they are shown.";
constexpr const char* kLocalHover = "Switch back to a manually imported or bundled pack. Does not delete downloaded files.";
const ImVec4 kFailureColour(255 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f);
const ImVec4 kLinkColour(0.45f, 0.70f, 1.0f, 1.0f);

// The tags the update check accepts: a lower-case "v", then a version's
// letters, digits, ".", "-" and "+". Nothing else may reach an address.
bool safe_tag(std::string_view tag) {
    // Tests characters only, not whether the rest is a version: "v-" passes, while "v", "V1.2" and
    // "v1/2" do not.
    if (tag.size() < 2 || tag.front() != 'v') return false;
    return std::all_of(tag.begin() + 1, tag.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
               c == '+';
    });
}

void hover_text(const std::string& text) {
    // Refers to the item drawn last, so it must directly follow that item. The text goes through
    // "%s" because it may contain percent signs.
    if (!text.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.c_str());
}

// A clickable text in the link colour; opens the address on a click.
void link(const char* label, const std::string& url) {
    ImGui::PushStyleColor(ImGuiCol_Text, kLinkColour);
    // Sized to its text; by default a Selectable would take clicks across the whole width of the
    // window.
    const bool clicked = ImGui::Selectable(label, false, ImGuiSelectableFlags_None, ImGui::CalcTextSize(label));
    ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // `open_url` is a replaceable pointer; when it is null a click does nothing.
    if (clicked && open_url) open_url(url.c_str());
}

// A small rotating arc of the text's height.
void spinner() {
    const float size = ImGui::GetTextLineHeight();
    // Read before Dummy, which reserves the square and moves the cursor on; drawing in the draw
    // list takes up no space itself.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    const float radius = size * 0.4f;
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    // 6 radians a second is about one turn a second. The angle comes from the clock, so the arc
    // moves only when frames are drawn.
    const float start = float(ImGui::GetTime()) * 6.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PathArcTo(centre, radius, start, start + 4.5f, 12);
    draw->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
    ImGui::SameLine();
}

bool button(const char* label, bool enabled) {
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::Button(label);
    if (!enabled) ImGui::EndDisabled();
    return clicked && enabled;
}

// The environment variable that names a game's pack; `section` uses it for the test and for the
// line shown.
const char* variable(artwork::Artwork game) {
    return game == artwork::Artwork::Dravel ? "MORVEK_ASSET_PACK" : "MORVEK2_ASSET_PACK";
}

}  // namespace

OpenUrl open_url = &SDL_OpenURL;

StatusLine status_line(const updates::Status& status) {
    // One overload for each state: a state added to the variant without one here does not compile.
    struct Visit {
        StatusLine operator()(const updates::NotStarted&) const { return {"Update checks are off.", "", false}; }
        StatusLine operator()(const updates::Checking&) const {
            return {"Checking for a newer stable release\u2026", "", true};
        }
        StatusLine operator()(const updates::UpToDate&) const {
            return {morvek_assets::format("No newer stable release found (installed {}).", program_version()), "",
                    false};
        }
        // No text, so `update_option` draws no line; `notice` covers this state.
        StatusLine operator()(const updates::Available&) const { return {}; }
        StatusLine operator()(const updates::Failed& f) const {
            return {"Could not check for updates. Will try next launch.", f.message, false};
        }
    };
    return std::visit(Visit{}, status);
}

std::optional<settings::edit::Preference> update_option(bool current, Repaint& repaint, updates::Updates& updates) {
    std::optional<settings::edit::Preference> edit;
    bool value = current;
    // The change takes effect at once through `start`, but it is not stored here: the caller
    // receives it as an edit.
    if (ImGui::Checkbox(kOptionLabel, &value) && value != current) {
        edit = settings::edit::Preference{settings::edit::Preference::CheckForUpdates{value}};
        updates.start(value);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kOptionHover);
    // Read after `start`, so the line belongs to the option's new value.
    const StatusLine line = status_line(updates.status());
    if (!line.text.empty()) {
        ImGui::TextUnformatted(line.text.c_str());
        hover_text(line.hover);
    }
    if (line.repaint) repaint.ask(kCheckingRepaint);
    return edit;
}

std::optional<Notice> notice(const updates::Status& status, std::string_view page) {
    const auto* available = std::get_if<updates::Available>(&status);
    // A tag with other characters gives no notice at all, since the tag becomes part of the
    // address: "v1.4.0" ends it with "/releases/tag/v1.4.0".
    if (!available || !safe_tag(available->release.tag)) return std::nullopt;
    const std::string& tag = available->release.tag;
    return Notice{"Update available: " + tag, std::string(page) + "/releases/tag/" + tag};
}

void update_notice(const updates::Status& status) {
    const auto shown = notice(status);
    if (!shown) return;
    ImGui::TextUnformatted(shown->label.c_str());
    ImGui::SameLine();
    link("Release notes / download", shown->url);
}

Row row(artwork::Artwork game, const RowInputs& in, uint64_t bytes) {
    Row r;
    // `current` means that this very release is installed. With another one installed the download
    // is still offered, next to the button for the local pack.
    r.button = in.current ? "Installed" : "Download and install";
    // `busy` counts a download of either game, because both share one slot.
    r.button_enabled = !in.current && !in.busy;
    r.local_shown = in.installed;
    r.local_enabled = !in.busy;
    // The slot's download belongs to the other game, so this row shows its buttons and no
    // progress.
    if (!in.snapshot || in.snapshot->game != game) return r;
    struct Visit {
        // A reference, so that the const overloads can still fill in the row.
        Row& r;
        uint64_t bytes;
        void operator()(const download::Connecting&) const {
            r.shown = Row::Shown::Connecting;
            r.text = "Connecting\u2026";
            r.cancel = true;
        }
        void operator()(const download::Downloading& d) const {
            r.shown = Row::Shown::Progress;
            // 50 of 200 bytes give 0.25, and more than the expected size stays at 1. A size of 0
            // shows a full bar instead of dividing by zero.
            r.fraction = bytes == 0 ? 1.0f : float(std::min(double(d.received) / double(bytes), 1.0));
            r.cancel = true;
        }
        void operator()(const download::Checking&) const {
            r.shown = Row::Shown::Checking;
            r.text = "Checking and unpacking\u2026";
            r.cancel = true;
        }
        void operator()(const download::Ready& d) const {
            r.shown = Row::Shown::Ready;
            r.text = "Ready";
            r.hover = d.path.string();
        }
        void operator()(const download::Cancelled&) const {
            r.shown = Row::Shown::Cancelled;
            r.text = "Cancelled; previous pack kept.";
        }
        void operator()(const download::Failed& f) const {
            r.shown = Row::Shown::Failed;
            r.text = f.message;
        }
    };
    std::visit(Visit{r, bytes}, in.snapshot->status);
    return r;
}

void download(artwork::Artwork game, const RowInputs& inputs, download::Downloads& slot) {
    // Worked out before the buttons are drawn, from inputs gathered earlier, so a click here shows
    // in the row from the next frame on.
    const Row r = row(game, inputs, slot.release(game).bytes);
    // Both games' rows use the same labels, and ImGui identifies buttons by label; the pushed id
    // keeps them apart.
    ImGui::PushID(int(game));
    if (button(r.button.c_str(), r.button_enabled)) slot.start(game);
    if (r.local_shown) {
        ImGui::SameLine();
        if (button("Use local pack", r.local_enabled)) slot.use_local_pack(game);
        // The flag is needed because the button is disabled during a download and would otherwise
        // show no tooltip.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", kLocalHover);
    }
    // Only when something follows; otherwise the next text would end up on this line.
    if (r.shown != Row::Shown::Nothing) ImGui::SameLine();
    switch (r.shown) {
        case Row::Shown::Nothing:
            break;
        case Row::Shown::Connecting:
        case Row::Shown::Checking:
            spinner();
            ImGui::TextUnformatted(r.text.c_str());
            break;
        case Row::Shown::Progress:
            // The empty text replaces the percentage that ImGui would write on the bar.
            ImGui::ProgressBar(r.fraction, ImVec2(150, 0), "");
            break;
        case Row::Shown::Ready:
        case Row::Shown::Cancelled:
            ImGui::TextUnformatted(r.text.c_str());
            hover_text(r.hover);
            break;
        case Row::Shown::Failed:
            ImGui::PushStyleColor(ImGuiCol_Text, kFailureColour);
            ImGui::TextUnformatted(r.text.c_str());
            ImGui::PopStyleColor();
            break;
    }
    if (r.cancel) {
        ImGui::SameLine();
        // Only raises the flag; the row keeps its state until the worker notices it.
        if (ImGui::Button("Cancel")) slot.cancel();
    }
    ImGui::PopID();
}

std::string heading(artwork::Artwork game, const artwork::Release& release) {
    const char* title = game == artwork::Artwork::Dravel ? "Morvek 1 HD artwork" : "Morvek 2 HD artwork";
    // Bytes to MiB, 1024 * 1024 each: 157286400 bytes are 150 MiB.
    return morvek_assets::format("{} \u00b7 {} \u00b7 {:.1} MiB", title, release.tag,
                                 double(release.bytes) / 1048576.0);
}

Section section(artwork::Artwork shown, const download::Downloads& slot) {
    Section out;
    // One copy for both rows, so that they agree even if the worker changes the state meanwhile.
    const auto snapshot = slot.snapshot();
    const bool busy = snapshot && download::active(snapshot->status);
    out.repaint = busy;
    const artwork::Artwork other =
        shown == artwork::Artwork::Dravel ? artwork::Artwork::Morvek2 : artwork::Artwork::Dravel;
    // Both games are listed; `shown` only decides which comes first.
    for (const artwork::Artwork game : {shown, other}) {
        const artwork::Release& release = slot.release(game);
        Block block{game, heading(game, release), RowInputs{busy, false, false, snapshot}, ""};
        if (const auto archive = artwork::installed(game)) {
            block.row.installed = true;
            const auto folder = artwork::directory(game);
            // The destination's name is made from the release's SHA-256, so the archive of another
            // release compares unequal and the row offers the download. Without a folder the
            // result is false.
            block.row.current = folder && *archive == download::destination(*folder, release);
        }
        // A variable set to an empty text counts as set.
        if (std::getenv(variable(game)))
            block.variable_line = std::string(variable(game)) + " is set and takes priority over downloaded packs.";
        out.blocks.push_back(std::move(block));
    }
    return out;
}

void artwork_section(artwork::Artwork shown, Repaint& repaint, download::Downloads& slot) {
    const Section s = section(shown, slot);
    ImGui::TextWrapped("%s", kIntroduction);
    for (const Block& block : s.blocks) {
        ImGui::TextUnformatted(block.heading.c_str());
        download(block.game, block.row, slot);
        if (!block.variable_line.empty()) ImGui::TextUnformatted(block.variable_line.c_str());
    }
    // Asked for again in each frame while a download is active, and no longer once it has ended.
    if (s.repaint) repaint.ask(kDownloadRepaint);
    link("Installation / manual import",
         std::string(publication::project_page()) + "/blob/master/docs/install.md#add-hd-artwork");
    ImGui::Separator();
}

bool artwork_changed(uint64_t& last_seen, const download::Downloads& slot) {
    // Read once, so that a change arriving between the comparison and the store is not missed. The
    // caller keeps `last_seen`: going from 2 to 4 reports true once, then false.
    const uint64_t now = slot.changes();
    if (now == last_seen) return false;
    last_seen = now;
    return true;
}

}  // namespace morvek_pc::online::ui
