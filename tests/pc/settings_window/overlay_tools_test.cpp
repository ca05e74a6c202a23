// The actor tools and the weather preview of the settings pages, drawn
// headless (tests/support/gui_harness).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pc/settings_window/overlay/actors.h"
#include "pc/settings_window/overlay/weather.h"
#include "pc/visuals/appearance/library.h"
#include "tests/support/gui_harness.h"

namespace morvek_pc::settings::overlay {
namespace tools_test {

using menu::Item;
using morvek_test::GuiHarness;
using runtime::Runtime;
using Kind = Item::Kind;

// The index that Preview maps to ImGuiKey_Enter; the tests press the same index through the
// harness.
constexpr int kEnter = 13;

// Bodies keep the order of the list and may repeat a key, which the duplicate key test relies on.
visuals::appearance::library::Library bodies(std::initializer_list<std::pair<const char*, const char*>> list) {
    visuals::appearance::library::Library library;
    for (const auto& [key, label] : list) {
        visuals::appearance::library::Body body;
        body.key = key;
        body.label = label;
        library.bodies.push_back(body);
    }
    return library;
}

// Draws the actor section with state the tests may change between frames: body() reads the members
// when it draws, not when it is made.
struct Tools {
    GuiHarness gui{900, 700};
    menu::Menu menu;
    std::vector<Edit> edits;
    visuals::appearance::library::Library library;
    // While false, the section gets a null library, the state of one that has not loaded yet.
    bool with_library = false;
    Runtime runtime = Runtime::Main;

    GuiHarness::Body body() {
        return [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(800, 600));
            ImGui::Begin("Page");
            actors::show(*gui.context(), menu, with_library ? &library : nullptr, runtime, edits);
            ImGui::End();
        };
    }
    // Opens the header (collapsed at first).
    void open() {
        const GuiHarness::Sweep sweep = gui.sweep("Page", body());
        const auto header = sweep.find(GuiHarness::id(gui.window("Page"), "Place / edit mission actors"));
        // A fatal assertion leaves only open(); the calling test goes on with the header closed.
        ASSERT_NE(header, sweep.end());
        // The open state lives in the harness's ImGui context, so one click lasts for the later
        // frames of the same Tools.
        gui.click(header->second.at, body());
    }
    std::map<std::string, GuiHarness::Item> controls() {
        const GuiHarness::Sweep sweep = gui.sweep("Page", body());
        std::map<std::string, GuiHarness::Item> out;
        for (const char* label : {"Place new actor", "##spawn-actor-model", "##actor-search", "##spawn-facing",
                                  "Pick point on floor\u2026", "Copy selected position", "Move selected here",
                                  "Remove selected"}) {
            const auto found = sweep.find(GuiHarness::id(gui.window("Page"), label));
            if (found != sweep.end()) out[label] = found->second;
        }
        return out;
    }
};

TEST(ActorTools, TheChoiceListByGame) {
    menu::Menu menu;
    menu.actor_catalog = {{"native:guard", "Temple guard"}, {"native:monk", "Monk"}};
    const auto library = bodies({{"disc:hero", "Murreth"}});
    using Choices = std::vector<actors::Choice>;
    EXPECT_EQ(actors::choices(menu, nullptr, Runtime::Main), Choices{}) << "a library that still loads";
    EXPECT_EQ(actors::choices(menu, &library, Runtime::Main), (Choices{{"disc:hero", "Murreth"}}))
        << "the native catalog is for native play only";
    // Native play puts the mission's catalog first and the library's bodies after it, each in its
    // own order.
    EXPECT_EQ(actors::choices(menu, &library, Runtime::Native),
              (Choices{{"native:guard", "Temple guard"}, {"native:monk", "Monk"}, {"disc:hero", "Murreth"}}));
    menu.actor_catalog.clear();
    EXPECT_EQ(actors::choices(menu, &library, Runtime::Native), (Choices{{"disc:hero", "Murreth"}}));

    // A search matches a part of the key or of the label, without regard to case: "TEMPLE" is
    // found only in the label and "native:g" only in the key. An empty search lists everything.
    const actors::Choice guard{"native:Guard", "Temple guard"};
    const std::pair<const char*, bool> searches[] = {{"", true},      {"TEMPLE", true}, {"guard", true},
                                                     {"native:g", true}, {"NATIVE:GUARD", true}, {"monk", false}};
    for (const auto& [search, listed] : searches) EXPECT_EQ(actors::listed(guard, search), listed) << search;
}

TEST(ActorTools, WithoutAListOnlyTheLoadingLineReplacesThePlacement) {
    Tools t;
    t.open();
    const std::string main = t.gui.text(t.body());
    EXPECT_NE(main.find("Loading the disc's model library\u2026\n"), std::string::npos) << main;
    for (const char* line : {"Facing (degrees)", "Pick point on floor\u2026", "Remove selected",
                             "Uses the X/Y/Z and floor-snap controls below."})
        EXPECT_NE(main.find(line), std::string::npos) << line;
    EXPECT_EQ(main.find("Search actors"), std::string::npos);
    // The same Tools is reused, so the header is still open. The catalog is empty and there is no
    // library, and just the runtime decides which line explains the missing list.
    t.runtime = Runtime::Native;
    const std::string native = t.gui.text(t.body());
    EXPECT_NE(native.find("Start a mission to load its native actor catalog.\n"), std::string::npos) << native;
    EXPECT_NE(native.find("Story actors and mission targets are protected."), std::string::npos);
}

TEST(ActorTools, PlacingNeedsAnExactKey) {
    Tools t;
    t.with_library = true;
    t.library = bodies({{"disc:hero", "Murreth"}, {"disc:hero", "Murreth again"}, {"disc:monk", "Monk"}});
    t.open();
    // No body chosen, a key in another letter case: "Choose an actor" and no
    // placing.
    for (const char* key : {"", "DISC:HERO"}) {
        // The key is compared exactly, unlike the search: "DISC:HERO" differs from "disc:hero"
        // only in case and still chooses nobody.
        t.menu.spawn_key = key;
        EXPECT_NE(t.gui.text(t.body()).find("Choose an actor"), std::string::npos) << key;
        const auto found = t.controls();
        ASSERT_EQ(found.count("Place new actor"), 1u);
        EXPECT_FALSE(found.at("Place new actor").enabled) << key;
        // A click on the disabled button must append nothing; the look of the button alone would
        // not prove that.
        t.gui.click(found.at("Place new actor").at, t.body());
        EXPECT_TRUE(t.edits.empty());
    }
    // Duplicate keys: the first one's label.
    t.menu.spawn_key = "disc:hero";
    const std::string shown = t.gui.text(t.body());
    // The braces are how the harness writes the value shown in a field, so this reads the closed
    // list's own text and not an entry.
    EXPECT_NE(shown.find("{ Murreth }\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Murreth again"), std::string::npos) << "the list is closed";
    // A search matching nothing changes neither the closed text nor placing.
    t.menu.actor_search = "zzz";
    const auto found = t.controls();
    EXPECT_TRUE(found.at("Place new actor").enabled);
    t.gui.click(found.at("Place new actor").at, t.body());
    EXPECT_EQ(t.edits, (std::vector<Edit>{Edit{Edit::Apply{Kind::PlaceNewActor, 1}}}));

    // The list: the search in capitals finds lower-case labels; a click
    // chooses the key.
    t.edits.clear();
    t.menu.actor_search = "MONK";
    t.gui.click(t.controls().at("##spawn-actor-model").at, t.body());
    ASSERT_EQ(t.gui.popups().size(), 1u);
    // The open list is a window of its own, so its entries are swept under the popup's name rather
    // than under "Page".
    const GuiHarness::Sweep entries = t.gui.sweep(t.gui.popups()[0]->Name, t.body());
    // "MONK" leaves one of the three bodies, so the first entry is the one wanted.
    ASSERT_EQ(entries.size(), 1u);
    t.gui.click(entries.begin()->second.at, t.body());
    EXPECT_EQ(t.menu.spawn_key, "disc:monk");
    // Choosing a body writes the key straight into the menu; only placing goes through an edit.
    EXPECT_TRUE(t.edits.empty());
}

TEST(ActorTools, TheFourButtonsAndTheFacing) {
    Tools t;
    t.open();
    // Swept once for the whole test: the clicks below leave the layout alone, so the positions
    // stay good.
    const auto found = t.controls();
    for (const auto& [label, kind] : {std::pair{"Pick point on floor\u2026", Kind::PickPointOnFloor},
                                      std::pair{"Copy selected position", Kind::CopySelectedPosition},
                                      std::pair{"Move selected here", Kind::MoveSelectedHere},
                                      std::pair{"Remove selected", Kind::RemoveSelected}}) {
        t.edits.clear();
        ASSERT_EQ(found.count(label), 1u) << label;
        t.gui.click(found.at(label).at, t.body());
        EXPECT_EQ(t.edits, (std::vector<Edit>{Edit{Edit::Apply{kind, 1}}})) << label;
    }
    // Dragging far either way stops at the bounds; 0.25 degrees a point.
    const ImVec2 at = found.at("##spawn-facing").at;
    t.menu.spawn_facing = 100;
    // A frame with the button up comes first, so the field is hovered before it is pressed.
    t.gui.frame(t.body(), at);
    t.gui.frame(t.body(), at, true);
    t.gui.frame(t.body(), ImVec2(at.x + 40, at.y), true);
    t.gui.frame(t.body(), ImVec2(at.x + 40, at.y), false);
    // 40 points at 0.25 degrees each add 10 to the 100 set above; the tolerance allows for
    // rounding.
    EXPECT_NEAR(t.menu.spawn_facing, 110, 1);
    for (const auto& [dx, bound] : {std::pair{4000.0f, 359}, std::pair{-4000.0f, 0}}) {
        // ImGui turns a drag field into a text input on a double click, so idle frames let time
        // pass between two presses on the same spot.
        for (int i = 0; i < 25; ++i) t.gui.frame(t.body());  // no double click
        t.gui.frame(t.body(), at);
        t.gui.frame(t.body(), at, true);
        // 4000 points would be 1000 degrees, far past either bound, so the value has to stop at
        // 359 or at 0 on the way.
        for (int i = 1; i <= 10; ++i) t.gui.frame(t.body(), ImVec2(at.x + dx * float(i) / 10, at.y), true);
        // The pointer returns with the button already up, so the way back is no drag and the value
        // stays at the bound.
        t.gui.frame(t.body(), at, false);
        EXPECT_EQ(t.menu.spawn_facing, bound);
    }
}

// ---------------------------------------------------------------------------
// Weather preview

struct Preview {
    GuiHarness gui{700, 400};
    uint16_t elapsed = 0;
    bool enabled = true;
    std::vector<std::optional<uint16_t>> asked;  // by frame

    Preview() { gui.io().KeyMap[ImGuiKey_Enter] = kEnter; }
    GuiHarness::Body body() {
        return [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            // A slider of 374 points: 360 points of travel, 10 seconds each
            // (the toolkit rounds the pointer to whole points).
            ImGui::SetNextWindowSize(ImVec2(576, 300));
            ImGui::Begin("Weather");
            ImGui::BeginDisabled(!enabled);
            // The call changes elapsed in place and returns a value only in a frame that asks for
            // a preview. Storing the empty results too shows in which frame that happened.
            asked.push_back(weather::preview(*gui.context(), elapsed));
            ImGui::EndDisabled();
            ImGui::End();
        };
    }
    std::vector<uint16_t> previews() const {
        std::vector<uint16_t> out;
        for (const auto& a : asked)
            if (a) out.push_back(*a);
        return out;
    }
    std::map<std::string, GuiHarness::Item> controls() {
        const GuiHarness::Sweep sweep = gui.sweep("Weather", body());
        std::map<std::string, GuiHarness::Item> out;
        for (const char* label : {"##weather-elapsed", "Dry", "30 s", "1 min", "5 min", "Apply"}) {
            const auto found = sweep.find(GuiHarness::id(gui.window("Weather"), label));
            if (found != sweep.end()) out[label] = found->second;
        }
        // The sweep drew frames of its own; dropping their results lets a test count from its
        // first own frame.
        asked.clear();
        return out;
    }
};

TEST(WeatherPreview, Clock) {
    // Seconds are cut, not rounded, so 59.9 reads 0:59, and negative times read 0:00. Huge ones
    // stop at 4294967295 seconds, the largest 32-bit value: 71582788 minutes and 15 seconds.
    const std::pair<double, const char*> cases[] = {{0, "0:00"},    {75, "1:15"},  {3600, "60:00"}, {59.9, "0:59"},
                                                    {-5, "0:00"},   {1e12, "71582788:15"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(weather::clock(seconds), text) << seconds;
}

TEST(WeatherPreview, ADragPreviewsOnceOnRelease) {
    Preview p;
    const auto found = p.controls();
    ASSERT_EQ(found.size(), 6u);
    EXPECT_NE(p.gui.text(p.body()).find("{ 0:00 }\n"), std::string::npos);
    // The slider: the line's first item, of the window's default item width.
    const ImGuiWindow* w = p.gui.window("Weather");
    const float y = found.at("##weather-elapsed").at.y;
    const float grab = ImGui::GetStyle().GrabMinSize;
    // The pointer positions below are computed from these sizes, so a change in style stops the
    // test here instead of missing the slider.
    ASSERT_EQ(grab, 10);
    ASSERT_EQ(w->ItemWidthDefault, 374);
    const float left = w->Pos.x + w->WindowPadding.x;
    const auto x_of = [&](double seconds) {
        // The slider keeps 2 points free on each side, and the grab's centre stays half a grab
        // from the ends: 374 - 4 - 10 = 360 points for 3600 seconds. 150 seconds thus lie 15
        // points to the right of 0.
        const float usable = w->ItemWidthDefault - 4 - grab;
        return left + 2 + grab / 2 + float(seconds / 3600) * usable;
    };
    p.asked.clear();
    const ImVec2 start(x_of(0), y), end(x_of(150), y);
    p.gui.frame(p.body(), start);
    p.gui.frame(p.body(), start, true);
    for (int i = 1; i <= 5; ++i)
        p.gui.frame(p.body(), ImVec2(start.x + (end.x - start.x) * float(i) / 5, y), true);
    EXPECT_TRUE(p.previews().empty()) << "never mid-drag";
    p.gui.frame(p.body(), end, false);
    // The drag passes several values in steps of 3 points, yet one preview comes out, with the
    // last value.
    EXPECT_EQ(p.previews(), std::vector<uint16_t>{150});
    EXPECT_EQ(p.elapsed, 150);
    EXPECT_TRUE(p.asked.back().has_value()) << "in the release frame";
}

TEST(WeatherPreview, TypedValuesAndButtons) {
    Preview p;
    const auto found = p.controls();
    // A typed value previews at once (no button held); m:ss or seconds.
    for (const auto& [typed, want] : {std::pair{"2:30", 150}, std::pair{"90", 90}}) {
        p.asked.clear();
        // A click with Ctrl held turns an ImGui slider into a text input.
        p.gui.io().KeyCtrl = true;
        p.gui.click(found.at("##weather-elapsed").at, p.body());
        // Ctrl must be up before the text arrives, as ImGui's text input ignores characters while
        // it is held.
        p.gui.io().KeyCtrl = false;
        p.gui.frame(p.body());
        p.gui.io().AddInputCharactersUTF8(typed);
        p.gui.frame(p.body());
        p.gui.key(kEnter, true);
        p.gui.frame(p.body());
        // Enter is let go in a frame of its own, so the next round begins with a new press and not
        // a held key.
        p.gui.key(kEnter, false);
        p.gui.frame(p.body());
        EXPECT_EQ(p.previews(), std::vector<uint16_t>{uint16_t(want)}) << typed;
        EXPECT_EQ(p.elapsed, want);
    }
    // Each row gives the value before the click and the one wanted after it. "Dry" starts at 900
    // so that 0 is a change, while "Apply" previews the 3600 already set and leaves it as it is.
    const std::tuple<const char*, uint16_t, uint16_t> buttons[] = {
        {"Dry", 900, 0}, {"30 s", 0, 30}, {"1 min", 0, 60}, {"5 min", 0, 300}, {"Apply", 3600, 3600}};
    for (const auto& [label, before, want] : buttons) {
        p.elapsed = before;
        p.asked.clear();
        p.gui.click(found.at(label).at, p.body());
        EXPECT_EQ(p.previews(), std::vector<uint16_t>{want}) << label;
        EXPECT_EQ(p.elapsed, want);
    }
    // Disabled by its caller: nothing, and the value stays.
    p.enabled = false;
    // A value other than 0, so that a "Dry" that still worked would show.
    p.elapsed = 75;
    p.asked.clear();
    p.gui.click(found.at("Dry").at, p.body());
    p.gui.click(found.at("##weather-elapsed").at, p.body());
    EXPECT_TRUE(p.previews().empty());
    EXPECT_EQ(p.elapsed, 75);
}

}  // namespace tools_test
}  // namespace morvek_pc::settings::overlay
