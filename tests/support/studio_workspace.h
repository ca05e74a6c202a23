// A Level Studio workspace over a synthetic main-game disc carrying the
// mission editor's files (every theme a copy of theme 0) and the music
// catalog, its library file in a temporary folder. Shared by the studio's
// workspace, window and benchmark code.
//
//     morvek_test::StudioWorkspace w;          // entered: "New mission", no file yet
//     w.editor.project.mission.title = "Keep";
//     ASSERT_TRUE(w.editor.persist().ok());    // writes w.library()
//     morvek_test::StudioWorkspace fresh(false);  // created, not entered
#pragma once

#include <imgui.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/game/game_assets.h"
#include "pc/debug/terrain.h"
#include "pc/level_editor/campaign/cache.h"
#include "pc/level_editor/editor.h"
#include "tests/support/gui_harness.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

// The disc, opened once.
const morvek_assets::game::GameAssets& studio_disc();

// The three models the example names, in their order.
std::vector<std::string> example_models();

// What the mixed-game example reads besides the studio disc, made in code
// and put into the editor: the main game's area-0 scenery library (the three
// models the example names among others), the second game's area-2 library
// of nine props, and the appearance "morvek2-jp:vendaryo". `main_names`
// are the extra area-0 models; `second` false leaves out the second game.
void add_example_sources(morvek_pc::level_editor::Editor& editor,
                         const std::vector<std::string>& main_names = example_models(), bool second = true);
// A flat solid floor 0.25 m up (y -250) under the whole 64 m garden of the
// example, as a preview build leaves it in `terrain_surfaces`.
std::vector<morvek_pc::debug::terrain::Surface> garden_floor();
// A campaign map built in code, first-game stage 3 layout 1 or the second
// game's map 4 sequence 12 (Europe), each with its game's slope codes:
// surfaces (0, 0) flat and solid with collision word 1, (0, 1) flat with
// collision word 0 and its first row of quarters holes, (1, 0) a ramp along
// X raised 1 m; model kinds 3, 9, 12, 169 and 200; the start at (500, 0,
// 500), "Guard A" standing guard at (1500, 0, 500), "Guard B" disabled at
// (500, 0, 1500), "Guard C" at (1500, 0, 1500) with program 0x1234; two
// props and one pickup.
std::shared_ptr<const morvek_pc::level_editor::campaign::Cache> studio_campaign(bool second_game = false);
inline constexpr std::string_view kStudioCampaignName = "M1 \xC2\xB7 Test area \xC2\xB7 layout 1";

struct StudioWorkspace {
    explicit StudioWorkspace(bool entered = true);

    // Opens `studio_campaign` through the Projects tab's open (the cache set
    // first, so nothing is read from the disc).
    morvek_assets::Status open_campaign(bool second_game = false);

    std::filesystem::path library() const { return dir / "level-studio.json"; }

    TempDir dir;
    morvek_pc::level_editor::Editor editor;
};

// One part of an entered workspace drawn alone in the harness's window
// "Page" (a page, or the limits window's contents):
//
//     StudioPage p([](Editor& e, ImGuiContext& c) { e.mission(c); });
//     p.click(p.id({"Change objective and reset characters"}));
struct StudioPage {
    using Draw = std::function<void(morvek_pc::level_editor::Editor&, ImGuiContext&)>;
    explicit StudioPage(Draw draw, float width = 420, float height = 1000);

    // A widget's id: its label under the ids pushed on the way (a table's
    // name, a pushed label), from the window down.
    ImGuiID id(std::initializer_list<const char*> path);
    std::string text() { return gui.text(body); }
    GuiHarness::Sweep sweep() { return gui.sweep("Page", body); }
    // Whether the widget is there, and enabled.
    bool shown(ImGuiID widget);
    bool enabled(ImGuiID widget);
    void frame() { gui.frame(body); }
    void click(ImGuiID widget);
    // Opens a combo and picks its entry at `position` (entries carry their
    // position as id); the combo is looked for once.
    void pick(ImGuiID combo, int position, const char* label);
    // Drags from the widget's spot by `dx` points.
    void drag(ImGuiID widget, float dx);

    StudioWorkspace w;
    morvek_pc::level_editor::Editor& e = w.editor;
    GuiHarness gui;
    Draw draw;
    float width, height;
    const GuiHarness::Body body;
    std::map<ImGuiID, ImVec2> combos;
};

}  // namespace morvek_test
