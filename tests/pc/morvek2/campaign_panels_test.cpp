// The native campaign's panels: the readout's lines for each kind of
// content, the results notes, what the continue button queues, and one GUI
// pass of each panel drawing its text and answering a click.
#include "pc/morvek2/native/campaign/panels.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "pc/morvek2/native/campaign/playback.h"
#include "tests/support/gui_harness.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::campaign::panels {

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look into an unnamed
// namespace, so it has to stay outside the one below. Inside it, a failed comparison would print
// raw bytes.
void PrintTo(const Line& line, std::ostream* os) {
    *os << '"' << line.text << '"';
    // Says that a colour is set, not which one, so two lines that differ only in their colour
    // values print alike in a failure message.
    if (line.colour) *os << " coloured";
}

namespace {

namespace m2 = morvek_core::morvek2;
using morvek_test::GuiHarness;

const std::string kKeysLine(kKeys);

// The expected lines of a readout in which nothing is coloured. The list is taken by value so that
// its strings can be moved into the lines.
std::vector<Line> plain(std::vector<std::string> texts) {
    std::vector<Line> lines;
    for (auto& text : texts) lines.push_back({std::move(text), std::nullopt});
    return lines;
}

// The content of `tag`, its payload default.
template <size_t... I>
Content content_of(size_t tag, std::index_sequence<I...>) {
    // emplace needs its index at compile time but `tag` is known only at run time, so the fold
    // below compares it with each index and emplaces the one that matches. A tag past the last
    // alternative matches none and leaves the default content.
    Content content;
    ((tag == I ? (void)content.value.emplace<I>() : void()), ...);
    return content;
}
// Takes the indices from the variant itself, so an alternative added to Content can be reached
// without a change here.
Content content_of(size_t tag) {
    return content_of(tag, std::make_index_sequence<std::variant_size_v<decltype(Content::value)>>());
}

// The session is built once, at the first call, and then shared. Tests copy the result before they
// change it; writing through the reference would carry one test's state into the next.
Playback& gameplay() {
    static Playback playback = morvek_test::session_playback(morvek_test::kSessionSequences[0]);
    return playback;
}

// std::get throws when the content is not Gameplay, so call this before a test swaps the content.
Session& session_of(Playback& playback) { return std::get<content::Gameplay>(playback.content.value).session; }

TEST(CampaignPanels, TheReadoutOfAGameplaySession) {
    Playback playback = gameplay();
    m2::world::World& world = session_of(playback).world;
    world.tick = 4321;
    m2::actor::Actor& player = world.agents[world.player_id].actor;
    player.health = 37;
    player.max_health = 120;
    player.state = m2::actor::State::Crouched;
    world.ai.global.radar = m2::ai::status::ki::Searching{};
    // With no item selected the readout has no item line, which is why the first expectation has
    // three lines and the next one five.
    player.inventory.selected.reset();
    const std::string first = "JP native preview · area 3 · sequence 100 · tick 4321";
    const std::string health = "Health 37 / 120 · Crouched · Ki Searching";
    EXPECT_EQ(readout(playback, false, ""), plain({first, health, kKeysLine}));

    // Slot 20 is the resurrection leaves, kept apart from the twenty counts.
    player.inventory.counts[19] = 4;
    // The two stores hold different numbers, so the printed count tells which one was read: slot
    // 20 must show these 2, and slot 19, the last of the twenty counts, must show 4.
    player.inventory.resurrections = 2;
    player.inventory.selected = m2::inventory::Item{20};
    world.mission.phase = m2::mission::phase::Finished{.outcome = m2::mission::Outcome::TargetsDefeated};
    EXPECT_EQ(readout(playback, false, ""),
              plain({first, health, "Item 20 × 2", "Mission ended: TargetsDefeated.", kKeysLine}));
    player.inventory.selected = m2::inventory::Item{19};
    EXPECT_EQ(readout(playback, false, "")[2], (Line{"Item 19 × 4", std::nullopt}));
}

TEST(CampaignPanels, OtherContentsShowTheSequencePausedAndTheMessageInRed) {
    Playback playback = gameplay();
    // This content has no session behind it, so the first line can name only the run's sequence,
    // without area or tick.
    playback.content = content_of(0);
    playback.run.sequence = 21;
    EXPECT_EQ(readout(playback, false, ""), plain({"JP sequence 21", kKeysLine}));
    const std::vector<Line> lines = readout(playback, true, "Savestate checksum failed");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], (Line{"PAUSED", std::nullopt}));
    EXPECT_EQ(lines[3], (Line{"Savestate checksum failed", std::array<uint8_t, 4>{255, 128, 128, 255}}));
}

TEST(CampaignPanels, TheReadoutOfACutscene) {
    Playback playback = gameplay();
    // The host gets its own sequence, 40, while the copied run still stands at 100. The expected
    // line shows 40, so a cutscene is named by its host and not by the run.
    content::Story story;
    story.host.event = 12;
    story.host.sequence = 40;
    story.host.playback.frame = 33;
    story.host.resources.script.duration = 120;
    playback.content.value = std::move(story);
    EXPECT_EQ(readout(playback, false, ""), plain({"JP event 12 · sequence 40 · frame 33 / 120", kKeysLine}));
}

TEST(CampaignPanels, ResultsNotes) {
    m2::progress::Results results;
    EXPECT_TRUE(results_notes(results).empty());
    results.new_best = true;
    results.unlocked_item = 13;
    EXPECT_EQ(results_notes(results), plain({"New personal best", "Unlocked item 13"}));
    // The unlocked item stays set, which shows that the two notes are decided independently.
    results.new_best = false;
    EXPECT_EQ(results_notes(results), plain({"Unlocked item 13"}));
}

TEST(CampaignPanels, WhatTheContinueButtonQueuesByContentAndHold) {
    // By tag: 0 Continue, 1 Retry, none.
    constexpr std::array<int, 12> kWithoutHold = {0, -1, 0, 0, 0, -1, -1, -1, -1, 0, 1, 1};
    Playback playback = gameplay();
    for (size_t tag = 0; tag < kWithoutHold.size(); ++tag) {
        SCOPED_TRACE(tag);
        playback.content = content_of(tag);
        // The pass before left a hold pending, which would turn each answer into Continue, so it
        // has to be cleared before the answer without a hold is taken.
        playback.hold.pending.reset();
        const std::optional<Action> without = continue_action(playback);
        if (kWithoutHold[tag] < 0)
            EXPECT_FALSE(without.has_value());
        else
            EXPECT_EQ(without, (std::optional<Action>(kWithoutHold[tag] == 0 ? Action(action::Continue{})
                                                                             : Action(action::Retry{}))));
        // A pending hold overrides the table: tag 10 answers Retry without it and Continue with
        // it, and tag 1 goes from no answer to Continue.
        playback.hold.pending = death::Pending{playback.run, m2::campaign::Destination{}};
        EXPECT_EQ(continue_action(playback), std::optional<Action>(action::Continue{}));
    }
}

// ---- One GUI pass of each panel -------------------------------------------

constexpr float kWidth = 800, kHeight = 600;

// A window for the panel, as the playback opens one.
template <class F>
void in_window(F&& body) {
    // Position and size apply to the next Begin, so they must be set before it. Fixed values also
    // keep widgets in the same place from frame to frame, which the clicks rely on.
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(ImVec2(600, 300));
    ImGui::Begin("Panel", nullptr, ImGuiWindowFlags_NoDecoration);
    body();
    ImGui::End();
}

TEST(CampaignPanels, TheFramedReadoutDrawsItsLinesOnBlack) {
    GuiHarness gui(kWidth, kHeight);
    Playback playback = gameplay();
    playback.content = content_of(0);
    const std::vector<Line> lines = readout(playback, true, "Rewind position is unavailable");
    const GuiHarness::Body body = [&] { in_window([&] { framed(*gui.context(), lines); }); };
    EXPECT_EQ(gui.text(body), "JP sequence 100\n" + kKeysLine + "\nPAUSED\nRewind position is unavailable\n");
    gui.frame(body);
    // The fill first, 2 outside the text on every side, then the text with
    // the message in its colour.
    const ImGuiWindow* window = gui.window("Panel");
    ASSERT_NE(window, nullptr);
    const std::vector<GuiHarness::Command> commands = GuiHarness::commands(*window->DrawList);
    std::vector<GuiHarness::Quad> quads;
    for (const auto& command : commands) quads.insert(quads.end(), command.quads.begin(), command.quads.end());
    ASSERT_FALSE(quads.empty());
    // Looked up by its exact colour and not by its place in the list, since the window can draw
    // quads of its own before it.
    const GuiHarness::Quad* fill = nullptr;
    for (const auto& quad : quads)
        if (quad.color == IM_COL32(0, 0, 0, 250)) {
            fill = &quad;
            break;
        }
    ASSERT_NE(fill, nullptr);
    bool red = false;
    // Both start at the far edge of the display and shrink to the smallest glyph corner. If no
    // glyph was drawn, text_left stays at kWidth and the check below fails.
    float text_left = kWidth, text_top = kHeight;
    for (const auto& quad : quads) {
        const bool message = quad.color == IM_COL32(255, 128, 128, 255);
        red |= message;
        if (!message && quad.color != IM_COL32(255, 255, 255, 255)) continue;  // not a glyph
        text_left = std::min(text_left, quad.min.x);
        text_top = std::min(text_top, quad.min.y);
    }
    EXPECT_TRUE(red);
    EXPECT_LT(text_left, kWidth);
    // At least the margin and not exactly the margin, because a glyph's quad may begin a little
    // inside the text's own edge.
    EXPECT_GE(text_left, fill->min.x + kFrameMargin);
    EXPECT_GE(text_top, fill->min.y + kFrameMargin);
}

TEST(CampaignPanels, TheResultsNotesDrawInTheirFrame) {
    GuiHarness gui(kWidth, kHeight);
    m2::progress::Results results;
    results.new_best = true;
    results.unlocked_item = 7;
    const GuiHarness::Body body = [&] { in_window([&] { framed(*gui.context(), results_notes(results)); }); };
    EXPECT_EQ(gui.text(body), "New personal best\nUnlocked item 7\n");
}

TEST(CampaignPanels, TheSkipButtonAnswersContinueWhenClicked) {
    GuiHarness gui(kWidth, kHeight);
    std::optional<Action> answer;
    const GuiHarness::Body body = [&] {
        in_window([&] {
            // The body runs once a frame and a click can span several, so only a real answer is
            // stored. Assigning the result each time would let a later idle frame erase it.
            if (auto chosen = skip(*gui.context())) answer = chosen;
        });
    };
    gui.frame(body);
    EXPECT_FALSE(answer.has_value());
    const ImGuiWindow* window = gui.window("Panel");
    ASSERT_NE(window, nullptr);
    const auto items = gui.sweep("Panel", body);
    // The item is found by the id made from the window and the label, so this text must match the
    // button's label exactly.
    const auto button = items.find(GuiHarness::id(window, "Skip · Start / Circle"));
    ASSERT_NE(button, items.end());
    gui.click(button->second.at, body);
    EXPECT_EQ(answer, std::optional<Action>(action::Continue{}));
}

TEST(CampaignPanels, TheContinueButtonQueuesOnlyWhenClicked) {
    GuiHarness gui(kWidth, kHeight);
    Playback playback = gameplay();
    // Tag 10 answers Retry when nothing is held, so the click below queues Retry although the
    // button is labelled Continue.
    playback.content = content_of(10);
    const GuiHarness::Body body = [&] { in_window([&] { continue_button(*gui.context(), playback); }); };
    EXPECT_EQ(gui.text(body), "[ Continue · Enter / Confirm / Start ]\n");
    EXPECT_FALSE(playback.action.has_value());
    const auto items = gui.sweep("Panel", body);
    const auto button = items.find(GuiHarness::id(gui.window("Panel"), "Continue · Enter / Confirm / Start"));
    ASSERT_NE(button, items.end());
    gui.click(button->second.at, body);
    EXPECT_EQ(playback.action, std::optional<Action>(action::Retry{}));
    // On gameplay without a hold a click queues nothing and keeps what was queued.
    playback = gameplay();
    playback.action = action::Leave{};
    // The body holds `playback` by reference and so sees the new value, and the button's position
    // from the sweep is still good because the window has not moved.
    gui.click(button->second.at, body);
    EXPECT_EQ(playback.action, std::optional<Action>(action::Leave{}));
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign::panels
