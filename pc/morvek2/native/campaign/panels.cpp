/*
 * Turns the state of a playback into lines of text, and draws such lines and the campaign's large
 * buttons with ImGui. readout and results_notes only build lists, which framed then draws over a
 * dark fill in the current window. A button press yields an Action that is returned or stored in
 * the playback; nothing here carries it out.
 */
#include "pc/morvek2/native/campaign/panels.h"

#include <imgui.h>

#include <algorithm>
#include <variant>

#include "assets/fields.h"
#include "assets/format.h"
#include "core/morvek2/mission.h"
#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_pc::morvek2::native::campaign::panels {

namespace {

namespace m2 = morvek_core::morvek2;

// The large buttons, in points.
constexpr float kButtonWidth = 320.0f;
constexpr float kButtonHeight = 44.0f;

// The value itself is the index, so the enum must count up from 0 without gaps, in the order of
// its names.
template <class E>
std::string_view enum_name(E value) {
    return enum_names(value)[static_cast<size_t>(value)];
}

void gameplay_lines(const Session& session, std::vector<Line>& lines) {
    const m2::world::World& world = session.world;
    lines.push_back({morvek_assets::format("JP native preview · area {} · sequence {} · tick {}", world.area, world.sequence,
                                 world.tick)});
    // A player id outside the agents means there is no player, and the health and item lines are
    // left out.
    if (world.player_id < world.agents.size()) {
        const m2::actor::Actor& player = world.agents[world.player_id].actor;
        // Each alternative of the radar variant carries its own name, so the visitor needs no case
        // for any of them.
        const std::string_view ki = std::visit([](const auto& level) { return level.variant_name; }, world.ai.global.radar);
        lines.push_back({morvek_assets::format("Health {} / {} · {} · Ki {}", player.health, player.max_health,
                                     player.state.name(), ki)});
        // Slot 20 reads the resurrection leaves, which the inventory keeps apart.
        if (const auto& item = player.inventory.selected)
            lines.push_back({morvek_assets::format("Item {} × {}", item->number, player.inventory.count(*item))});
    }
    if (const auto* finished = std::get_if<m2::mission::phase::Finished>(&world.mission.phase))
        lines.push_back({morvek_assets::format("Mission ended: {}.", enum_name(finished->outcome))});
}

void story_lines(const story::Story& story, std::vector<Line>& lines) {
    lines.push_back({morvek_assets::format("JP event {} · sequence {} · frame {} / {}", story.event, story.sequence,
                                 story.playback.frame, story.resources.script.duration)});
}

// Makes `gui` current for a scope and puts the caller's back.
class Current {
public:
    explicit Current(ImGuiContext& gui) : before_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(&gui); }
    // Scopes may nest, since each one restores the context it found and they end in reverse order.
    ~Current() { ImGui::SetCurrentContext(before_); }
    // A copy would restore the context a second time, when its own scope ends.
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    ImGuiContext* before_;
};

// The copy supplies the terminating zero that a string view need not have. ImGui also takes the
// label as the button's identity, so two with the same label in one window would clash.
bool large_button(std::string_view label) {
    return ImGui::Button(std::string(label).c_str(), ImVec2(kButtonWidth, kButtonHeight));
}

}  // namespace

// The order is fixed: what the content is doing, the keys, the pause note, and last the message in
// its own colour.
std::vector<Line> readout(const Playback& playback, bool paused, std::string_view message) {
    std::vector<Line> lines;
    if (const auto* gameplay = std::get_if<content::Gameplay>(&playback.content.value))
        gameplay_lines(gameplay->session, lines);
    else if (const auto* story = std::get_if<content::Story>(&playback.content.value))
        story_lines(story->host, lines);
    else
        lines.push_back({morvek_assets::format("JP sequence {}", playback.run.sequence)});
    lines.push_back({std::string(kKeys)});
    if (paused) lines.push_back({std::string(kPaused)});
    if (!message.empty()) lines.push_back({std::string(message), kMessageColour});
    return lines;
}

// Returns an empty list when there is neither a new best nor an unlocked item.
std::vector<Line> results_notes(const m2::progress::Results& results) {
    std::vector<Line> lines;
    if (results.new_best) lines.push_back({std::string(kNewBest)});
    if (results.unlocked_item) lines.push_back({morvek_assets::format("Unlocked item {}", *results.unlocked_item)});
    return lines;
}

std::optional<Action> continue_action(const Playback& playback) {
    // A hold is asked about first, because the area the hero died in may still be the content and
    // its kind would give another answer.
    if (playback.hold.pending) return action::Continue{};
    const std::optional<EnterChoice> choice = enter_choice(playback.content.kind());
    // This kind of content has nothing to confirm, so the caller gets no action.
    if (!choice) return std::nullopt;
    if (*choice == EnterChoice::Retry) return action::Retry{};
    return action::Continue{};
}

void framed(ImGuiContext& gui, const std::vector<Line>& lines, Flow flow) {
    const Current current(gui);
    ImDrawList* const list = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The lines first, the fill behind them once their extent is known.
    list->ChannelsSplit(2);
    // Channel 1 ends up above channel 0 once they are merged, which lets the fill be added after
    // the text and still lie behind it.
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(start.x + kFrameMargin, start.y + kFrameMargin));
    // The group turns the lines into a single item, so the rectangle read after EndGroup covers
    // them all and not just the last.
    ImGui::BeginGroup();
    for (const Line& line : lines) {
        // Side by side, twice the spacing apart, so two notes do not read as one.
        if (flow == Flow::Across && &line != &lines.front()) ImGui::SameLine(0.0f, 2 * ImGui::GetStyle().ItemSpacing.x);
        if (line.colour) {
            const auto& c = *line.colour;
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(c[0], c[1], c[2], c[3]));
        }
        // Passing both ends prints percent signs as they are and needs no terminating zero.
        ImGui::TextUnformatted(line.text.data(), line.text.data() + line.text.size());
        if (line.colour) ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
    const ImVec2 inner = ImGui::GetItemRectMax();
    // With a margin of 8, a start at (100, 50) and text 200 by 40, the text begins at (108, 58),
    // its far corner is (308, 98) and the frame ends at (316, 106).
    const ImVec2 end(inner.x + kFrameMargin, inner.y + kFrameMargin);
    list->ChannelsSetCurrent(0);
    list->AddRectFilled(start, end, IM_COL32(0, 0, 0, kFrameAlpha));
    list->ChannelsMerge();
    // The frame's lower margin belongs to the panel too.
    ImGui::SetCursorScreenPos(ImVec2(start.x, end.y));
    // Moving the cursor alone does not enlarge the window's contents. This empty item does, so an
    // auto-sized window makes room for the right and lower margins.
    ImGui::Dummy(ImVec2(end.x - start.x, 0.0f));
}

// Hands the action to the caller, unlike continue_button, which stores it in the playback.
std::optional<Action> skip(ImGuiContext& gui) {
    const Current current(gui);
    if (large_button(kSkip)) return action::Continue{};
    return std::nullopt;
}

void continue_button(ImGuiContext& gui, Playback& playback) {
    const Current current(gui);
    if (!large_button(kContinue)) return;
    // An action already stored stays when the content offers none.
    if (auto chosen = continue_action(playback)) playback.action = std::move(chosen);
}

}  // namespace morvek_pc::morvek2::native::campaign::panels
