/*
 * Draws the showcase's caption, transport controls, clip picker and teleport marker with ImGui on
 * top of the running clip. show() selects the given context, draws the parts that the player's
 * flags call for and puts the previous context back. Simple switches such as captions, loop and
 * the clip ticks are changed directly on the player, while anything that affects playback is
 * returned as an Action for the caller to carry out. It must run inside a frame already begun on
 * that context.
 */
#include "pc/demo/overlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>

#include "assets/format.h"
#include "pc/debug/debug.h"
#include "pc/demo/scripts.h"
#include "pc/settings/settings.h"

namespace morvek_pc::demo::overlay {

namespace {

using morvek_assets::format;
using Name = catalog::Feature::Name;

const ImU32 kAccent = IM_COL32(116, 197, 215, 255);
const ImU32 kTrack = IM_COL32(80, 80, 80, 255);
const ImU32 kWhite = IM_COL32(255, 255, 255, 255);
const ImVec4 kProgress(86 / 255.0f, 146 / 255.0f, 167 / 255.0f, 1.0f);

// Text at a font size, the window's scale put back afterwards.
void sized(float size, const std::string& text, bool wrapped = false) {
    // The scale is relative to the font's own size: size 25 on a 13-pixel font gives about 1.92.
    // It stays set on the window until changed, hence the reset at the end.
    const float base = ImGui::GetFont()->FontSize;
    ImGui::SetWindowFontScale(base > 0 ? size / base : 1.0f);
    if (wrapped)
        ImGui::TextWrapped("%s", text.c_str());
    else
        ImGui::TextUnformatted(text.c_str());
    ImGui::SetWindowFontScale(1.0f);
}

// A panel's frame while it is drawn: its margin, corner radius and black
// fill.
struct Frame {
    // ImGui reads these when a window begins, so a Frame must be constructed before Begin. As a
    // local it lasts beyond End, and its destructor then pops exactly what was pushed: one colour
    // and two style variables.
    Frame(float margin, float rounding, int alpha) {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin, margin));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, rounding);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, alpha));
    }
    ~Frame() {
        ImGui::PopStyleColor();
        ImGui::PopStyleVar(2);
    }
    // A copy would pop the style stacks a second time.
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
};

// The screen corner a panel hangs from. The offset is added to that corner's position, so it is
// negative on the right and bottom edges to move inwards.
struct Corner {
    bool right = false, bottom = false;
    ImVec2 offset;
};

// Picks where the caption goes for this clip. The first match wins, so the order is part of the
// rule: a Guard shot with a randomizer scene goes top right even if the clip also sets artwork,
// which alone would put it top left.
Corner corner(const Player& player, const catalog::Clip& clip) {
    const Name f = clip.feature.name;
    if (player.randomizer_tab() == 1) return {true, true, {-24, -24}};
    if (f == Name::Studio) return {true, false, {-24, 100}};
    if ((clip.randomizer && clip.shot == catalog::Shot::Guard) || f == Name::Experiment || f == Name::Bleeding ||
        (f == Name::Remake && clip.feature.remake == remake::Feature::GameplayProfiles))
        return {true, false, {-24, 24}};
    if (f == Name::Dismemberment || clip.shot == catalog::Shot::Player || clip.shot == catalog::Shot::Cinematic ||
        clip.artwork || f == Name::RainReflections || f == Name::RainHaze || f == Name::RainPuddles ||
        f == Name::BloodSnow)
        return {false, false, {24, 24}};
    return {false, true, {24, -24}};
}

void caption(Player& player, const catalog::Clip& clip, const settings::Settings& settings,
             const debug::Debug* debug, ImVec2 screen) {
    const Name f = clip.feature.name;
    const bool second_tab = player.randomizer_tab() == 1;
    const Corner at = corner(player, clip);
    // The first matching case sets the width, so a front-end clip stays at 140 wherever it is
    // placed.
    float width = clip.frontend ? 140.0f
                  : second_tab || f == Name::Studio ? 390.0f
                  : at.bottom ? 680.0f
                              : 460.0f;
    // Leaves 80 pixels of the screen free but never goes below 140: on a 640-wide screen, 680
    // becomes 560.
    width = std::min(width, std::max(screen.x - 80.0f, 140.0f));
    const ImVec2 pos(at.right ? screen.x + at.offset.x : at.offset.x,
                     at.bottom ? screen.y + at.offset.y : at.offset.y);
    // The pivot is the same corner of the panel as of the screen, so the offset is the gap to the
    // edge whatever the panel's size. At 1280 wide, an offset of -24 puts the right edge at 1256.
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always, ImVec2(at.right ? 1.0f : 0.0f, at.bottom ? 1.0f : 0.0f));
    // A height of zero lets the panel fit its text, which varies by clip.
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f), ImGuiCond_Always);
    const Frame frame(16, 8, 215);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##showcase-caption", nullptr, flags)) {
        // During an export the numbers are the catalog's, as its chapters are.
        const size_t n = player.video ? player.order[player.position] + 1 : player.position + 1;
        const size_t total = player.video ? player.clips.size() : player.order.size();
        std::string kicker;
        if (clip.frontend)
            kicker = "MORVEK / INTERFACE";
        else if (f == Name::Studio)
            kicker = format("MORVEK / LEVEL STUDIO    {:02} / {:02}", n, total);
        else if (clip.randomizer)
            kicker = format("MORVEK / RANDOMIZER    {:02} / {:02}    MISSION {}", n, total, clip.mission);
        else
            kicker = format("MORVEK / NATIVE SHOWCASE    {:02} / {:02}    MISSION {}", n, total, clip.mission);
        sized(11, kicker);
        sized(clip.frontend ? 18.0f : 25.0f, clip.title, true);
        sized(15, clip.description, true);
        if (player.video && (f == Name::Interface || f == Name::Performance))
            sized(14, "Offline export: host FPS/timings include capture and encoding. Video plays at 60 fps.", true);
        const presentation::Readout readout = presentation::readout(player, settings, debug);
        sized(14, readout.text, true);
        if (readout.meter) {
            const float fraction = std::clamp(readout.fraction, 0.0f, 1.0f);
            const ImVec2 origin = ImGui::GetCursorScreenPos();
            const float y = origin.y + 7.0f;
            ImDrawList* list = ImGui::GetWindowDrawList();
            list->AddLine(ImVec2(origin.x, y), ImVec2(origin.x + 260.0f, y), kTrack, 3.0f);
            list->AddLine(ImVec2(origin.x, y), ImVec2(origin.x + 260.0f * fraction, y), kAccent, 3.0f);
            list->AddCircleFilled(ImVec2(origin.x + 260.0f * fraction, y), 5.0f, kWhite);
            ImGui::Dummy(ImVec2(260, 14));
        }
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, kProgress);
        ImGui::ProgressBar(player.progress(), ImVec2(-1.0f, 4.0f), "");
        ImGui::PopStyleColor();
    }
    // End is required even when Begin returns false, so it stays outside the condition.
    ImGui::End();
}

// Draws the transport bar. Playback buttons come back as an Action; the picker, caption and loop
// switches act on the player at once. The keys named in the labels are only text here, no input is
// read for them.
std::optional<Action> controls(Player& player, const settings::Settings& settings, bool paused, ImVec2 screen) {
    std::optional<Action> action;
    // The bar sits top right, or bottom right while the performance display is on.
    const bool bottom = settings.show_performance;
    ImGui::SetNextWindowPos(ImVec2(screen.x - 16.0f, bottom ? screen.y - 16.0f : 16.0f), ImGuiCond_Always,
                            ImVec2(1.0f, bottom ? 1.0f : 0.0f));
    const Frame frame(8, 6, 210);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    if (ImGui::Begin("##showcase-controls", nullptr, flags)) {
        if (ImGui::Button("Previous")) action = Action{Action::Code::PreviousClip};
        ImGui::SameLine();
        // Everything from ### on is the widget's ID, so the button keeps its identity while its
        // label changes between Pause and Resume.
        if (ImGui::Button(paused ? "Resume###pause" : "Pause###pause")) action = Action{Action::Code::TogglePause};
        ImGui::SameLine();
        if (ImGui::Button("Restart")) action = Action{Action::Code::Restart};
        ImGui::SameLine();
        if (ImGui::Button("Next")) action = Action{Action::Code::NextClip};
        ImGui::SameLine();
        // An explicit size is needed because a Selectable otherwise fills the rest of the row.
        if (ImGui::Selectable("Clips [Tab]", player.picker, 0, ImGui::CalcTextSize("Clips [Tab]")))
            player.picker = !player.picker;
        ImGui::Checkbox("Captions [H]", &player.captions);
        ImGui::SameLine();
        ImGui::Checkbox("Loop", &player.loop);
        ImGui::SameLine();
        ImGui::TextDisabled("V: hide controls · Esc: exit");
        if (player.halted) ImGui::TextUnformatted("Sequence complete. Restart or choose more clips.");
    }
    ImGui::End();
    return action;
}

// Draws the clip list. Ticks are stored in player.checked as they change, so PlaySelected needs no
// index, while PlayClip carries the index of the clip whose title was pressed.
std::optional<Action> picker(Player& player, ImVec2 screen) {
    std::optional<Action> action;
    ImGui::SetNextWindowSize(ImVec2(590, 440), ImGuiCond_FirstUseEver);
    // Keeps the resizable window within the screen; the inner max avoids a negative limit on very
    // small displays.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(std::max(screen.x - 32.0f, 0.0f),
                                                             std::max(screen.y - 64.0f, 0.0f)));
    bool open = true;
    if (ImGui::Begin("Showcase clips", &open, ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextWrapped("Choose a clip to play alone, or check several and play the selection.");
        ImGui::TextDisabled("Space: pause · Left / Right: previous / next · Home: restart · F1: settings");
        if (ImGui::Button("All")) std::fill(player.checked.begin(), player.checked.end(), true);
        ImGui::SameLine();
        if (ImGui::Button("None")) std::fill(player.checked.begin(), player.checked.end(), false);
        ImGui::SameLine();
        // Computed after All and None, so either button enables or disables Play selected in the
        // same frame.
        const bool any = std::find(player.checked.begin(), player.checked.end(), true) != player.checked.end();
        ImGui::BeginDisabled(!any);
        if (ImGui::Button("Play selected")) action = Action{Action::Code::PlaySelected};
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button("Exit demo")) action = Action{Action::Code::Exit};
        ImGui::Separator();
        // The list takes what the rest of the window leaves, within limits: a 400-high screen
        // gives 225, a 720-high one stops at 400.
        const float height = std::clamp(screen.y - 175.0f, 120.0f, 400.0f);
        if (ImGui::BeginChild("clips", ImVec2(0, height))) {
            for (size_t i = 0; i < player.clips.size(); ++i) {
                const catalog::Clip& clip = player.clips[i];
                // The row index separates the widget IDs, since "##checked" repeats in every row
                // and titles may repeat too.
                ImGui::PushID(int(i));
                // Goes through a local because the list of ticks may be shorter than the clips; a
                // row beyond its end shows as unticked and is not stored.
                bool checked = i < player.checked.size() && player.checked[i];
                if (ImGui::Checkbox("##checked", &checked) && i < player.checked.size()) player.checked[i] = checked;
                ImGui::SameLine();
                if (ImGui::Button(clip.title.c_str())) action = Action{Action::Code::PlayClip, i};
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", clip.description.c_str());
                ImGui::SameLine();
                ImGui::TextDisabled("%s", format("{}s · M{} · {}", clip.seconds, clip.mission, clip.id).c_str());
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
    }
    ImGui::End();
    // ImGui clears the flag when the title bar's close button is pressed.
    if (!open) player.picker = false;
    return action;
}

// Where the scripted player of the experiment clip is about to teleport.
void marker(const Player& player, const debug::Debug& debug, ImVec2 screen) {
    // The screen height is a divisor below, so an empty display has to leave here.
    if (!debug.free_camera || screen.x <= 0 || screen.y <= 0) return;
    const float p = player.progress();
    const glm::vec4 c = debug.free_camera->matrix(screen.x / screen.y) *
                        glm::vec4(float(debug.target[0]), float(debug.target[1]), float(debug.target[2]), 1.0f);
    // A point behind the camera would project to a mirrored position; the negated test drops NaN
    // too.
    if (!(c.w > 0)) return;
    // Maps -1..1 to pixels with y flipped: an x of 0.5 on a 1280-wide screen lands at 960.
    const ImVec2 at((1.0f + c.x / c.w) * 0.5f * screen.x, (1.0f - c.y / c.w) * 0.5f * screen.y);
    // The click look covers progress 0.475 to 0.525 and 0.725 to 0.775, a twentieth of the clip
    // around each.
    const bool click = std::fabs(p - 0.5f) <= 0.025f || std::fabs(p - 0.75f) <= 0.025f;
    const float radius = click ? 12.0f : 20.0f;
    const ImU32 colour = click ? kWhite : kAccent;
    const char* label = click ? "CLICK" : "Teleport target";
    // The foreground list paints above every window and needs no Begin of its own.
    ImDrawList* list = ImGui::GetForegroundDrawList();
    list->AddCircle(at, radius, colour, 0, 2.0f);
    ImFont* font = ImGui::GetFont();
    const ImVec2 extent = font->CalcTextSizeA(14.0f, FLT_MAX, 0.0f, label);
    const float above = click ? 30.0f : radius + 6.0f;
    list->AddText(font, 14.0f, ImVec2(at.x - extent.x / 2, at.y - above - extent.y / 2), colour, label);
}

}  // namespace

std::optional<Action> show(ImGuiContext& context, Player& player, const settings::Settings& settings,
                           const debug::Debug* debug, bool paused) {
    ImGuiContext* before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    std::optional<Action> action;
    // Stays usable to the end of the function, because actions are returned rather than applied
    // while the panels are drawn.
    const catalog::Clip* clip = player.clip();
    if (player.captions && clip) caption(player, *clip, settings, debug, screen);
    if (player.transport)
        if (auto a = controls(player, settings, paused, screen)) action = a;
    // Comes after the controls, so a picker opened there appears in the same frame. If both panels
    // report an action, the picker's replaces the other.
    if (player.picker)
        if (auto a = picker(player, screen)) action = a;
    // The target is shown from progress 0.375 on, ahead of the first click look at 0.475.
    if (clip && clip->feature.name == Name::Experiment && !(player.progress() < 0.375f) && debug)
        marker(player, *debug, screen);
    ImGui::SetCurrentContext(before);
    return action;
}

}  // namespace morvek_pc::demo::overlay
