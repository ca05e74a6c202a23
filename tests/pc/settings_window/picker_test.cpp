// The appearance picker's grid: source tabs that follow the player model,
// the word search, the columns and captions, cards that apply their key,
// previews kept only for the cards on screen in one canvas, and the grid
// drawn on Mesa.
#include "pc/settings_window/picker.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/game/game.h"
#include "pc/frontend/gpu.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/menu.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings/settings.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"
#include "tests/support/pack_folder.h"
#include "tests/support/test_paths.h"

namespace picker_grid_test {

namespace picker = morvek_pc::visuals::appearance::picker;
namespace pack = morvek_pc::visuals::pack;
namespace menu = morvek_pc::settings::menu;
namespace fgpu = morvek_pc::frontend::gpu;
using morvek_pc::settings::overlay::Edit;
using morvek_test::GuiHarness;

// A model folder with the bodies "big" (a 200-wide triangle pair, red
// behind blue), "small", "wide" and "tall" (one triangle each), all of
// fifteen parts, the first drawn.
struct Bodies {
    // Writes the model folder to disk, then loads it back through Pack::load, so the tests use a
    // pack that went through the real loader.
    Bodies() {
        morvek_test::PackFolder folder(dir.path() / "pack");
        folder.text("part.obj",
                    "v -100 -100 0 1 0 0\nv 100 -100 0 1 0 0\nv 0 100 0 1 0 0\n"
                    "v -100 -100 50 0 0 1\nv 100 -100 50 0 0 1\nv 0 100 50 0 0 1\n"
                    "usemtl plain\nf 1 2 3\nf 4 5 6\n");
        folder.text("small.obj", "v 0 0 0 0 1 0\nv 10 0 0 0 1 0\nv 0 10 0 0 1 0\nusemtl plain\nf 1 2 3\n");
        folder.text("wide.obj", "v -300 0 0 1 1 0\nv 300 0 0 1 1 0\nv 0 80 0 1 1 0\nusemtl plain\nf 1 2 3\n");
        folder.text("tall.obj", "v 0 -300 0 0 1 1\nv 60 300 0 0 1 1\nv -60 300 0 0 1 1\nusemtl plain\nf 1 2 3\n");
        // The key must match the "usemtl plain" line in the four OBJ files above.
        folder.manifest["materials"] = {{"plain", nlohmann::json::object()}};
        // Part 0 names the OBJ file; parts 1 to 14 carry a null file and draw nothing. They form
        // one chain: part 1 hangs from part 0, part 2 from part 1, up to part 14 from part 13.
        const auto body = [](const char* file) {
            nlohmann::json parts = nlohmann::json::array();
            for (int i = 0; i < 15; ++i) {
                nlohmann::json part = {{"file", i == 0 ? nlohmann::json(file) : nlohmann::json()},
                                       {"position", {0, 0, 0}}};
                if (i) part["parent"] = i - 1;
                parts.push_back(part);
            }
            return parts;
        };
        folder.manifest["player_models"] = {{"big", {{"name", "Big"}, {"parts", body("part.obj")}}},
                                            {"small", {{"name", "Small"}, {"parts", body("small.obj")}}},
                                            {"wide", {{"name", "Wide"}, {"parts", body("wide.obj")}}},
                                            {"tall", {{"name", "Tall"}, {"parts", body("tall.obj")}}}};
        folder.write();
        auto loaded = pack::Pack::load(folder.root());
        // Google Test's fatal ASSERT macros cannot be used in a constructor, so a failed load is
        // recorded here and the next line guards the move. After a failure, value stays a
        // default-constructed Pack.
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        if (loaded.ok()) value = std::move(*loaded);
    }
    // Declared before value, so it exists when the constructor body writes into it and is
    // destroyed after the pack.
    morvek_test::TempDir dir;
    pack::Pack value;
};

// The picker alone in a window filling the screen, one frame a call.
struct Grid {
    explicit Grid(float width = 600, float height = 600) : gui(width, height), size(width, height) {}

    // The returned callable captures this, so the Grid must stay alive and in place for as long as
    // the callable is used.
    GuiHarness::Body body() {
        return [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(size);
            ImGui::Begin("Picker", nullptr, ImGuiWindowFlags_NoDecoration);
            // The State is built anew for each frame from references and members of the Grid.
            // Whatever has to last between frames, such as the tab, the search and the previews,
            // sits in kept.
            picker::State state{original, kept, bodies.value, morvek_test::MissionKit::shared(), nullptr};
            state.show(*gui.context(), window, settings, edits);
            ImGui::End();
        };
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) gui.frame(body());
    }
    // Needs at least one drawn frame, because the child window does not exist before that. The
    // pointer belongs to ImGui.
    ImGuiWindow* grid() {
        // ImGui builds a child window's full name from its parent's name, its own label and an id,
        // so the label is searched for inside the name instead of compared with it.
        for (ImGuiWindow* w : gui.children(gui.window("Picker")))
            if (std::string_view(w->Name).find("##picker-grid") != std::string_view::npos) return w;
        ADD_FAILURE() << "no grid";
        return nullptr;
    }
    // The middle of card `n` of the first row's columns, by its place.
    ImVec2 card(size_t n, size_t across) {
        // Columns share the content width after the 6-point gaps are taken out. With 218 points
        // and 2 across, a card is (218 - 6) / 2 = 106 wide, so card 1 starts at 112 and its middle
        // is at 165. Scrolling is not taken into account, and n must be below across.
        const ImGuiWindow* g = grid();
        const float w = (g->ContentRegionRect.GetWidth() - 6 * float(across - 1)) / float(across);
        return ImVec2(g->Pos.x + float(n) * (w + 6) + w / 2, g->Pos.y + 60);
    }
    // Returns an ordered set, so tests can compare the cached keys without depending on the order
    // in which the previews are stored. Failed previews are included, since the entry itself is
    // not looked at.
    std::set<std::string> cached() const {
        std::set<std::string> out;
        for (const auto& [key, entry] : kept.previews) out.insert(key);
        return out;
    }

    GuiHarness gui;
    ImVec2 size;
    Bodies bodies;
    // The state that outlives a frame. Tests read it and also write to it directly, for instance
    // to set a search or a tab without sending input. Declared after bodies, so it is destroyed
    // before the pack.
    picker::Picker kept;
    menu::Menu window;
    morvek_pc::settings::Settings settings;
    // Edits pile up over frames, as nothing in Grid empties the list; a test that wants the result
    // of one click clears it first.
    std::vector<Edit> edits;
    // The body key that the card with the empty key previews when set, as with "pack:big" in a
    // later test.
    std::optional<std::string> original;
};

std::vector<menu::Entry> entries(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<menu::Entry> out;
    for (const auto& [key, label] : list) out.push_back(menu::Entry{key, label});
    return out;
}

TEST(PickerGrid, TheTabFollowsThePlayerModelAndOnlyOfferedSourcesShow) {
    struct Case {
        std::string player_model;
        std::string model_directory;
        std::vector<menu::Entry> choices;
        uint8_t source;
        std::vector<std::string> tabs;
    };
    const std::vector<menu::Entry> main_only = entries({{"", "Original"}, {"disc:16", "Guard"}});
    // The expected source comes from the key's prefix: 1 for "morvek2:", 2 for "morvek2-jp:", 3
    // for "pack:" and 0 for the rest. The bare prefix "morvek2:" already gives 1, while
    // "morvek2-jp" and "pack" lack the colon and give 0. The tabs depend on the listed choices and
    // the named folder instead, which is why "pack:big" can select source 3 with no such tab
    // showing.
    const Case cases[] = {
        {"", "", main_only, 0, {"Kelvash Dravel"}},
        {"morvek2-jp:Rin", "", entries({{"", "Original"}, {"morvek2-jp:Rin", "Rin"}}), 2,
         {"Kelvash Dravel", "Morvek 2 (JP)"}},
        {"morvek2:Rin", "", entries({{"morvek2:Rin", "Rin"}, {"morvek2-jp:Rin", "Rin"}}), 1,
         {"Kelvash Dravel", "Morvek 2 (EU)", "Morvek 2 (JP)"}},
        // A custom body opens its tab with no folder named and none listed.
        {"pack:big", "", main_only, 3, {"Kelvash Dravel"}},
        {"", "/somewhere", main_only, 0, {"Kelvash Dravel", "Custom folder"}},
        // Too short for their prefixes: main-game keys.
        {"morvek2:", "", main_only, 1, {"Kelvash Dravel"}},
        {"morvek2-jp", "", main_only, 0, {"Kelvash Dravel"}},
        {"pack", "", main_only, 0, {"Kelvash Dravel"}},
    };
    const std::vector<std::string> all(std::begin(picker::kSources), std::end(picker::kSources));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player_model + " | " + c.model_directory);
        // A fresh Grid for each case, so that no tab or seen model carries over from the case
        // before.
        Grid g;
        g.settings.player_model = c.player_model;
        g.settings.model_directory = c.model_directory;
        g.window.bodies = c.choices;
        // Collecting the text also runs the body, which is why kept can be checked straight after
        // without a call to frames.
        const std::string text = g.gui.text(g.body());
        EXPECT_EQ(g.kept.source, c.source);
        EXPECT_EQ(g.kept.seen_model, c.player_model);
        // Goes through all the source names, not just the expected ones, so a tab that shows when
        // it should not also fails. The search covers the whole window's text, so the card labels
        // in the cases must not contain a tab name.
        for (const std::string& tab : all)
            EXPECT_EQ(text.find(tab) != std::string::npos,
                      std::find(c.tabs.begin(), c.tabs.end(), tab) != c.tabs.end())
                << tab << "\n" << text;
    }
    // A tab chosen by hand stays until the player model changes.
    Grid g;
    g.window.bodies = entries({{"", "Original"}, {"morvek2-jp:Rin", "Rin"}});
    // This frame lets the picker take note of the empty player model. The next one then finds no
    // change and leaves the hand-set source 2 alone, until "disc:16" differs from the model last
    // seen and brings back source 0.
    g.frames(1);
    g.kept.source = 2;
    g.frames(1);
    EXPECT_EQ(g.kept.source, 2);
    g.settings.player_model = "disc:16";
    g.frames(1);
    EXPECT_EQ(g.kept.source, 0);
}

TEST(PickerGrid, EverySearchWordMustOccurInTheLabelOrTheKeyInAnyCase) {
    // The expected results are positions in this whole list, not in the part that belongs to one
    // source. Position 5 is the one "morvek2:" key, so it is absent from the source 0 results even
    // when its words match.
    const std::vector<menu::Entry> choices = entries({{"", "Original"},
                                                      {"disc:40", "Kuma the Bear · disc:40"},
                                                      {"disc:41", "Bear cub"},
                                                      {"resource:kuma", "Statue"},
                                                      {"disc:42", "\u00c9clair Zo\u00eb \u0414\u0420\u0410\u0412"},
                                                      {"morvek2:bear-kuma", "Bear Kuma"}});
    struct Case {
        const char* search;
        uint8_t source;
        std::vector<size_t> passing;
    };
    // For "bear kuma" on source 0, position 1 has both words, position 2 has just "bear" and
    // position 3 just "kuma", so 1 alone passes. "kuma" finds position 3 through its key, as its
    // label is "Statue". The accented and Cyrillic case shows that folding goes beyond ASCII and
    // works in both directions.
    const Case cases[] = {
        {"", 0, {0, 1, 2, 3, 4}},
        {"bear kuma", 0, {1}},
        {"BEAR KUMA", 0, {1}},
        {"  bear\u3000\tkuma ", 0, {1}},  // Unicode white space splits too
        {"kuma", 0, {1, 3}},              // the label, else the key
        {"DISC:4", 0, {1, 2, 4}},
        {"\u00e9clair zo\u00cb \u0434\u0440\u0430\u0432", 0, {4}},
        {"bear kuma", 1, {5}},
        {"bear wolf", 0, {}},
        {"x", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(picker::filter(choices, c.source, c.search), c.passing);
    }
}

TEST(PickerGrid, ColumnsAndCaptions) {
    // The finite widths fit floor((width + 6) / 112) with a minimum of 1: cards at least 106 wide
    // with gaps of 6. So 217 gives 223 / 112, still 1, while 218 gives 224 / 112 = 2, and 1000
    // gives 8. Zero, negative and NaN widths give 1, and infinity stops at 4096, so the result can
    // always be used as a divisor.
    const std::pair<float, size_t> widths[] = {{105, 1},   {106, 1},  {217, 1},      {218, 2},
                                               {230, 2},   {0, 1},    {-500, 1},     {std::nanf(""), 1},
                                               {1000, 8}, {std::numeric_limits<float>::infinity(), 4096}};
    for (const auto& [width, across] : widths) EXPECT_EQ(picker::columns(width), across) << width;
    // An empty key is captioned "Original" whatever its label says. Other labels are cut at the
    // first dot that has a space on both sides, so "Dot·tight" stays whole.
    const std::pair<std::pair<const char*, const char*>, const char*> captions[] = {
        {{"", "Original body"}, "Original"},
        {{"disc:40", "Kuma · disc:40 · extra"}, "Kuma"},
        {{"pack:a", "A label without a dot"}, "A label without a dot"},
        {{"pack:b", "Dot·tight"}, "Dot·tight"},
    };
    for (const auto& [choice, expected] : captions)
        EXPECT_EQ(picker::caption(choice.first, choice.second), expected) << choice.second;
}

TEST(PickerGrid, TheSummaryCountsThePassingModelsAndSaysWhenNonePass) {
    Grid g;
    g.window.bodies = entries({{"", "Original"}, {"disc:16", "Guard"}});
    std::string text = g.gui.text(g.body());
    EXPECT_NE(text.find("2 models \u00b7 Appearance only; player moves"), std::string::npos) << text;
    EXPECT_EQ(text.find(picker::kNoMatch), std::string::npos);
    // The count is taken after the search, so it drops from 2 to 0 here. The previews made by the
    // first draw must go as well, since no card is left to show them.
    g.kept.search = "nobody";
    g.settings.model_moveset = true;
    text = g.gui.text(g.body());
    EXPECT_NE(text.find("0 models \u00b7 Actor moves where available; player controls"), std::string::npos) << text;
    EXPECT_NE(text.find(picker::kNoMatch), std::string::npos) << text;
    EXPECT_TRUE(g.kept.previews.empty());
}

TEST(PickerGrid, AClickedCardQueuesItsKeyAndAHoveredOneMarksThePlayerModelRow) {
    // Wide enough for two columns, which g.card(n, 2) below relies on to find both cards in the
    // first row.
    Grid g(250, 600);
    // The second card cannot be built and stays clickable.
    g.window.bodies = entries({{"", "Original"}, {"disc:-1", "Nobody"}});
    // Draws once so the grid window exists before card() measures it.
    g.frames(1);
    // Clicks card n and returns the player model names asked for by that click alone. The name
    // sits two variants deep, in a Preference edit whose own change is a PlayerModel; edits of
    // another kind are passed over.
    const auto picked = [&](size_t n) {
        g.edits.clear();
        g.gui.click(g.card(n, 2), g.body());
        std::vector<std::string> keys;
        for (const Edit& e : g.edits)
            if (const auto* p = std::get_if<Edit::Preference>(&e.change))
                if (const auto* m = std::get_if<morvek_pc::settings::edit::Preference::PlayerModel>(&p->preference.change))
                    keys.push_back(m->name);
        return keys;
    };
    EXPECT_EQ(picked(0), std::vector<std::string>{""}) << "the Original card";
    EXPECT_EQ(picked(1), std::vector<std::string>{"disc:-1"});
    // at() throws for a missing key, so this also proves that the failed build is stored as an
    // entry and not left out.
    EXPECT_FALSE(g.kept.previews.at("disc:-1").ok());
    // The pointer still rests on card 1 after the last click, which keeps the row marked.
    EXPECT_EQ(g.window.hovered, menu::Item(menu::Item::Kind::PlayerBody));
    EXPECT_EQ(g.settings.player_model, "") << "the picker only asks";
}

TEST(PickerGrid, OnlyTheCardsOnScreenKeepTheirPreviews) {
    Grid g(250, 600);
    // A "pack:" model opens the folder tab, where the empty key is filtered out. That leaves
    // twelve cards in six rows of two.
    g.settings.player_model = "pack:small";
    std::vector<menu::Entry> many = entries({{"", "Original"}});
    // The folder has no bodies by these names, so these eleven previews fail to build. Failed
    // entries count as cached just like good ones.
    for (int i = 0; i < 11; ++i) many.push_back(menu::Entry{"pack:body" + std::to_string(i), "Card " + std::to_string(i)});
    many.push_back(menu::Entry{"pack:small", "Small"});
    g.window.bodies = many;
    g.frames(1);
    // 420 points of grid show the first three rows of two.
    EXPECT_EQ(g.grid()->Size.y, 420);
    // Cards are 152 points tall, so a fourth row would start at 456 or lower, beyond the 420
    // points in view. The third row is cut off at the bottom but still counts as on screen.
    EXPECT_EQ(g.cached(), (std::set<std::string>{"pack:body0", "pack:body1", "pack:body2", "pack:body3",
                                                 "pack:body4", "pack:body5"}));
    // A card that cannot be built keeps its card and its message.
    ASSERT_FALSE(g.kept.previews.at("pack:body0").ok());
    EXPECT_EQ(g.kept.previews.at("pack:body0").error(), "Selected body is missing from the model folder");
    // Scrolled to the end: the first rows' previews go that frame.
    g.gui.make_current();
    // ImGui applies a requested scroll when the window next begins and limits it to the furthest
    // position, so 1e6 simply means the end. The call acts on the current context, hence
    // make_current before it.
    ImGui::SetScrollY(g.grid(), 1e6f);
    g.frames(1);
    const std::set<std::string> shown = g.cached();
    EXPECT_TRUE(shown.contains("pack:small"));
    EXPECT_FALSE(shown.contains("pack:body0"));
    EXPECT_LE(shown.size(), 6u);
    // A search emptied by "Clear" scrolls back to the top.
    g.kept.search = "card";
    // "card" matches the eleven "Card n" labels and leaves enough rows to scroll. This frame lets
    // the picker handle the changed search before the scroll is set.
    g.frames(1);
    g.gui.make_current();
    ImGui::SetScrollY(g.grid(), 1e6f);
    g.frames(2);
    // Without a real scroll offset here, the check for 0 at the end would pass even if "Clear" did
    // nothing to the scroll.
    ASSERT_GT(g.grid()->Scroll.y, 0);
    const GuiHarness::Sweep sweep = g.gui.sweep("Picker", g.body());
    // ImGui hashes the whole label, including the part after ##, so the id has to be made from the
    // full string and the owning window.
    const auto clear = sweep.find(GuiHarness::id(g.gui.window("Picker"), "Clear##picker-search"));
    ASSERT_NE(clear, sweep.end());
    g.gui.click(clear->second.at, g.body());
    EXPECT_EQ(g.kept.search, "");
    // One more frame, because a scroll request made during the click takes effect when the grid
    // next begins.
    g.frames(1);
    EXPECT_EQ(g.grid()->Scroll.y, 0);
    EXPECT_TRUE(g.cached().contains("pack:body0"));
}

TEST(PickerGrid, TheOriginalKeyRebuildsOnlyTheOriginalCardAndClearDropsEveryPreview) {
    Grid g(230, 600);
    const morvek_core::game::Game& game = morvek_test::MissionKit::shared();
    // The key of the mesh the player already draws in the shared game, so this card can be built
    // without the model folder.
    const std::string own_key = "disc:" + std::to_string(game.roster.get(game.player)->drawn_mesh_kind);
    g.window.bodies = entries({{"", "Original"}, {own_key.c_str(), "Hero"}});
    g.frames(1);
    ASSERT_TRUE(g.kept.previews.at("").ok()) << g.kept.previews.at("").error();
    ASSERT_TRUE(g.kept.previews.at(own_key).ok()) << g.kept.previews.at(own_key).error();
    // Kept for its address only: the same address after the next frame shows that the entry was
    // left in place.
    const picker::Preview* hero = &g.kept.previews.at(own_key).value();
    const float own = g.kept.previews.at("")->radius();
    g.original = "pack:big";
    g.frames(1);
    EXPECT_EQ(g.kept.seen_original, g.original);
    // A preview built outside the picker gives the expected radius. The check that it differs from
    // the old radius matters too, as equal radii would let a stale preview pass.
    const auto big = picker::Preview::create("pack:big", game, g.bodies.value, nullptr, std::nullopt);
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(g.kept.previews.at("")->radius(), big->radius());
    EXPECT_NE(g.kept.previews.at("")->radius(), own);
    EXPECT_EQ(&g.kept.previews.at(own_key).value(), hero) << "kept, not rebuilt";
    // The gallery's clear: no preview left, the search and the tab kept.
    g.kept.search = "s";
    g.kept.source = 3;
    // clear() drops the previews alone; a caller that also wants the search or tab reset has to do
    // that itself.
    g.kept.clear();
    EXPECT_TRUE(g.kept.previews.empty());
    EXPECT_EQ(g.kept.search, "s");
    EXPECT_EQ(g.kept.source, 3);
}

// Vertices of the grid's draw list in that colour.
size_t coloured(const ImDrawList& list, ImU32 colour) {
    size_t n = 0;
    // Compares the packed colour exactly, alpha included, so the transparent fringe vertices that
    // ImGui adds for smooth edges are not counted.
    for (const ImDrawVert& v : list.VtxBuffer) n += v.col == colour;
    return n;
}

TEST(PickerGrid, AllPreviewsShareOneCallbackAndTheCurrentCardIsLit) {
    Grid g(600, 600);
    // "pack:none" is not in the folder, so it adds a card with a message but no geometry. The
    // empty key does not belong to the folder tab.
    g.window.bodies = entries({{"", "Original"}, {"pack:small", "Small"}, {"pack:big", "Big"}, {"pack:none", "None"}});
    g.settings.player_model = "pack:big";
    g.kept.source = 3;
    g.frames(2);
    const ImDrawList& list = *g.grid()->DrawList;
    // These point into ImGui's draw list, so they must be read before the next frame rebuilds it.
    std::vector<const fgpu::Placed*> paints;
    for (const ImDrawCmd& command : list.CmdBuffer)
        if (command.UserCallback == fgpu::paint_callback)
            paints.push_back(static_cast<const fgpu::Placed*>(command.UserCallbackData));
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0]->paint.key, 1);
    ASSERT_TRUE(paints[0]->paint.frame);
    // Big brings 2 triangles and small 1, so 3 * 3 = 9 vertices in a single frame.
    EXPECT_EQ(paints[0]->paint.frame->vertices.size(), 9u) << "the two triangles of big, the one of small";
    // The callback's rectangle starts at the grid's corner, not at a card's, because one canvas
    // covers all the previews.
    EXPECT_EQ(paints[0]->rect[0], g.grid()->Pos.x);
    EXPECT_EQ(paints[0]->rect[1], g.grid()->Pos.y);
    // One current card of (61, 77, 94) and the failed card's message.
    EXPECT_GT(coloured(list, IM_COL32(61, 77, 94, 255)), 0u);
    EXPECT_GT(coloured(list, IM_COL32(31, 37, 44, 255)), 0u);
    EXPECT_GT(coloured(list, IM_COL32(255, 128, 128, 255)), 0u);
    EXPECT_GT(coloured(list, IM_COL32(234, 198, 133, 255)), 0u) << "the current card's outline";
    // Nothing to paint: no callback.
    g.kept.search = "none";
    g.frames(1);
    for (const ImDrawCmd& command : g.grid()->DrawList->CmdBuffer) EXPECT_NE(command.UserCallback, fgpu::paint_callback);
}

class PickerDrawn : public morvek_test::GlTest {};

// The dedicated view over the kit's own model and three folder bodies,
// painted on Mesa: each card's preview shows in its rectangle, the current
// card is lit.
TEST_F(PickerDrawn, EachCardShowsItsPreviewOnItsBackground) {
    constexpr uint32_t kWidth = 480, kHeight = 400;
    Grid g{float(kWidth), float(kHeight)};
    // The font atlas goes up before the frames that draw with it.
    g.gui.make_current();
    morvek_test::LitFrame frame(adapter(), {kWidth, kHeight}, {});
    auto painter = morvek_pc::renderer::overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    std::vector<morvek_pc::renderer::overlay::TextureId> waiting;
    frame.renderer.update_overlay_textures(*painter, waiting, {true, {}, {}});
    g.window.picker_open = true;
    g.window.bodies = entries(
        {{"", "Original"}, {"pack:big", "Big"}, {"pack:small", "Small"}, {"pack:wide", "Wide"}, {"pack:tall", "Tall"}});
    g.settings.player_model = "pack:small";
    g.frames(2);
    ASSERT_EQ(g.kept.source, 3);
    // Four, not five: the Original entry is filtered out on the folder tab, and the other four
    // cards all fit on screen.
    ASSERT_EQ(g.kept.previews.size(), 4u);

    morvek_pc::gpu::TextureDescriptor d;
    d.label = "Picker";
    d.size = {kWidth, kHeight, 1};
    d.format = morvek_pc::gpu::TextureFormat::Rgba8Unorm;
    // RenderAttachment lets the passes draw into the texture; CopySrc lets its pixels be copied
    // out for the checks.
    d.usage = morvek_pc::gpu::TextureUsage::RenderAttachment | morvek_pc::gpu::TextureUsage::CopySrc;
    const auto target = frame.renderer.device.create_texture(d);
    {
        // The pass draws nothing. Its clear load operation alone fills the target with opaque
        // black, so pixels the overlay does not cover have a known value.
        auto encoder = frame.renderer.device.create_command_encoder("Clear");
        auto pass = encoder.begin_render_pass(
            {"Clear", {morvek_pc::gpu::RenderPassColorAttachment(target.create_view(), std::nullopt,
                                                                  morvek_pc::gpu::LoadOp::Clear, {0, 0, 0, 1})}, std::nullopt});
        pass.end();
        frame.renderer.queue.submit(encoder.finish());
    }
    // GetDrawData returns the last frame of the current context, so this harness must be current
    // and no new frame may start before the overlay is drawn.
    g.gui.make_current();
    frame.renderer.draw_overlay(target.create_view(), *painter, ImGui::GetDrawData(), {kWidth, kHeight, 1.0f});
    const auto pixels = morvek_test::read_texture(frame.renderer.device, target);
    pixels.write_png("appearance_picker_grid");

    const ImGuiWindow* grid = g.grid();
    const size_t across = picker::columns(grid->ContentRegionRect.GetWidth());
    // The loop below expects all four cards in the first row. Four columns need a content width
    // from 442 up to just under 554.
    ASSERT_EQ(across, 4u);
    const float w = (grid->ContentRegionRect.GetWidth() - 6 * float(across - 1)) / float(across);
    for (size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        const float left = grid->Pos.x + float(n) * (w + 6), top = grid->Pos.y;
        // The background below the caption.
        const auto background = pixels.rgba(uint32_t(left + w / 2), uint32_t(top + 152 - 4));
        // With the Original entry gone, card 0 is big and card 1 is small, the current model, so
        // card 1 has the lit colour.
        const std::array<uint8_t, 4> expected =
            n == 1 ? std::array<uint8_t, 4>{61, 77, 94, 255} : std::array<uint8_t, 4>{31, 37, 44, 255};
        EXPECT_TRUE(pixels.near(uint32_t(left + w / 2), uint32_t(top + 152 - 4), expected, 2))
            << int(background[0]) << " " << int(background[1]) << " " << int(background[2]);
        // The preview: pixels unlike the background inside its rectangle.
        size_t drawn = 0;
        // Scans the card inset by 4 at the top and sides and ending 34 above the bottom, which
        // keeps the caption out of the count. The tolerance of 8 is looser than the 2 used above,
        // so slight shade differences in the background do not count as preview pixels.
        for (uint32_t y = uint32_t(top + 4); y < uint32_t(top + 152 - 34); ++y)
            for (uint32_t x = uint32_t(left + 4); x < uint32_t(left + w - 4); ++x)
                if (!pixels.near(x, y, expected, 8)) ++drawn;
        EXPECT_GT(drawn, 100u);
    }
}

}  // namespace picker_grid_test
