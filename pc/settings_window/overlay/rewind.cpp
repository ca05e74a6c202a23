/*
 * Turns a snapshot of the rewind history into scrubbing, playback and export controls, and floats
 * those same controls over the game during a playback or preview. The debug view's raw fields are
 * first packed into a status record, or into nothing when there is no history. The timeline draws
 * from that record alone and answers clicks by appending edits. It keeps no position of its own,
 * so the slider moves on only once a later status reports a new current tick. The panel's top edge
 * can be queried after the panel has been drawn in the same frame.
 */
#include "pc/settings_window/overlay/rewind.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <limits>
#include <string>

#include "assets/format.h"
#include "pc/debug/debug.h"
#include "pc/settings_window/overlay/widget.h"
#include "core/clock.h"

namespace morvek_pc::settings::overlay::rewind {

namespace {

constexpr float kPanelMargin = 48;
constexpr float kPanelMinimum = 250;
constexpr float kPanelMaximum = 640;
constexpr float kPanelLift = 20;
constexpr const char* kPanel = "##rewind-panel";
constexpr uint64_t kLongestSpan = std::numeric_limits<uint64_t>::max() / 2;

constexpr const char* kSeekHelp =
    "Seek backward or forward without discarding history. Resume here replaces the recorded future.";
constexpr const char* kRecordedHelp =
    "Disable to inspect the recording with your own graphics or free camera. Replacements still come from your "
    "installed artwork pack.";

// The seconds from `from` to `to`, 0 when `to` lies before.
double seconds(uint64_t from, uint64_t to) {
    // Testing the order first keeps the unsigned subtraction from wrapping to a huge number. At 30
    // ticks a second, 300 to 345 gives 1.5.
    return to > from ? double(to - from) / double(morvek_core::clock::kUpdatesPerSecond) : 0.0;
}

// A button of a wrapping row that appends `edit` when clicked and enabled.
void button(Flow& flow, const char* label, bool enabled, const Edit& edit, std::vector<Edit>& edits) {
    // Callers build the edit every frame, even for a disabled button, so its values must be
    // computable in any state.
    flow.next(label);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(label);
    ImGui::EndDisabled();
    if (clicked && enabled) edits.push_back(edit);
}

}  // namespace

void timeline(ImGuiContext& context, const TimelineStatus& status, std::vector<Edit>& edits) {
    const Current current_context(context);
    // Its lines wrap to the page or the panel it is drawn in.
    ImGui::PushTextWrapPos(0.0f);
    // Raising the latest tick to at least the oldest keeps the clamp below valid, since its bounds
    // must be in order.
    const uint64_t oldest = status.oldest, latest = std::max(status.oldest, status.latest);
    ImGui::TextUnformatted(morvek_assets::format("Rewind timeline \u00b7 {:.2}s before latest \u00b7 {:.1}s retained",
                                                 seconds(status.current, latest), seconds(oldest, latest))
                               .c_str());
    // The heading above uses the raw current tick, while the slider and buttons use this clamped
    // one. With history 300 to 900 and a current tick of 950, the position is 900.
    const uint64_t position = std::clamp(status.current, oldest, latest);

    // The slider works on ticks after the oldest: the toolkit's integer
    // sliders span at most half the 64-bit range, which a recording's ticks
    // could exceed.
    const uint64_t span = std::min(latest - oldest, kLongestSpan);
    // For history 300 to 900 and position 600 the offset is 300 of 600. Dragging it to 450 seeks
    // tick 750, because the oldest tick is added back.
    uint64_t offset = std::min(position - oldest, span);
    const uint64_t none = 0;
    ImGui::PushItemWidth(-FLT_MIN);
    ImGui::BeginDisabled(oldest >= latest);
    // Passed as the slider's format, these plain digits are drawn as they are, so the slider shows
    // the absolute tick and not its offset.
    const std::string shown = std::to_string(position);
    const bool moved = ImGui::SliderScalar("##rewind-position", ImGuiDataType_U64, &offset, &none, &span, shown.c_str());
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) tooltip(kSeekHelp);
    ImGui::PopItemWidth();
    if (moved && oldest < latest) edits.push_back(Edit{Edit::SeekRewind{oldest + offset}});

    Flow transport;
    button(transport, "Oldest", position > oldest, Edit{Edit::SeekRewind{oldest}}, edits);
    // At tick 0 the step stays at 0, as the unsigned subtraction would otherwise wrap.
    button(transport, "\u22121 frame", position > oldest, Edit{Edit::SeekRewind{position == 0 ? 0 : position - 1}},
           edits);
    const uint64_t after = position == std::numeric_limits<uint64_t>::max() ? position : position + 1;
    button(transport, "+1 frame", position < latest, Edit{Edit::SeekRewind{after}}, edits);
    button(transport, "Latest", position < latest, Edit{Edit::SeekRewind{latest}}, edits);
    // Starting and pausing send the same edit. The button stays enabled during playback even at
    // the oldest tick, so that playback can still be paused there.
    button(transport, status.playing ? "Pause playback" : "Rewind", status.playing || position > oldest,
           Edit{Edit::Apply{menu::Item::Kind::Rewind, 1}}, edits);
    button(transport, "Play forward", !status.playing && position < latest, Edit{Edit::PlayRewindForward{}}, edits);
    button(transport, "Resume here (F3)", true, Edit{Edit::Resume{}}, edits);

    // The line keeps the height of the longer text, wrapped, also while not
    // playing: the panel grows upwards from the screen's bottom, so a line
    // that came and went would move the controls above it between a
    // player's two clicks.
    constexpr const char* kForward = "Playing recorded states forward (audio muted)";
    constexpr const char* kBackward = "Playing recorded states backward (audio muted)";
    const float room = ImGui::GetContentRegionAvail().x;
    float line = 0;
    for (const char* text : {kForward, kBackward})
        line = std::max(line, ImGui::CalcTextSize(text, nullptr, false, room).y);
    // The text is drawn first and the cursor then put back, so the blank item alone sets the
    // height, whether or not there was text.
    const float top = ImGui::GetCursorPosY();
    if (status.playing) ImGui::TextDisabled("%s", status.forward ? kForward : kBackward);
    ImGui::SetCursorPosY(top);
    ImGui::Dummy(ImVec2(0, line));

    Flow range;
    // The other end is kept unless it would fall on the wrong side. With an export of 400 to 500,
    // starting at 600 gives 600 to 600, an empty interval that disables the export button.
    button(range, "Start here", true, Edit{Edit::RewindRange{position, std::max(status.export_end, position)}}, edits);
    button(range, "End here", true, Edit{Edit::RewindRange{std::min(status.export_start, position), position}}, edits);
    button(range, "Whole interval", true, Edit{Edit::RewindRange{oldest, latest}}, edits);
    button(range, "Export selected\u2026", status.export_start < status.export_end, Edit{Edit::ExportRewind{}},
           edits);
    ImGui::TextDisabled("%s", morvek_assets::format("Export ticks {}\u2013{} ({:.2}s). Includes restorable game data: "
                                                    "share privately.",
                                                    status.export_start, status.export_end,
                                                    seconds(status.export_start, status.export_end))
                                  .c_str());

    // Without a value there is no choice to offer, which differs from a value of false: that shows
    // an unticked box.
    if (status.recorded_graphics) {
        bool recorded = *status.recorded_graphics;
        if (ImGui::Checkbox("Recorded graphics and camera", &recorded))
            edits.push_back(Edit{Edit::RecordedView{recorded}});
        if (ImGui::IsItemHovered()) tooltip(kRecordedHelp);
    }
    ImGui::TextDisabled("Seeking keeps the recorded future. Resume discards only the part after this point.");
    ImGui::PopTextWrapPos();
}

// A screen 600 wide gives 552, one of 1280 is capped at 640, and one of 280 is raised to 250.
float panel_width(float screen_width) { return std::clamp(screen_width - kPanelMargin, kPanelMinimum, kPanelMaximum); }

std::optional<float> panel_top(ImGuiContext& context) {
    const Current current_context(context);
    const ImGuiWindow* panel = ImGui::FindWindowByName(kPanel);
    // The toolkit keeps a window's record after it stops being drawn, so finding it is not enough.
    // It becomes active when begun in the current frame, so ask after the overlay call.
    if (!panel || !panel->Active) return std::nullopt;
    return panel->Pos.y;
}

void overlay(ImGuiContext& context, const debug::Debug& tools, std::vector<Edit>& edits) {
    const std::optional<TimelineStatus> status = tools.rewind_view.status();
    if (!status || !(status->playing || status->preview) || tools.studio_presentation) return;
    const Current current_context(context);
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const float width = panel_width(screen.x);
    // The pivot pins the panel's bottom centre 20 units above the screen's bottom edge, so added
    // height extends it upwards.
    ImGui::SetNextWindowPos(ImVec2(screen.x * 0.5f, screen.y - kPanelLift), ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    // Only the width is fixed; a height of 0 leaves it to the automatic resize.
    ImGui::SetNextWindowContentSize(ImVec2(width, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoMove;
    if (ImGui::Begin(kPanel, nullptr, kFlags)) {
        ImGui::Dummy(ImVec2(width, 0));
        timeline(context, *status, edits);
    }
    // The toolkit requires this call even when beginning the window returned false, so it stands
    // outside the branch.
    ImGui::End();
    ImGui::PopStyleVar();
}

}  // namespace morvek_pc::settings::overlay::rewind

namespace morvek_pc::debug {

std::optional<settings::overlay::rewind::TimelineStatus> RewindView::status() const {
    // The direction field also marks absence, so it is tested before any other field is read.
    // Callers take the empty result to mean there is no timeline to draw.
    if (direction == kAbsent) return std::nullopt;
    settings::overlay::rewind::TimelineStatus out;
    out.export_start = first;
    out.export_end = last;
    out.oldest = oldest;
    out.latest = newest;
    out.current = current;
    // The three-state choice: 0 off, 1 on, anything else not offered.
    if (option <= 1) out.recorded_graphics = option == 1;
    out.playing = playing;
    out.preview = preview;
    // Any present direction other than forward reads as backward.
    out.forward = direction == kForward;
    return out;
}

}  // namespace morvek_pc::debug
