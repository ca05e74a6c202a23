// Campaign maps in the studio: listed and opened from the Projects tab, drawn
// and picked in the map view, their surfaces edited on the Terrain tab and
// their characters on the Characters tab.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "pc/level_editor/editor.h"
#include "pc/level_editor/ui/campaign_view.h"
#include "pc/renderer/overlay.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor {
namespace {

using morvek_assets::terrain::Node;
using morvek_test::GuiHarness;
using morvek_test::studio_disc;
using project::Project;
namespace view = campaign_view;

// Window name used both to draw the page and to look it up again; the two must match.
constexpr const char* kPage = "page";
// Program words of the characters, held as signed 16-bit values like `spawn.think`.
constexpr int16_t kPatrol = 0x3453, kStandGuard = 0x3454;

// One side-panel page (or the view) drawn in a window of its own at the
// top left, without padding, taking the side panel's pending snapshot.
struct Page {
    morvek_test::StudioWorkspace w;
    // Refers into `w`, so `w` has to be declared first.
    Editor& e = w.editor;
    GuiHarness gui;
    std::function<void(ImGuiContext&)> draw;

    // Opens the studio campaign before any drawing, so each test starts with a loaded map. A
    // failed open is recorded with its error, but construction goes on.
    Page(std::function<void(Editor&, ImGuiContext&)> page, bool second_game = false, float width = 420,
         float height = 1000)
        : gui(width, height) {
        const auto opened = w.open_campaign(second_game);
        EXPECT_TRUE(opened.ok()) << opened.error();
        draw = [this, page](ImGuiContext& context) { page(e, context); };
    }
    GuiHarness::Body body() {
        return [this] {
            const ImVec2 size = gui.io().DisplaySize;
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(size);
            // Pushed for Begin alone and popped straight after, so child windows and popups keep
            // their normal padding while page content starts at the window's corner.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::Begin(kPage, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ImGui::PopStyleVar();
            // Runs before the page draws, so it sees the project as it stood before this frame's
            // edits.
            e.snapshot();
            draw(*gui.context());
            ImGui::End();
        };
    }
    void frame(ImVec2 mouse = GuiHarness::kNoMouse, bool down = false) { gui.frame(body(), mouse, down); }
    void click_at(ImVec2 at) { gui.click(at, body()); }
    // ImGui creates a window at its first Begin, so a frame is drawn if none has been yet. This
    // lets `id` be used on a fresh page.
    ImGuiWindow* window() {
        if (!gui.window(kPage)) frame();
        return gui.window(kPage);
    }
    // The id of a widget under nested id scopes of the page window.
    ImGuiID id(std::initializer_list<const char*> path) {
        ImGuiID seed = window()->ID;
        // Each part is hashed with the previous id as its seed, as nested PushID calls do, so
        // {"a", "b"} names item b inside scope a.
        for (const char* part : path) seed = ImHashStr(part, 0, seed);
        return seed;
    }
    // Sweeps the page anew on each call, so the position fits the current layout. An unknown id is
    // recorded as a failure and gives an empty item.
    GuiHarness::Item item(ImGuiID wanted) {
        const GuiHarness::Sweep sweep = gui.sweep(kPage, body());
        const auto found = sweep.find(wanted);
        EXPECT_NE(found, sweep.end());
        return found == sweep.end() ? GuiHarness::Item{} : found->second;
    }
    void click(const char* label) { click_at(item(id({label})).at); }
    // Opens a popup by its box, then clicks an entry of the popup window.
    void choose(ImGuiID combo, const char* entry) {
        click_at(item(combo).at);
        // A popup is a window of its own, so an entry's id is seeded with the popup's id and not
        // the page's. The open popups are tried in turn until one holds the entry.
        for (ImGuiWindow* popup : gui.popups()) {
            const GuiHarness::Sweep sweep = gui.sweep(popup->Name, body());
            const auto found = sweep.find(ImHashStr(entry, 0, popup->ID));
            if (found != sweep.end()) return click_at(found->second.at);
        }
        ADD_FAILURE() << "no entry " << entry;
    }
    std::string text() { return gui.text(body()); }
    // A child window of the page whose name holds `name`.
    ImGuiWindow* child(const char* name) {
        // ImGui builds a child's full name from its parent's name, the label and an id, so the
        // label is matched as a part of the name.
        for (ImGuiWindow* c : gui.children(window()))
            if (std::string(c->Name).find(name) != std::string::npos) return c;
        ADD_FAILURE() << "no child " << name;
        // Falls back to the page itself, so the caller can go on after the recorded failure.
        return window();
    }
};

// Gives the id that PushID(int) produces under `seed`; rows that repeat a label are told apart
// this way.
ImGuiID pushed(ImGuiID seed, int n) { return ImHashData(&n, sizeof(n), seed); }

// --- Projects ---

TEST(StudioCampaignProjects, TheSearchIgnoresCase) {
    const std::vector<std::pair<campaign::Source, std::string>> sources = {
        {campaign::sources::Morvek{0, 1}, "M1 · Stage gate · layout 1"},
        {campaign::sources::Morvek{1, 2}, "M1 · Mountain STAGE · layout 2"},
        {campaign::sources::Morvek2{4, 12, campaign::Edition::Japan}, "M2 Morvek 2 (Japan) · map 4 · sequence 12"},
    };
    // The results are indices into the full source list. An empty search matches everything, and
    // "SEQUENCE 1" finds "sequence 12" because any part of the label may match.
    const struct {
        const char* search;
        std::vector<size_t> expected;
    } cases[] = {{"STAGE", {0, 1}}, {"stage", {0, 1}}, {"", {0, 1, 2}}, {"SEQUENCE 1", {2}}, {"harbour", {}}};
    for (const auto& c : cases) EXPECT_EQ(campaign_matches(sources, c.search), c.expected) << c.search;
}

// Records a failure if the project holds no campaign, then returns the project for the caller's
// further checks.
Project& opened_map(Editor& e) {
    EXPECT_TRUE(e.project.campaign.has_value());
    return e.project;
}

TEST(StudioCampaignProjects, AClickInTheListOpensTheMapAsAStudioProject) {
    Page p([](Editor& e, ImGuiContext& context) { e.campaign_projects(context, studio_disc()); });
    // Listed already: the page does not read the disc again.
    p.e.campaign_sources = {{campaign::sources::Morvek{5, 2}, "M1 · Elsewhere · layout 2"},
                            {p.e.campaign_cache->source, std::string(morvek_test::kStudioCampaignName)}};
    // Puts a tile project in place of the campaign that the page opened, so the click below has a
    // draft to save.
    ASSERT_TRUE(p.e.select(morvek_test::studio::tile_project(), studio_disc()).ok());
    // Tab and tool start away from zero so that their reset by the open can be seen.
    p.e.tab = 6;
    p.e.tool = 3;
    p.e.palette_filter = "TEST AREA";
    const std::string shown = p.text();
    EXPECT_NE(shown.find("Test area"), std::string::npos);
    EXPECT_EQ(shown.find("Elsewhere"), std::string::npos);
    const size_t before = p.e.library.projects.size();
    p.frame();
    ImGuiWindow* list = p.child("campaign-maps");
    const auto sweep = p.gui.sweep(list->Name, p.body());
    // Rows are numbered by their place in the full list, not in the filtered one: the map is the
    // one row shown, yet its scope is 1.
    const auto button = sweep.find(ImHashStr(morvek_test::kStudioCampaignName.data(), 0, pushed(list->ID, 1)));
    ASSERT_NE(button, sweep.end());
    p.click_at(button->second.at);

    const Project& opened = opened_map(p.e);
    EXPECT_EQ(opened.mission.title, std::string(morvek_test::kStudioCampaignName) + " · Studio");
    EXPECT_EQ(opened.mission.theme, 0u);
    EXPECT_EQ(opened.mission.objective, morvek_assets::trial::mission::Objective::EliminateEnemies);
    // The project starts with the campaign exactly as the cache holds it.
    EXPECT_EQ(*opened.campaign, p.e.campaign_cache->campaign);
    EXPECT_EQ(opened.actors, (project::Actors{{3, "library:monk"}}));
    EXPECT_EQ(opened.graphics, p.e.graphics);
    EXPECT_EQ(p.e.tab, 0);
    EXPECT_EQ(p.e.tool, 0);
    EXPECT_EQ(p.e.command, Command{Command::Refresh{}});
    EXPECT_TRUE(p.e.status.starts_with("Campaign map opened. Edit terrain, characters and scenery;")) << p.e.status;
    // The stash equals the freshly opened project, which leaves nothing to save until something is
    // edited.
    ASSERT_TRUE(p.e.stashed_project);
    EXPECT_EQ(*p.e.stashed_project, p.e.project);
    // The tile project was a draft without a slot: saved as a new entry.
    EXPECT_EQ(p.e.library.projects.size(), before + 1);
}

TEST(StudioCampaignProjects, OnlyAChangedCampaignProjectIsSavedBeforeTheNextOpen) {
    morvek_test::StudioWorkspace w;
    ASSERT_TRUE(w.open_campaign().ok());
    const size_t after_first = w.editor.library.projects.size();
    ASSERT_TRUE(w.open_campaign().ok());
    // Opening again with nothing changed adds no copy to the library.
    EXPECT_EQ(w.editor.library.projects.size(), after_first);
    // An edit between the opens.
    w.editor.snapshot();
    w.editor.project.campaign->start[0] += 100;
    ASSERT_TRUE(w.open_campaign().ok());
    ASSERT_EQ(w.editor.library.projects.size(), after_first + 1);
    // The saved copy carries the edited start, 500 + 100, while the reopened map is back at the
    // disc's 500.
    EXPECT_EQ(w.editor.library.projects.back().campaign->start[0], 600);
    EXPECT_EQ(w.editor.project.campaign->start[0], 500);
}

TEST(StudioCampaignProjects, AFullLibraryRefusesToSaveAnOpenDraft) {
    morvek_test::StudioWorkspace w;
    // 128 entries fill the library, so the draft that must be saved before the open has no place
    // to go.
    w.editor.library.projects.assign(128, morvek_test::studio::tile_project());
    w.editor.project.mission.title = "Draft";
    const Project draft = w.editor.project;
    Page p([](Editor& e, ImGuiContext& context) { e.campaign_projects(context, studio_disc()); });
    p.e.library = w.editor.library;
    // The page opened a campaign when it was built; selecting the draft replaces it, so there is
    // unsaved work again.
    ASSERT_TRUE(p.e.select(draft, studio_disc()).ok());
    p.e.campaign_sources = {{p.e.campaign_cache->source, "M1 · Test area · layout 1"}};
    p.frame();
    ImGuiWindow* list = p.child("campaign-maps");
    const auto sweep = p.gui.sweep(list->Name, p.body());
    const auto button = sweep.find(ImHashStr("M1 · Test area · layout 1", 0, pushed(list->ID, 0)));
    ASSERT_NE(button, sweep.end());
    p.click_at(button->second.at);
    EXPECT_EQ(p.e.status,
              "Could not open campaign map: Project library is full; export a project before removing a copy");
    // The refused open must leave the draft as the current project, with no campaign attached.
    EXPECT_EQ(p.e.project.mission.title, "Draft");
    EXPECT_FALSE(p.e.project.campaign);
    // An untouched campaign project is not saved, so the open goes through.
    morvek_test::StudioWorkspace full;
    ASSERT_TRUE(full.open_campaign().ok());
    full.editor.library.projects.assign(128, morvek_test::studio::tile_project());
    EXPECT_TRUE(full.open_campaign(true).ok());
}

// --- The map view's arithmetic ---

TEST(StudioCampaignView, TheScaleFitsTheLargerExtentWithAThousandUnitMinimum) {
    // The expected scale is the smaller of width over x extent and height over z extent, times 0.9
    // and the zoom. In the first case 1000 / 200000 is less than 600 / 50000, so 0.005 × 0.9 =
    // 0.0045. Extents of 400 count as 1000, giving 0.6 × 0.9 = 0.54.
    const struct {
        view::Bounds bounds;
        float width, height, zoom, expected;
    } cases[] = {
        {{{0, 0, 0}, {200000, 0, 50000}}, 1000, 600, 1, 0.0045f},
        {{{0, 0, 0}, {400, 0, 400}}, 1000, 600, 1, 0.54f},
        {{{-5000, -100, -5000}, {5000, 0, 5000}}, 1000, 600, 2, 0.108f},
        {{{0, 0, 0}, {1000, 0, 1000}}, 0, 600, 1, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(view::map_scale(c.bounds, c.width, c.height, c.zoom), c.expected, 1e-6f) << c.width;
}

TEST(StudioCampaignView, TheBoundsCoverTheSourceShapesNotTheEdits) {
    const auto cache = morvek_test::studio_campaign();
    const auto b = view::bounds(*cache);
    ASSERT_TRUE(b);
    // Y grows downward, so the smallest y, -1500, is the highest point of the map.
    EXPECT_EQ(b->min, (view::Vec3{0, -1500, 0}));
    EXPECT_EQ(b->max, (view::Vec3{2000, 0, 2000}));
    // A cache without surfaces has nothing to measure and gives no bounds.
    EXPECT_FALSE(view::bounds(campaign::Cache{}));
}

TEST(StudioCampaignView, AZeroSizedViewHasNoPointerRay) {
    const view::Bounds b{{0, -100, 0}, {2000, 0, 2000}};
    EXPECT_FALSE(view::map_ray(b, 0.0f, {10, 10}, {0, 0}, {0, 0}));
    EXPECT_FALSE(view::map_ray(b, std::numeric_limits<float>::infinity(), {10, 10}, {0, 0}, {0, 0}));
    EXPECT_FALSE(view::map_ray(b, std::nanf(""), {10, 10}, {0, 0}, {0, 0}));
    // Scale and pointer are both finite here, but dividing 1e30 by 1e-30 overflows a float, so the
    // result has to be checked as well as the input.
    EXPECT_FALSE(view::map_ray(b, 1e-30f, {1e30f, 10}, {0, 0}, {0, 0}));
    const auto ray = view::map_ray(b, 0.5f, {110, 60}, {100, 50}, {0, 0});
    ASSERT_TRUE(ray);
    // The pointer is 10 points from (100, 50) on both axes, which at 0.5 points a unit is 20 units
    // from the middle, (1000, 1000). The ray starts 10,000 units above the highest point, -100,
    // and runs down along +y.
    EXPECT_EQ(ray->origin, (view::Vec3{1020, -10100, 1020}));
    EXPECT_EQ(ray->direction, (view::Vec3{0, 1, 0}));
}

TEST(StudioCampaignView, PointsRoundSaturateAndSnapHalvesAwayFromZero) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(view::rounded({2.5f, -2.5f, 1e12f}), (campaign::Point{3, -3, std::numeric_limits<int32_t>::max()}));
    // NaN becomes 0, and infinities end at the limits of the integer range.
    EXPECT_EQ(view::rounded({std::nanf(""), -inf, 7.4f}), (campaign::Point{0, std::numeric_limits<int32_t>::min(), 7}));
    // Snapping moves x and z and leaves y alone: with step 500, 1249 goes to 1000 and -1251 to
    // -1500, while y stays 77. A step of zero or less turns it off. In the last case the nearest
    // multiple, 2147484000, does not fit in 32 bits, so the result is held at the maximum.
    const struct {
        campaign::Point at;
        int32_t step;
        campaign::Point expected;
    } cases[] = {
        {{1249, 77, -1251}, 500, {1000, 77, -1500}}, {{1249, 77, -1251}, 0, {1249, 77, -1251}},
        {{1250, 0, -1250}, 500, {1500, 0, -1500}},  {{1249, 0, -1251}, -5, {1249, 0, -1251}},
        {{2147483600, 0, 0}, 1000, {std::numeric_limits<int32_t>::max(), 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(view::snapped(c.at, c.step), c.expected) << c.at[0] << " " << c.step;
}

TEST(StudioCampaignView, ThePickTakesTheEditedShapeAndTheStrictlyNearestHit) {
    // A copy, because the shared campaign must not gain the extra surface.
    auto cache = std::make_shared<campaign::Cache>(*morvek_test::studio_campaign());
    // A second surface over (0, 0) one metre higher, so the ray from above
    // meets it first.
    cache->nodes[{0, 2}] = Node{-100, 0, {0, 0, 99, 99}, 1, 0xFFFF};
    campaign::Campaign map = cache->campaign;
    // Starts 20 metres above height 0 and falls, since +y points down.
    const view::Ray down{{500, -20000, 500}, {0, 1, 0}};
    auto hit = view::pick(*cache, map, down);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->key, (campaign::Key{0, 2}));
    EXPECT_NEAR(hit->point[1], -1000, 0.01f);
    // Lowered by an edit below the other: the first now wins.
    map.terrain = {campaign::Edit{{0, 2}, cache->nodes[{0, 2}], Node{100, 0, {0, 0, 99, 99}, 1, 0xFFFF}, true}};
    hit = view::pick(*cache, map, down);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->key, (campaign::Key{0, 0}));
    // Edits listed out of key order, one surface edited twice: the first
    // of its edits is its shape.
    map.terrain = {campaign::Edit{{1, 0}, cache->nodes[{1, 0}], cache->nodes[{1, 0}], true},
                   campaign::Edit{{0, 2}, cache->nodes[{0, 2}], Node{-300, 0, {0, 0, 99, 99}, 1, 0xFFFF}, true},
                   campaign::Edit{{0, 0}, cache->nodes[{0, 0}], Node{-200, 0, {0, 0, 99, 99}, 1, 0xFFFF}, true},
                   campaign::Edit{{0, 2}, cache->nodes[{0, 2}], Node{100, 0, {0, 0, 99, 99}, 1, 0xFFFF}, true}};
    hit = view::pick(*cache, map, down);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->key, (campaign::Key{0, 2}));
    // The first edit of (0, 2) puts it at -300, or -3000 in the world, above (0, 0) at -2000. Had
    // its later edit to 100 counted, (0, 0) would have won.
    EXPECT_NEAR(hit->point[1], -3000, 0.01f);
    // A ramp's height under the ray; nothing outside every surface.
    hit = view::pick(*cache, map, view::Ray{{1500 - 1000, -20000, 1500}, {0, 1, 0}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->key, (campaign::Key{1, 0}));
    EXPECT_NEAR(hit->point[1], -1250, 0.5f);
    EXPECT_FALSE(view::pick(*cache, map, view::Ray{{1500, -20000, 1500}, {0, 1, 0}}));
}

TEST(StudioCampaignView, EachTabShowsItsMarkers) {
    const campaign::Campaign map = morvek_test::studio_campaign()->campaign;
    std::vector<project::Scenery> scenery(1);
    scenery[0].position = {7, 8, 9};
    // Reduces the markers to pairs of index and kind, in the order they are returned.
    const auto listed = [&](uint8_t tab, bool patrol) {
        std::vector<std::pair<size_t, uint8_t>> out;
        for (const auto& m : view::markers(map, scenery, tab, patrol)) out.push_back({m.index, m.kind});
        return out;
    };
    using List = std::vector<std::pair<size_t, uint8_t>>;
    // Guard B (2) is disabled: no marker.
    EXPECT_EQ(listed(1, false), (List{{0, 0}, {1, 0}, {3, 0}}));
    // The Patrol tool shows the characters on the Terrain tab too; without it that tab has no
    // markers, as the last checks show.
    EXPECT_EQ(listed(0, true), (List{{0, 0}, {1, 0}, {3, 0}}));
    // Kind 1 is a campaign prop and kind 2 the project's own scenery. Both count from 0, so an
    // index identifies a marker only together with its kind.
    EXPECT_EQ(listed(2, false), (List{{0, 1}, {1, 1}, {0, 2}}));
    EXPECT_EQ(listed(5, false), (List{{0, 3}}));
    EXPECT_EQ(listed(0, false), List{});
    EXPECT_EQ(listed(3, false), List{});
}

// --- The map view in a window ---

// The Map view at 640 × 480: S = min(640, 480) / 2000 × 0.9 = 0.216 around
// the map's middle (1000, 1000).
struct MapView : Page {
    static constexpr float kScale = 0.216f;
    MapView(bool second_game = false)
        : Page([](Editor& e, ImGuiContext& context) { e.campaign_viewport(context); }, second_game, 640, 480) {
        e.map_view = true;
        // The preview's collision: one flat floor at height 0 under the map.
        debug::terrain::Surface floor;
        // Node units are a tenth of world units, so 3000 here matches the 30000 of the corners.
        // The floor reaches far past the map, so that clicks outside it still find a height.
        floor.node = Node{0, 0, {-3000, -3000, 3000, 3000}, 0, 0xFFFF};
        floor.corners = {{{-30000, 0, -30000}, {30000, 0, -30000}, {-30000, 0, 30000}, {30000, 0, 30000}}};
        e.terrain_surfaces = {floor};
    }
    // Turns world x and z into a window position under the current pan. It holds while the map's
    // middle is (1000, 1000): (1500, 500) lands at 320 + 108, 240 - 108.
    ImVec2 at(float x, float z) const {
        return ImVec2(320 + e.map_pan[0] + kScale * (x - 1000), 240 + e.map_pan[1] + kScale * (z - 1000));
    }
    // Hovers, presses, passes the halfway point and reaches the end before releasing, so the view
    // sees real movement with the button held and not a click.
    void drag(ImVec2 from, ImVec2 to) {
        frame(from);
        frame(from, true);
        frame(ImVec2((from.x + to.x) / 2, (from.y + to.y) / 2), true);
        frame(to, true);
        frame(to, false);
    }
};

TEST(StudioCampaignMapView, TerrainClicksChooseTheSurfaceUnderThePointer) {
    MapView v;
    v.e.tab = 0;
    v.click_at(v.at(1500, 500));
    EXPECT_EQ(v.e.selected_surface, (campaign::Key{0, 1}));
    // One point covers about 4.6 units at this scale, hence the tolerance of 5.
    EXPECT_NEAR(v.e.hover_point[0], 1500, 5);
    EXPECT_EQ(v.e.hover_point[1], 0);
    // Over no surface: the selection stays; the hovered point too.
    const campaign::Point before = v.e.hover_point;
    v.click_at(v.at(1500, 1500));
    EXPECT_EQ(v.e.selected_surface, (campaign::Key{0, 1}));
    EXPECT_EQ(v.e.hover_point, before);
    // Locked, a click changes nothing.
    v.e.unlocked = false;
    v.click_at(v.at(500, 500));
    EXPECT_EQ(v.e.selected_surface, (campaign::Key{0, 1}));
}

TEST(StudioCampaignMapView, TheBoundsAreKeptPerCacheAndMeasuredAgainForAnother) {
    MapView v;
    v.e.tab = 0;
    v.click_at(v.at(1500, 500));
    EXPECT_EQ(v.e.selected_surface, (campaign::Key{0, 1}));
    // The same surfaces one metre further east: the middle moves to
    // (2000, 1000), so the plan follows and (2500, 500) is surface (0, 1).
    auto moved = std::make_shared<campaign::Cache>(*v.e.campaign_cache);
    for (auto& [key, node] : moved->nodes) {
        node.bounds[0] = int16_t(node.bounds[0] + 100);
        node.bounds[2] = int16_t(node.bounds[2] + 100);
    }
    v.e.campaign_cache = moved;
    // Cleared so that the next check can pass through the coming click alone.
    v.e.selected_surface.reset();
    // The same window position as the first click. With the earlier middle it would still read as
    // x 1500; measured again, it is 500 units east of 2000.
    v.click_at(ImVec2(320 + MapView::kScale * 500, 240 - MapView::kScale * 500));
    EXPECT_EQ(v.e.selected_surface, (campaign::Key{0, 1}));
    EXPECT_NEAR(v.e.hover_point[0], 2500, 5);
    EXPECT_NEAR(v.e.hover_point[2], 500, 5);
}

TEST(StudioCampaignMapView, CharacterClicksPlaceOnTheGridAndPatrolClicksAddWaypoints) {
    MapView v;
    v.e.tab = 1;
    // The player start, snapped to 500 on X and Z; height from the floor.
    v.e.map_pan = {0, 400};
    v.e.selected_actor = 0;
    // At z -1251 the pointer would be at 240 - 486 = -246, above the window; the pan of 400 brings
    // it to 154.
    v.click_at(v.at(1249, -1251));
    EXPECT_EQ(v.e.project.campaign->start, (campaign::Point{1000, 0, -1500}));
    v.e.grid_step = 0;
    v.click_at(v.at(1249, -1251));
    // With the grid off the point stays where the pointer is, to within about two points of the
    // plan.
    EXPECT_NEAR(v.e.project.campaign->start[0], 1249, 10);
    EXPECT_NEAR(v.e.project.campaign->start[2], -1251, 10);
    // Puts the start back at (500, 500), where a later click expects its marker.
    v.e.project.campaign->start = {500, 0, 500};
    v.e.map_pan = {0, 0};
    v.e.grid_step = 500;
    // Guard A with the Patrol tool: a drag adds nothing, clicks add one each
    // up to the limit of 2, and the program becomes Patrol.
    auto& guard = v.e.project.campaign->actors[0];
    // Selection numbers run one ahead of `actors`, because 0 is the player start: 1 is
    // `actors[0]`.
    v.e.selected_actor = 1;
    v.e.tool = 3;
    v.e.project.mission.limits.patrol = 2;
    v.e.new_wait = 45;
    v.drag(v.at(300, 1800), v.at(900, 1800));
    EXPECT_TRUE(guard.spawn.patrol.empty());
    EXPECT_EQ(guard.spawn.think, kStandGuard);
    // z 1900 snaps to 2000, and x 400 and 800 snap to 500 and 1000. The third click meets the
    // limit of 2 and is dropped. Each waypoint takes its wait from `new_wait`.
    for (const float x : {400.0f, 800.0f, 1200.0f}) v.click_at(v.at(x, 1900));
    using Route = std::vector<std::pair<campaign::Point, int32_t>>;
    EXPECT_EQ(guard.spawn.patrol, (Route{{{500, 0, 2000}, 45}, {{1000, 0, 2000}, 45}}));
    EXPECT_EQ(guard.spawn.think, kPatrol);
    // Choosing the start's marker with Patrol goes back to Select / move.
    v.click_at(v.at(500, 500));
    EXPECT_EQ(v.e.selected_actor, 0u);
    EXPECT_EQ(v.e.tool, 0);
    // A disabled actor has no marker: the click places the start there.
    v.click_at(v.at(500, 1500));
    EXPECT_EQ(v.e.selected_actor, 0u);
    EXPECT_EQ(v.e.project.campaign->start, (campaign::Point{500, 0, 1500}));
    // With Select / move a drag moves the chosen character along.
    v.drag(v.at(1500, 500), v.at(1500, 1000));
    // One drag does both steps: the press picks the marker under the pointer, then the movement
    // carries that character along.
    EXPECT_EQ(v.e.selected_actor, 1u);
    EXPECT_EQ(guard.spawn.position, (campaign::Point{1500, 0, 1000}));
}

TEST(StudioCampaignMapView, SceneryAndMissionClicksMoveTheirSelection) {
    MapView v;
    v.e.tab = 2;
    // A click on a marker selects it, while the next click on open ground moves what is selected.
    v.click_at(v.at(1800, 200));  // prop 1's marker
    EXPECT_EQ(v.e.selected_prop, 1u);
    v.click_at(v.at(1000, 1500));
    EXPECT_EQ(v.e.project.campaign->props[1].position, (campaign::Point{1000, 0, 1500}));
    v.e.tab = 5;
    v.click_at(v.at(1800, 1800));
    EXPECT_EQ(v.e.selected_pickup, 0u);
    v.click_at(v.at(200, 1800));
    // x 200 snaps down to 0 and z 1800 up to 2000.
    EXPECT_EQ(v.e.project.campaign->pickups[0].position, (campaign::Point{0, 0, 2000}));
    // The Events tab places nothing.
    v.e.tab = 3;
    const Project before = v.e.project;
    v.click_at(v.at(700, 700));
    EXPECT_EQ(v.e.project, before);
}

TEST(StudioCampaignMapView, TheThreeDViewPicksThroughTheCameraAndOutlinesOnlyTheSelectionWithGuides) {
    MapView v;
    v.e.map_view = false;
    v.e.tab = 0;
    // Nearly straight down onto surface (0, 0) from 5 m up.
    v.e.camera = {{500, -5000, 500}, 0.0f, -1.5f, 55.0f};
    v.click_at(ImVec2(320, 240));
    EXPECT_EQ(v.e.selected_surface, (campaign::Key{0, 0}));
    EXPECT_NEAR(v.e.hover_point[0], 500, 5);
    // The pitch of -1.5 radians is about 0.071 short of straight down, so from 5,000 units up the
    // centre ray lands 5000 × 0.071, about 354 units, further along z than the camera.
    EXPECT_NEAR(v.e.hover_point[2], 854, 10);
    // Draws a frame without a pointer and counts the window's vertices, so that an outline shows
    // up as a higher count.
    const auto vertices = [&] {
        v.frame();
        return v.window()->DrawList->VtxBuffer.Size;
    };
    const int selected = vertices();
    v.e.selected_surface.reset();
    const int none = vertices();
    EXPECT_GT(selected, none);
    // With guides off not even the selected surface is outlined.
    v.e.selected_surface = campaign::Key{0, 0};
    v.e.guides = false;
    // The same count as with no selection: although a surface is selected again, it adds nothing
    // to the drawing.
    EXPECT_EQ(vertices(), none);
}

TEST(StudioCampaignMapView, AMapOfTwentyThousandSurfacesStaysWithinOneDrawListsIndices) {
    MapView v;
    auto cache = std::make_shared<campaign::Cache>(*v.e.campaign_cache);
    // Rows start at 10 to keep clear of the map's own keys. Each surface covers ten cells
    // including the last, so neighbours meet without gap or overlap.
    for (int16_t z = 0; z < 100; ++z)
        for (int16_t x = 0; x < 200; ++x)
            cache->nodes[{uint64_t(z + 10), uint64_t(x)}] =
                Node{0, 0, {int16_t(x * 10), int16_t(z * 10), int16_t(x * 10 + 9), int16_t(z * 10 + 9)}, 1, 0xFFFF};
    v.e.campaign_cache = cache;
    v.e.tab = 1;
    v.e.selected_surface = campaign::Key{109, 199};
    v.frame(ImVec2(320, 240));
    // ImGui's default indices are 16 bits wide and cannot name a vertex past 65535; four vertices
    // for each of the 20,000 surfaces would need 80,000.
    EXPECT_LT(v.window()->DrawList->_VtxCurrentIdx, 65536u);
    // The pick still sees every surface.
    const auto hit = view::pick(*cache, *v.e.project.campaign, view::Ray{{19950, -20000, 9950}, {0, 1, 0}});
    // The ray falls in the far corner cell, x 19900 to 20000 and z 9900 to 10000, which belongs to
    // the last key added.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->key, (campaign::Key{109, 199}));
}

class GlCampaignMapView : public morvek_test::GlTest {};

TEST_F(GlCampaignMapView, TheMapViewShowsTheSurfacesTheSelectionAndTheMarkers) {
    constexpr uint32_t kWidth = 640, kHeight = 480;
    morvek_test::LitFrame frame(adapter(), {kWidth, kHeight}, {});
    MapView v;
    v.e.tab = 1;
    v.e.selected_surface = campaign::Key{0, 0};
    // Character 3 is `actors[2]`, the one given the route below, so the route drawn is the
    // selected character's.
    v.e.selected_actor = 3;
    v.e.project.campaign->actors[2].spawn.patrol = {{{1800, 0, 1000}, 0}, {{1200, 0, 600}, 0}};
    // The font texture first: the frames' commands name it.
    v.gui.make_current();
    auto painter = renderer::overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    std::vector<renderer::overlay::TextureId> waiting;
    const renderer::overlay::TextureChanges fonts{true, {}, {}};
    frame.renderer.update_overlay_textures(*painter, waiting, fonts);
    // Drawn twice because ImGui finds the hovered window among those of the previous frame; on the
    // first there is none yet, and so no hover cross.
    v.frame(ImVec2(320, 240));
    v.frame(ImVec2(320, 240));
    // GetDrawData reads the current ImGui context, so the harness's own context has to be made
    // current first.
    v.gui.make_current();
    frame.renderer.draw_overlay(frame.view, *painter, ImGui::GetDrawData(), {kWidth, kHeight, 1.0f});
    const auto pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
    pixels.write_png("campaign_map_view");
    // The selected surface (0, 0) over the background; (0, 1) with its
    // collision word 0; the background outside the map.
    EXPECT_TRUE(pixels.near(150, 60, {118, 96, 49, 255}, 3));
    // Undoing the plan's scale, (150, 60) is about x 213, z 167 in the first surface, (470, 60) is
    // about x 1694 in the second, and (20, 20) has a negative x, off the map.
    EXPECT_TRUE(pixels.near(470, 60, {31, 25, 31, 255}, 3));
    EXPECT_TRUE(pixels.near(20, 20, {15, 20, 26, 255}, 1));
    // The hover cross in white at the map's middle; gold along the route.
    EXPECT_TRUE(pixels.near(320 + 15, 240, {255, 255, 255, 255}, 8));
    bool gold = false;
    // Row 240 is z 1000, where the first waypoint at x 1800 projects to about 493, so a scan along
    // the row must meet the route.
    for (uint32_t x = 0; x < kWidth && !gold; ++x) gold = pixels.near(x, 240 + 0, {255, 215, 0, 255}, 24);
    EXPECT_TRUE(gold);
}

// --- Terrain ---

struct TerrainPage : Page {
    explicit TerrainPage(bool second_game = false)
        : Page([](Editor& e, ImGuiContext& context) { e.campaign_terrain(context); }, second_game) {}
    // Reads through to the open project, so each call shows the edits as the last click left them.
    const std::vector<campaign::Edit>& edits() { return e.project.campaign->terrain; }
};

TEST(StudioCampaignTerrain, RaisingAndLoweringBackLeavesNoEdit) {
    TerrainPage t;
    EXPECT_NE(t.text().find("Select a surface to begin."), std::string::npos);
    t.e.selected_surface = campaign::Key{0, 0};
    // Both positions are looked up once and used for all the clicks, so the buttons must stay in
    // place when the first edit appears.
    const auto raise = t.item(t.id({"Raise 0.5 m"})).at, lower = t.item(t.id({"Lower 0.5 m"})).at;
    for (int i = 0; i < 10; ++i) t.click_at(raise);
    ASSERT_EQ(t.edits().size(), 1u);
    // Half a metre is 50 node units, so ten raises from 0 give -500; up is negative.
    EXPECT_EQ(t.edits()[0].node.y, -500);
    EXPECT_TRUE(t.edits()[0].geometry);
    EXPECT_NE(t.text().find("1 edited surfaces"), std::string::npos);
    for (int i = 0; i < 10; ++i) t.click_at(lower);
    // Back at the disc's height the edit matches its original and is dropped, not stored as a
    // change of nothing.
    EXPECT_TRUE(t.edits().empty());
    // Saturating at 30 m up.
    campaign::Edit high{{0, 0}, t.e.campaign_cache->nodes.at({0, 0}), {}, true};
    high.node = high.original;
    high.node.y = -29980;
    t.e.project.campaign->terrain = {high};
    t.click_at(raise);
    // A full step would reach -30030, so the height is held at -30000 and the next raise has no
    // room left.
    EXPECT_EQ(t.edits().at(0).node.y, -30000);
    t.click_at(raise);
    EXPECT_EQ(t.edits().at(0).node.y, -30000);
    // Restored from the disc: no edit.
    t.click("Restore this surface from disc");
    EXPECT_TRUE(t.edits().empty());
}

TEST(StudioCampaignTerrain, TheLimitRefusesANewSurfaceButNotAnEditedOne) {
    TerrainPage t;
    auto& terrain = t.e.project.campaign->terrain;
    // 31 edits on keys the map does not use, plus the one on (0, 1) below, make exactly the limit
    // of 32.
    for (uint64_t i = 0; i < 31; ++i) {
        const Node n{0, 0, {0, 0, 9, 9}, 0, 0xFFFF};
        terrain.push_back({{9, i}, n, Node{-10, 0, {0, 0, 9, 9}, 0, 0xFFFF}, true});
    }
    const Node edited = t.e.campaign_cache->nodes.at({0, 1});
    terrain.push_back({{0, 1}, edited, Node{-10, 0, edited.bounds, 0, edited.division}, true});
    t.e.project.limits.terrain = 32;
    t.e.selected_surface = campaign::Key{0, 0};
    // A copy to compare with, since `terrain` refers to the live list.
    const auto list = terrain;
    t.click_at(t.item(t.id({"Raise 0.5 m"})).at);
    EXPECT_EQ(t.e.status, "Terrain edit limit reached (32). Adjust project Limits to raise it.");
    EXPECT_EQ(terrain, list);
    t.e.selected_surface = campaign::Key{0, 1};
    t.click_at(t.item(t.id({"Raise 0.5 m"})).at);
    ASSERT_EQ(terrain.size(), 32u);
    EXPECT_EQ(terrain.back().key, (campaign::Key{0, 1}));
    // This surface already has an entry, so raising it changes that entry in place, -10 - 50 =
    // -60, and the list does not grow.
    EXPECT_EQ(terrain.back().node.y, -60);
}

TEST(StudioCampaignTerrain, ShapesFollowEachGamesSlopeCodes) {
    // The shape is 0 for flat, 1 along X and 2 along Z. The first game stores that number in the
    // top two bits and the second stores one more for a ramp, so shape 1 is 0x4123 or 0x8123.
    const struct {
        bool second;
        uint8_t shape;
        uint16_t attributes;
    } cases[] = {{false, 1, 0x4123}, {false, 2, 0x8123}, {true, 1, 0x8123}, {true, 2, 0xC123}, {false, 0, 0x0123}};
    for (const auto& c : cases) {
        // Both top bits start set, so the setter has to clear them before writing the code; the
        // low bits 0x0123 must survive.
        Node n{0, -70, {}, 0xC123, 0};
        set_campaign_shape(n, c.shape, c.second);
        EXPECT_EQ(n.attributes, c.attributes) << int(c.shape) << c.second;
        // A flat surface loses its rise, while a ramp keeps the one it had.
        EXPECT_EQ(n.dy, c.shape == 0 ? 0 : -70);
        EXPECT_EQ(campaign_shape(n.attributes, c.second), c.shape);
    }
    // Codes the game has no ramp for read as flat.
    EXPECT_EQ(campaign_shape(0xC000, false), 0);
    EXPECT_EQ(campaign_shape(0x4000, true), 0);
    // Through the combo on a second-game map.
    TerrainPage t(true);
    t.e.selected_surface = campaign::Key{0, 0};
    // The combo sits inside this table's id scope, so its id is hashed from the table and not from
    // the window.
    const ImGuiID table = ImHashStr("campaign-terrain", 0, t.window()->ID);
    t.frame();
    t.choose(ImHashStr("##campaign-slope", 0, table), "Ramp along X");
    ASSERT_EQ(t.edits().size(), 1u);
    // Code 2 is a ramp along X in the second game; in the first it would be along Z.
    EXPECT_EQ(t.edits()[0].node.attributes >> 14, 2);
    EXPECT_NE(t.text().find("Ramp along X"), std::string::npos);
    t.choose(ImHashStr("##campaign-slope", 0, table), "Flat");
    // Flat with no rise is what the disc holds here, so choosing it removes the edit.
    EXPECT_TRUE(t.edits().empty());
    // A typed attribute word: the shape shown follows on the next frame.
    const Node source = t.e.campaign_cache->nodes.at({0, 0});
    Node typed = source;
    typed.attributes = 0xC001;
    t.e.project.campaign->terrain = {{{0, 0}, source, typed, true}};
    EXPECT_NE(t.text().find("Ramp along Z"), std::string::npos);
}

TEST(StudioCampaignTerrain, SourceHolesStayHolesWhileTheVisibleTerrainMoves) {
    TerrainPage t;
    t.e.selected_surface = campaign::Key{0, 1};  // row 0 holes on the disc
    const auto sweep = t.gui.sweep(kPage, t.body());
    // The label is part of the id, so finding quarter n under "Hole" or "Solid" also checks the
    // state it shows. Results come from the sweep taken above and do not follow later changes.
    const auto quarter = [&](int n, const char* label) {
        const auto found = sweep.find(ImHashStr(label, 0, pushed(t.window()->ID, n)));
        EXPECT_NE(found, sweep.end()) << n << label;
        return found == sweep.end() ? GuiHarness::Item{} : found->second;
    };
    // While the visible terrain moves with the collision, a quarter that is a hole on the disc
    // cannot be filled.
    EXPECT_FALSE(quarter(0, "Hole").enabled);
    EXPECT_TRUE(quarter(5, "Solid").enabled);
    // Cutting a solid quarter works.
    t.click_at(quarter(5, "Solid").at);
    ASSERT_EQ(t.edits().size(), 1u);
    // Bit n stands for quarter n and is set when solid. The disc's mask is 0xFFF0, with row 0
    // open, and cutting quarter 5 clears 0x20.
    EXPECT_EQ(t.edits()[0].node.division, 0xFFD0);
    // Collision only: the disc's holes may be filled.
    t.click_at(t.item(t.id({"Move visible terrain with collision"})).at);
    EXPECT_FALSE(t.edits().at(0).geometry);
    // Swept again because the first sweep still holds the buttons as they were before the switch
    // to collision only.
    const auto again = t.gui.sweep(kPage, t.body());
    const auto hole = again.find(ImHashStr("Hole", 0, pushed(t.window()->ID, 0)));
    ASSERT_NE(hole, again.end());
    EXPECT_TRUE(hole->second.enabled);
    t.click_at(hole->second.at);
    // Filling quarter 0 sets bit 0 and leaves the cut in quarter 5 alone.
    EXPECT_EQ(t.edits().at(0).node.division, 0xFFD1);
    t.click("Cut whole surface");
    EXPECT_EQ(t.edits().at(0).node.division, 0);
    // Back to the disc's mask and height: no edit is kept.
    t.click("Restore solid area");
    EXPECT_TRUE(t.edits().empty());
}

// --- Characters ---

struct CharactersPage : Page {
    CharactersPage() : Page([](Editor& e, ImGuiContext& context) { e.characters(context); }) {}
    // Fetched anew on each call, as adding a character may move the vector's storage.
    std::vector<campaign::Actor>& actors() { return e.project.campaign->actors; }
};

TEST(StudioCampaignCharacters, TheListTheKindsAndAddingAtTheCursor) {
    CharactersPage c;
    std::string shown = c.text();
    for (const char* row : {"0 · Player start", "1 · Guard A", "2 · Guard B (disabled)", "3 · Guard C"})
        EXPECT_NE(shown.find(row), std::string::npos) << row;
    // The player start: the start's coordinates, no delete.
    EXPECT_NE(shown.find("Facing"), std::string::npos);
    EXPECT_EQ(shown.find("Spawn in playtest"), std::string::npos);
    // Kinds below 7 and 169 are never offered; 140 is not available.
    EXPECT_EQ(campaign_kinds(c.e.campaign_cache.get()), (std::vector<int16_t>{9, 12, 200}));
    // Without a loaded cache there are no kinds to offer, and a null pointer is accepted.
    EXPECT_TRUE(campaign_kinds(nullptr).empty());
    EXPECT_EQ(c.e.new_kind, 9);
    const auto sweep = c.gui.sweep(kPage, c.body());
    // The player start is selected at first, and it cannot be deleted.
    EXPECT_FALSE(sweep.at(c.id({"Delete selected character"})).enabled);
    c.e.hover_point = {700, -20, 800};
    c.click_at(sweep.at(c.id({"Add character at cursor"})).at);
    ASSERT_EQ(c.actors().size(), 4u);
    const campaign::Actor& added = c.actors().back();
    EXPECT_EQ(added.name, "Character 9");
    EXPECT_TRUE(added.enabled);
    EXPECT_FALSE(added.story);
    EXPECT_EQ(added.source_kind, 9);
    // The map's three characters use the numbers before it, so the new one takes slot 3; its
    // selection number is 4 because the start counts as 0.
    EXPECT_EQ(added.spawn.slot, 3u);
    EXPECT_EQ(added.spawn.think, kStandGuard);
    EXPECT_EQ(added.spawn.position, (campaign::Point{700, -20, 800}));
    EXPECT_EQ(added.spawn.facing, 0);
    EXPECT_EQ(c.e.selected_actor, 4u);
    EXPECT_EQ(c.e.tool, 0);
    // At the characters limit the button is disabled.
    c.e.project.limits.characters = 4;
    const auto full = c.gui.sweep(kPage, c.body());
    EXPECT_FALSE(full.at(c.id({"Add character at cursor"})).enabled);
}

TEST(StudioCampaignCharacters, ProgramWordsShowAsSixteenBitsAndKeepCurrentKeepsThem) {
    CharactersPage c;
    c.e.selected_actor = 3;  // Guard C, 0x1234
    c.frame();
    // Opens the collapsed section through its stored state, which saves a click. The window must
    // exist, hence the frame before it.
    c.window()->StateStorage.SetInt(c.id({"Dravel behavior"}), 1);
    EXPECT_NE(c.text().find("Source behavior 0x1234"), std::string::npos);
    // Negative as a signed word, so printing it without cutting to 16 bits would show extra
    // leading F digits.
    c.actors()[2].spawn.think = int16_t(0x9000);
    EXPECT_NE(c.text().find("Source behavior 0x9000"), std::string::npos);
    c.choose(c.id({"##campaign-think"}), "Keep current");
    // "Keep current" must leave a program word that has no name in the list as it is.
    EXPECT_EQ(c.actors()[2].spawn.think, int16_t(0x9000));
    c.choose(c.id({"##campaign-think"}), "Patrol");
    EXPECT_EQ(c.actors()[2].spawn.think, kPatrol);
}

TEST(StudioCampaignCharacters, WaypointsAreRemovedOneAtATime) {
    CharactersPage c;
    c.e.selected_actor = 1;
    auto& patrol = c.actors()[0].spawn.patrol;
    patrol = {{{100, 0, 100}, 5}, {{200, 0, 200}, 6}};
    EXPECT_NE(c.text().find("2 · X 200 / Z 200"), std::string::npos);
    // The position is reused for the second removal, so the button may not move as the route
    // shrinks.
    const auto remove = c.item(c.id({"Remove last waypoint"})).at;
    c.click_at(remove);
    ASSERT_EQ(patrol.size(), 1u);
    EXPECT_EQ(patrol[0].first, (campaign::Point{100, 0, 100}));
    c.click_at(remove);
    EXPECT_TRUE(patrol.empty());
    patrol = {{{100, 0, 100}, 5}, {{200, 0, 200}, 6}};
    c.click("Clear route");
    EXPECT_TRUE(patrol.empty());
    c.click("Click terrain to add waypoints");
    EXPECT_EQ(c.e.tool, 3);
}

TEST(StudioCampaignCharacters, DeletingRenumbersTheListTheAppearancesAndTheTriggers) {
    CharactersPage c;
    // Appearances are keyed by selection number, where 0 is the player start and 2 is Guard B.
    c.e.project.actors = {{1, "library:a"}, {2, "library:b"}, {3, "library:c"}};
    morvek_test::studio::add_event(c.e.project, project::triggers::Defeated{3});
    c.e.selected_actor = 2;
    c.click("Delete selected character");
    ASSERT_EQ(c.actors().size(), 2u);
    EXPECT_EQ(c.actors()[1].name, "Guard C");
    // Guard B's appearance goes with the character, and entries above it move down by one. The
    // trigger that named character 3 now names 2, so it still means Guard C.
    EXPECT_EQ(c.e.project.actors, (project::Actors{{1, "library:a"}, {2, "library:c"}}));
    EXPECT_EQ(std::get<project::triggers::Defeated>(c.e.project.events.back().trigger).character, 2u);
    EXPECT_EQ(c.e.selected_actor, 0u);
    EXPECT_NE(c.text().find("2 · Guard C"), std::string::npos);
    // A character a trigger names is refused with the message.
    c.e.selected_actor = 2;
    c.click("Delete selected character");
    EXPECT_EQ(c.e.status, "Remove this character's event triggers before deleting it");
    EXPECT_EQ(c.actors().size(), 2u);
}

TEST(StudioCampaignCharacters, TheAppearanceBoxStoresAndClearsTheKey) {
    CharactersPage c;
    c.e.appearance_choices = {{"library:monk", "Monk"}, {"library:bear", "Bear"}};
    c.e.selected_actor = 0;
    EXPECT_NE(c.text().find("Source appearance"), std::string::npos);
    // ImGui shows the part before "##" but hashes the whole label, so two appearances with the
    // same name still have different ids.
    c.choose(c.id({"##campaign-appearance"}), "Bear##library:bear");
    EXPECT_EQ(c.e.project.actors.at(0), "library:bear");
    EXPECT_NE(c.text().find("Bear"), std::string::npos);
    c.choose(c.id({"##campaign-appearance"}), "Dravel source appearance");
    // Going back to the source appearance erases the entry instead of storing an empty key.
    EXPECT_FALSE(c.e.project.actors.count(0));
}

}  // namespace
}  // namespace morvek_pc::level_editor
