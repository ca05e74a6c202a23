// The "Events & audio" page drawn alone over an entered workspace: adding,
// deleting and selecting events, each trigger kind's default, the cue list's
// requests, the kind menu and its defaults, range pulls the commit records,
// and the audition and bank requests left for the application.
#include "pc/level_editor/ui/events.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/level_editor/editor.h"
#include "tests/support/gui_harness.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor::events_page_checks {
namespace {

namespace actions = project::actions;
namespace triggers = project::triggers;
using morvek_test::GuiHarness;

// Narrow and high like a side panel. The size also tells the tests where an empty corner for a
// click is.
constexpr float kWidth = 420, kHeight = 760;

// Draws the events page of a workspace's editor in a window that fills the display. The editor
// reference is bound to w, which must be declared before it. The body captures this, so a Page
// must stay where it was built.
struct Page {
    morvek_test::StudioWorkspace w;
    GuiHarness gui{kWidth, kHeight};
    Editor& e = w.editor;
    const GuiHarness::Body body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::Begin("Page", nullptr, ImGuiWindowFlags_NoDecoration);
        e.events(*gui.context());
        ImGui::End();
    };
    ImGuiID window() {
        // Draws a frame if there is no window yet, so tests can ask for widget IDs before anything
        // else has been shown.
        if (!gui.window("Page")) gui.frame(body);
        return gui.window("Page")->ID;
    }
    // A widget of cue `i`'s editor.
    ImGuiID in_cue(int i, const char* label) {
        const ImGuiID salt = ImHashStr("cue", 0, window());
        // Follows the nested ID scopes of the page: the window, then "cue", then the index, then
        // the label. The index is hashed as raw bytes, so it has to be an int here, as a wider
        // type would give another ID.
        return ImHashStr(label, 0, ImHashData(&i, sizeof(i), salt));
    }
    std::string text() { return gui.text(body); }
    GuiHarness::Sweep sweep() { return gui.sweep("Page", body); }
    void click(ImGuiID id) {
        // Sweeps again for each click, because an edit can move the widgets below it. A failed
        // assertion leaves only this method and the test goes on.
        const auto sweep = gui.sweep("Page", body);
        const auto found = sweep.find(id);
        ASSERT_NE(found, sweep.end());
        gui.click(found->second.at, body);
    }
    // Opens a combo and picks its entry at `position` (entries carry their
    // position as id).
    void pick(ImGuiID combo, int position, const char* label) {
        click(combo);
        ASSERT_FALSE(gui.popups().empty());
        // The list just opened is the last popup. Its entries are hashed with the popup's ID and
        // not with the page's.
        ImGuiWindow* popup = gui.popups().back();
        const auto entries = gui.sweep(popup->Name, body);
        const auto entry = entries.find(ImHashStr(label, 0, ImHashData(&position, sizeof(position), popup->ID)));
        ASSERT_NE(entry, entries.end()) << label;
        gui.click(entry->second.at, body);
    }
    // Looks up the selected event on each call, and at() throws if the selection is past the end.
    // Don't hold the reference across an edit that adds or removes events.
    project::Event& event() { return e.project.events.at(e.selected_event); }
};

project::Event named(std::string name, std::vector<project::Cue> cues = {}) {
    // The defaults come with one message cue. It is replaced by the list given, which is empty
    // unless a test passes cues, while the trigger stays Start.
    project::Event event = project::Event::defaults();
    event.name = std::move(name);
    event.cues = std::move(cues);
    return event;
}

TEST(EventsPage, WithoutEventsShowsOnlyTheHeadingAndTheButtons) {
    Page p;
    const std::string shown = p.text();
    EXPECT_NE(shown.find("Events & cue queues"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Cue queue"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Enabled"), std::string::npos) << shown;
    const auto items = p.sweep();
    // The two buttons are the only widgets, so no part of an event's editor is drawn without a
    // selected event.
    EXPECT_EQ(items.size(), 2u);
    EXPECT_TRUE(items.at(ImHashStr("Add event", 0, p.window())).enabled);
    EXPECT_FALSE(items.at(ImHashStr("Delete event", 0, p.window())).enabled);

    // The limit comes from the project. At 0 even an empty list is full.
    p.e.project.limits.events = 0;
    EXPECT_FALSE(p.sweep().at(ImHashStr("Add event", 0, p.window())).enabled);
}

TEST(EventsPage, AddAndDeleteMoveTheSelection) {
    Page p;
    p.e.project.events = {named("a"), named("b"), named("c")};
    p.click(ImHashStr("Add event", 0, p.window()));
    ASSERT_EQ(p.e.project.events.size(), 4u);
    // The new event goes to the end of the three, at index 3, and becomes the selected one.
    EXPECT_EQ(p.e.selected_event, 3u);
    EXPECT_EQ(p.event(), project::Event::defaults());
    EXPECT_EQ(p.event().name, "New event");
    EXPECT_TRUE(std::holds_alternative<triggers::Start>(p.event().trigger));
    ASSERT_EQ(p.event().cues.size(), 1u);
    EXPECT_EQ(std::get<actions::Message>(p.event().cues[0].action).ticks, 120u);

    struct Case {
        size_t count, selected, after;
    };
    // After deleting the first of two, index 0 stays and now means the next event. After deleting
    // the last of four, index 3 would be past the end and moves back to 2.
    for (const Case test : {Case{2, 0, 0}, Case{4, 3, 2}}) {
        Page q;
        for (size_t i = 0; i < test.count; ++i) q.e.project.events.push_back(named("e" + std::to_string(i)));
        q.e.selected_event = test.selected;
        q.click(ImHashStr("Delete event", 0, q.window()));
        EXPECT_EQ(q.e.project.events.size(), test.count - 1);
        EXPECT_EQ(q.e.selected_event, test.after) << test.count;
        // The deleted one is gone, the others keep their order.
        EXPECT_EQ(q.e.project.events[0].name, test.selected == 0 ? "e1" : "e0");
    }
}

TEST(EventsPage, ARegionTriggerCentresOnTheHoveredCell) {
    Page p;
    ASSERT_TRUE(p.e.theme.has_value());
    // Makes sure the ground under the cell is at 0, since the vertical bounds expected below are
    // counted from it.
    ASSERT_EQ(p.e.theme->height(p.e.project.mission, 16, 16, false), 0);
    p.e.project.events = {named("door")};
    p.e.hover_cell = {16, 16};
    p.pick(ImHashStr("##studio-trigger", 0, p.window()), 2, "Player enters region");
    const auto* region = std::get_if<triggers::Enter>(&p.event().trigger);
    ASSERT_NE(region, nullptr);
    // The box reaches 1000 to either side of the centre (33000, 0, -33000) horizontally.
    // Vertically it runs from 3000 below the ground value to 1000 above it in number, so from
    // -3000 to 1000.
    EXPECT_EQ(region->min, (std::array<int32_t, 3>{32000, -3000, -34000}));
    EXPECT_EQ(region->max, (std::array<int32_t, 3>{34000, 1000, -32000}));

    // Picking the current kind again keeps the edited box.
    std::get<triggers::Enter>(p.event().trigger).min[0] = 5;
    p.pick(ImHashStr("##studio-trigger", 0, p.window()), 2, "Player enters region");
    // A pick of the kind already in use must not build a default again, or it would throw away the
    // edited bounds.
    EXPECT_EQ(std::get<triggers::Enter>(p.event().trigger).min[0], 5);
    EXPECT_NE(p.text().find("Region boundaries are inclusive."), std::string::npos);
}

TEST(EventsPage, TriggerDefaultsByKind) {
    using ui::events::trigger_default;
    const campaign::Point centre{100, -200, 300};
    struct Case {
        const char* what;
        size_t kind;
        uint64_t characters;
        size_t selected_actor;
        project::Trigger expected;
    };
    // The region is the centre with -1000 and +1000 on the first and third axes and -3000 and
    // +1000 on the second, so -200 gives -3200 and 800. Index 0 is the player, so a selection of 0
    // becomes 1. A selection of 7 among three characters becomes the last, 2. With one character
    // or none there is nobody to defeat, and a flag is used instead.
    const Case cases[] = {
        {"start", 0, 5, 0, triggers::Start{}},
        {"elapsed time", 1, 5, 0, triggers::AfterTicks{30}},
        {"region", 2, 5, 0, triggers::Enter{{-900, -3200, -700}, {1100, 800, 1300}}},
        {"defeated, the player selected", 3, 5, 0, triggers::Defeated{1}},
        {"defeated, past the list", 3, 3, 7, triggers::Defeated{2}},
        {"defeated, only the player", 3, 1, 0, triggers::Flag{"gate_open", true}},
        {"defeated, no characters", 3, 0, 0, triggers::Flag{"gate_open", true}},
        {"flag", 4, 5, 0, triggers::Flag{"gate_open", true}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(trigger_default(test.kind, centre, test.characters, test.selected_actor), test.expected)
            << test.what;
}

TEST(EventsPage, CharacterDefeatedWithOnlyThePlayerBecomesAFlag) {
    Page p;
    // Leaves the player as the only character, so the chosen kind has no index to offer.
    p.e.project.mission.placements.resize(1);
    p.e.project.events = {named("win")};
    p.pick(ImHashStr("##studio-trigger", 0, p.window()), 3, "Character defeated");
    EXPECT_EQ(p.event().trigger, project::Trigger(triggers::Flag{"gate_open", true}));
}

TEST(EventsPage, AddCueThenReorderAndRemove) {
    Page p;
    p.e.project.events = {named("queue")};
    p.click(ImHashStr("Add cue", 0, p.window()));
    ASSERT_EQ(p.event().cues.size(), 1u);
    EXPECT_EQ(p.event().cues[0], (project::Cue{30, actions::Sound{project::Game::Morvek, 0, 11, 100, 64}}));
    // The default delay of 30 ticks is shown as one second.
    EXPECT_NE(p.text().find("1.00 s"), std::string::npos);

    const auto message = [](const char* text) { return project::Cue{0, actions::Message{text, 60}}; };
    p.event().cues = {message("one"), message("two"), message("three")};
    const auto items = p.sweep();
    // The escaped bytes are an upward arrow in UTF-8. The first cue has no such button because
    // there is nothing above it to change places with.
    EXPECT_EQ(items.count(p.in_cue(0, "\xE2\x86\x91")), 0u);
    EXPECT_EQ(items.count(p.in_cue(1, "\xE2\x86\x91")), 1u);
    // Moving the third cue up swaps it with the second. The cue IDs contain the position, so from
    // here on index 2 means another cue.
    p.gui.click(items.at(p.in_cue(2, "\xE2\x86\x91")).at, p.body);
    EXPECT_EQ(p.event().cues, (std::vector<project::Cue>{message("one"), message("three"), message("two")}));
    p.click(p.in_cue(0, "Remove"));
    EXPECT_EQ(p.event().cues, (std::vector<project::Cue>{message("three"), message("two")}));

    // The queue holds exactly two cues by now, so reaching the limit is already enough to disable
    // the button.
    p.e.project.limits.cues = 2;
    EXPECT_FALSE(p.sweep().at(ImHashStr("Add cue", 0, p.window())).enabled);
}

TEST(EventsPage, ARemovalWinsOverAMoveInTheSameFrame) {
    const auto message = [](const char* text) { return project::Cue{0, actions::Message{text, 60}}; };
    std::vector<project::Cue> cues = {message("one"), message("two"), message("three")};
    // The removal shifts the later cues, so the index 2 of the move would no longer fit. The move
    // is dropped for this call and the other two cues keep their order.
    ui::events::rearrange(cues, size_t(0), size_t(2));
    EXPECT_EQ(cues, (std::vector<project::Cue>{message("two"), message("three")}));
    // With no removal, the cue at 1 changes places with the one before it.
    ui::events::rearrange(cues, std::nullopt, size_t(1));
    EXPECT_EQ(cues, (std::vector<project::Cue>{message("three"), message("two")}));
    ui::events::rearrange(cues, std::nullopt, std::nullopt);
    EXPECT_EQ(cues.size(), 2u);
}

TEST(EventsPage, KindMenuReplacesTheActionOnlyForAnotherKind) {
    Page p;
    p.e.project.events = {named("talk", {project::Cue{0, actions::Message{"Kept", 90}}})};
    // The ID depends on the window and on the cue's position, not on its kind, so it can be used
    // for all the picks below.
    const ImGuiID kind = p.in_cue(0, "##cue-kind");
    p.pick(kind, 0, "Show message");
    // Picking the kind the cue already has leaves its action alone, so the text survives.
    EXPECT_EQ(std::get<actions::Message>(p.event().cues[0].action).text, "Kept");
    p.pick(kind, 6, "Set flag");
    EXPECT_EQ(p.event().cues[0].action, project::Action(actions::Flag{"gate_open", true}));
    p.pick(kind, 0, "Show message");
    // Going back to messages gives the default text. What was written before the change of kind is
    // not remembered.
    EXPECT_EQ(p.event().cues[0].action, project::Action(actions::Message{"Message", 120}));
    p.pick(kind, 4, "Change weather");
    EXPECT_EQ(p.event().cues[0].action, project::Action(actions::Weather{settings::weather::WeatherMode::Rain}));
    // The delay survives a change of kind.
    EXPECT_EQ(p.event().cues[0].delay, 0u);
}

TEST(EventsPage, ActionDefaultsInMenuOrder) {
    custom::Assets none;
    // The place in this list is the place in the menu, and the loop checks the mapping in both
    // directions. Without assets the two custom audio kinds start with an empty asset ID.
    const std::vector<project::Action> expected = {
        actions::Message{"Message", 120},
        actions::Sound{project::Game::Morvek, 0, 11, 100, 64},
        actions::Music{project::Game::Morvek, 0},
        actions::StopMusic{},
        actions::Weather{settings::weather::WeatherMode::Rain},
        actions::TimeOfDay{720},
        actions::Flag{"gate_open", true},
        actions::Complete{},
        actions::Fail{},
        actions::CustomSound{"", 100, 64},
        actions::CustomMusic{""},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ui::events::action_default(i, none), expected[i]) << ui::events::kMenuLabels[i];
        EXPECT_EQ(ui::events::menu_position(expected[i]), i) << ui::events::kMenuLabels[i];
    }
    // The first audio asset in key order, whatever comes before it.
    project::Project project = project::Project::create({});
    // The picture is there to be passed over, so that taking simply any asset could give the wrong
    // ID.
    morvek_test::studio::add_png(project);
    const std::string first = morvek_test::studio::add_wav(project);
    EXPECT_EQ(ui::events::action_default(10, project.assets), project::Action(actions::CustomMusic{first}));
}

TEST(EventsPage, CustomAudioKindsNeedAnAudioAsset) {
    Page p;
    p.e.project.events = {named("talk", {project::Cue{0, actions::Message{"Hi", 60}}})};
    const ImGuiID kind = p.in_cue(0, "##cue-kind");
    p.click(kind);
    ASSERT_FALSE(p.gui.popups().empty());
    ImGuiWindow* popup = p.gui.popups().back();
    const auto entries = p.gui.sweep(popup->Name, p.body);
    // The position must be an int, as its bytes are part of the entry's hash.
    const auto entry = [&](int i) {
        return entries.at(ImHashStr(ui::events::kMenuLabels[i], 0, ImHashData(&i, sizeof(i), popup->ID)));
    };
    // Entry 8 is the last kind that needs no asset. The two after it play audio from the project,
    // which has none yet.
    EXPECT_TRUE(entry(8).enabled);
    EXPECT_FALSE(entry(9).enabled);
    EXPECT_FALSE(entry(10).enabled);
    // Hovering a disabled entry explains it; clicking it changes nothing.
    p.gui.frame(p.body, entry(9).at);
    // This is the name Dear ImGui itself gives its first tooltip window. A window stays known
    // after it was last drawn, so it must also be active in this frame to count as shown.
    const ImGuiWindow* tip = p.gui.window("##Tooltip_00");
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->Active);
    p.gui.click(entry(9).at, p.body);
    EXPECT_TRUE(std::holds_alternative<actions::Message>(p.event().cues[0].action));
    // The click on the disabled entry left the list open. It must be closed before pick, whose
    // first click is meant to open it.
    p.gui.click(ImVec2(kWidth - 4, kHeight - 4), p.body);  // closes the list

    const std::string sound = morvek_test::studio::add_wav(p.e.project);
    p.pick(kind, 9, "Custom sound effect");
    // With a sound in the project the entry can be chosen, and the new action refers to that sound
    // at once.
    EXPECT_EQ(p.event().cues[0].action, project::Action(actions::CustomSound{sound, 100, 64}));
}

TEST(EventsPage, StoredValuesArePulledIntoRangeAndCommitted) {
    Page p;
    // The number of labels sets the highest track for the first game: 19 labels allow 0 to 18.
    p.e.track_labels.assign(19, "track");
    // Values beyond the widgets' limits, mixed with some inside them to show that those are kept.
    // The asset ID in the last cue belongs to no asset.
    const std::vector<project::Cue> stored = {
        {200000, actions::Message{"Hi", 0}},
        {0, actions::Sound{project::Game::Morvek, 20, 3000, 200, 255}},
        {0, actions::Sound{project::Game::Morvek2, 30, 5, 1, 2}},
        {0, actions::Music{project::Game::Morvek, 50}},
        {0, actions::Music{project::Game::Morvek2, 50}},
        {0, actions::TimeOfDay{2000}},
        {0, actions::CustomSound{"gone", 140, 130}},
    };
    project::Event after = named("pull", stored);
    after.trigger = triggers::AfterTicks{200000};
    project::Event region = named("region");
    region.trigger = triggers::Enter{{-400000, 0, 7}, {400000, 1, 8}};
    project::Event defeated = named("defeated");
    defeated.trigger = triggers::Defeated{9};
    p.e.project.events = {after, region, defeated};
    p.e.project.mission.placements.resize(3);

    // The frame changes the stored values, so the state to compare with is taken first. Otherwise
    // the commit would find no edit.
    p.e.snapshot();
    p.gui.frame(p.body);
    EXPECT_TRUE(p.e.commit());
    const project::Event& pulled = p.e.project.events[0];
    // At 30 ticks a second the upper limit of 108000 is one hour. It applies to the trigger and to
    // the delay of a cue alike.
    EXPECT_EQ(pulled.trigger, project::Trigger(triggers::AfterTicks{108000}));
    // The limits depend on the game: bank 20 becomes 18 in one and bank 30 becomes 23 in the
    // other, and track 50 becomes 18 or 7. A message lasts at least 1 tick and the time of day
    // ends at minute 1439. The unknown asset ID is left as it is, and only the numbers beside it
    // are pulled.
    const std::vector<project::Cue> expected = {
        {108000, actions::Message{"Hi", 1}},
        {0, actions::Sound{project::Game::Morvek, 18, 2047, 127, 127}},
        {0, actions::Sound{project::Game::Morvek2, 23, 5, 1, 2}},
        {0, actions::Music{project::Game::Morvek, 18}},
        {0, actions::Music{project::Game::Morvek2, 7}},
        {0, actions::TimeOfDay{1439}},
        {0, actions::CustomSound{"gone", 127, 127}},
    };
    EXPECT_EQ(pulled.cues, expected);

    // Only the selected event is drawn, and so pulled.
    EXPECT_EQ(p.e.project.events[1], region);
    p.e.selected_event = 1;
    p.gui.frame(p.body);
    // Only the first axis was out of range, at 400000 either way, and stops at 320000. The other
    // bounds stay as stored.
    EXPECT_EQ(p.e.project.events[1].trigger, project::Trigger(triggers::Enter{{-320000, 0, 7}, {320000, 1, 8}}));
    p.e.selected_event = 2;
    p.gui.frame(p.body);
    // Three placements make 2 the highest index, so 9 is pulled down to it.
    EXPECT_EQ(p.e.project.events[2].trigger, project::Trigger(triggers::Defeated{2}));

    // Nothing without a music track list: track 0, "Choose music…".
    p.e.track_labels.clear();
    p.e.project.events = {named("quiet", {{0, actions::Music{project::Game::Morvek, 4}}})};
    p.e.selected_event = 0;
    // Asking for the text draws the frame that also pulls the track, so this has to come before
    // the check of the stored value.
    EXPECT_NE(p.text().find("Choose music\xE2\x80\xA6"), std::string::npos);
    EXPECT_EQ(std::get<actions::Music>(p.event().cues[0].action).track, 0u);
}

TEST(EventsPage, AuditionOnlyForAudioKinds) {
    custom::Assets none;
    for (size_t i = 0; i < std::size(ui::events::kMenuLabels); ++i) {
        // A new page for each kind, so that no popup, command or selection carries over from the
        // one before.
        Page p;
        p.e.project.events = {named("one", {{0, ui::events::action_default(i, none)}})};
        // In the order of the menu these are sound, music, stopping the music, custom sound and
        // custom music.
        const bool audio = i == 1 || i == 2 || i == 3 || i == 9 || i == 10;
        EXPECT_EQ(p.text().find("Audition cue") != std::string::npos, audio) << ui::events::kMenuLabels[i];
    }
    Page p;
    const project::Action music = actions::Music{project::Game::Morvek2, 3};
    p.e.project.events = {named("one", {{0, music}})};
    p.click(p.in_cue(0, "Audition cue"));
    // The page only leaves the cue's action as a command. The application is expected to take it
    // from there.
    EXPECT_EQ(p.e.command, std::optional<Command>(Command{Command::Cue{music}}));
}

TEST(EventsPage, BankBrowsingAsksForTheBankAndListsItsSounds) {
    Page p;
    p.e.project.events = {named("bang", {{0, actions::Sound{project::Game::Morvek2, 4, 9, 100, 64}}})};
    // Nothing is known about the bank's sounds yet, so no list of them is drawn.
    EXPECT_EQ(p.text().find("Choose a sound"), std::string::npos);
    p.click(p.in_cue(0, "Browse sounds in this bank"));
    // The request names the game and the bank: 1 stands for Morvek2 and 4 is the bank in the cue.
    EXPECT_EQ(p.e.command, std::optional<Command>(Command{Command::LoadBank{1, 4}}));

    // Puts the sounds in place by hand, under the same pair of game and bank as in the request.
    // The page then finds them by that key.
    p.e.bank_sounds[{1, 4}] = {{2, "Door"}, {9, "Bell"}};
    EXPECT_NE(p.text().find("Bell"), std::string::npos);
    // No sound in the bank has the number 7. The preview falls back to its hint, but drawing must
    // not replace the stored number.
    std::get<actions::Sound>(p.event().cues[0].action).id = 7;
    EXPECT_NE(p.text().find("Choose a sound\xE2\x80\xA6"), std::string::npos);
    EXPECT_EQ(std::get<actions::Sound>(p.event().cues[0].action).id, 7u);  // kept
    p.pick(p.in_cue(0, "##bank-sound"), 0, "Door");
    // The entry is picked by its position, 0, but what is stored is the sound's own number, 2.
    EXPECT_EQ(std::get<actions::Sound>(p.event().cues[0].action).id, 2u);
}

}  // namespace
}  // namespace morvek_pc::level_editor::events_page_checks
