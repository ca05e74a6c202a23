// The running tile mission's status lines and where the layout puts them,
// the objective and theme boxes, the tile palette's pictures and layer
// filter, and the character kinds a theme offers.
#include "pc/trial/status.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/trial/tables.h"
#include "assets/trial/theme.h"
#include "core/game/game.h"
#include "pc/level_editor/ui.h"
#include "pc/settings/menu.h"
#include "pc/settings/settings.h"
#include "pc/trial/editor.h"
#include "pc/trial/menu.h"
#include "pc/window/overlay.h"
#include "pc/window/overlay/layout.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"
#include "tests/support/studio_workspace.h"
#include "tests/support/trial_files.h"

namespace morvek_pc::trial {
namespace {

namespace mission = morvek_assets::trial::mission;
namespace game_trial = morvek_core::game::trial;
using mission::Objective;
using morvek_test::GuiHarness;

// The stealth flag is set on the finished mission because create takes the objective but no such
// argument. status_lines reads the flag to add the words about never being spotted.
mission::Mission mission_of(Objective objective, bool stealth) {
    mission::Mission m = mission::Mission::create(0, objective, 30).value();
    m.stealth = stealth;
    return m;
}

// Without a note the notice is left as a new State has it, and the cases below expect no note line
// from such a state.
game_trial::State state_of(game_trial::Phase phase, std::optional<std::string> note = std::nullopt) {
    game_trial::State s;
    s.phase = phase;
    if (note) s.notice = game_trial::Notice{*note, 30};
    return s;
}

// Drops the colours and keeps the order, so one comparison with a list of strings checks the
// texts, their number and their sequence. The colours are checked line by line afterwards.
std::vector<std::string> texts(const std::vector<StatusLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

// Each case builds a mission and a state, asks status_lines for the whole list and compares it in
// full. A line too many therefore fails as well as a missing one.
TEST(TrialStatus, LinesFollowTheObjectivePreviewResultAndNote) {
    // The key hints follow the objective on its own line, so every expected list begins with an
    // objective text that ends in this string.
    const std::string keys = " · Esc: editor · F5: retry";
    const std::string preview = "Preview · WASD / QE fly · hold right mouse to look · F2 returns to player";
    using game_trial::Reason;
    struct Case {
        const char* name;
        Objective objective;
        bool stealth, preview;
        game_trial::Phase phase;
        std::optional<std::string> note;
        // Passed as the last argument of status_lines. With false a note in the state is left out,
        // as the last two cases show: they differ in this value alone.
        bool allow;
        // The complete list in drawing order. For a Failed phase the last entry is also taken as
        // the failure line in the colour check, so such a case must end with its result and carry
        // no note.
        std::vector<std::string> want;
    };
    // The case "time up" combines a preview with a result and so fixes their order: objective
    // first, preview second, result third. The spotted case keeps the stealth words on the
    // objective line after the mission has failed.
    const Case cases[] = {
        {"plain", Objective::ReachLord, false, false, game_trial::phase::Running{}, {}, true,
         {"Reach Lord Pelmo" + keys}},
        {"stealth", Objective::ReachLord, true, false, game_trial::phase::Running{}, {}, true,
         {"Reach Lord Pelmo · Never be spotted" + keys}},
        {"preview", Objective::FindHerb, false, true, game_trial::phase::Running{}, {}, true,
         {"Find the medicinal herb" + keys, preview}},
        {"cleared", Objective::Assassinate, false, false, game_trial::phase::Cleared{3}, {}, true,
         {"Assassinate the target" + keys, "Mission complete"}},
        {"player down", Objective::EliminateEnemies, false, false, game_trial::phase::Failed{Reason::PlayerDown, 1},
         {}, true, {"Eliminate all enemies" + keys, "Mission failed"}},
        {"protected died", Objective::ProtectPrincess, false, false,
         game_trial::phase::Failed{Reason::ProtectedDied, 1}, {}, true,
         {"Escort Princess Lunn" + keys, "The person you must protect has died"}},
        {"spotted", Objective::ReachLord, true, false, game_trial::phase::Failed{Reason::Spotted, 1}, {}, true,
         {"Reach Lord Pelmo · Never be spotted" + keys, "You were spotted"}},
        {"time up", Objective::ReachLord, false, true, game_trial::phase::Failed{Reason::TimeUp, 1}, {}, true,
         {"Reach Lord Pelmo" + keys, preview, "Time expired"}},
        {"note allowed", Objective::ReachLord, false, false, game_trial::phase::Running{}, "Kill −5 seconds", true,
         {"Reach Lord Pelmo" + keys, "Kill −5 seconds"}},
        {"note not allowed", Objective::ReachLord, false, false, game_trial::phase::Running{}, "Kill −5 seconds",
         false, {"Reach Lord Pelmo" + keys}},
    };
    for (const Case& c : cases) {
        const auto lines = status_lines(mission_of(c.objective, c.stealth), c.preview, state_of(c.phase, c.note), c.allow);
        EXPECT_EQ(texts(lines), c.want) << c.name;
        for (const auto& line : lines) {
            // The colour is optional. The completion text must have one colour, the last line of a
            // failed case the other, and the rest none, which leaves them to the default text
            // colour. In "time up" this singles out the third of three lines, "Time expired",
            // while the preview above it must stay uncoloured.
            if (line.text == "Mission complete") EXPECT_EQ(line.colour, kCompleteColour) << c.name;
            else if (line.text == c.want.back() && std::holds_alternative<game_trial::phase::Failed>(c.phase))
                EXPECT_EQ(line.colour, kFailureColour) << c.name;
            else
                EXPECT_FALSE(line.colour) << c.name << ": " << line.text;
        }
    }
}

TEST(TrialStatus, LabelTablesHoldTheirTexts) {
    EXPECT_EQ(kThemeNames[0], "Dojo");
    EXPECT_EQ(kThemeNames[10], "Dark castle");
    EXPECT_EQ(kThemeNames[11], "Fortress gate");
    EXPECT_EQ(kPlayers[1], "Quira");
    EXPECT_EQ(objective_label(Objective::ProtectPrincess), "Escort Princess Lunn");
    // An index far past the names gives the text that stands at index 11 and does not read outside
    // the table.
    EXPECT_EQ(theme_name(40), "Fortress gate") << "clamped for display";
}

// The layout's step 2 over a game of the kit.
struct LayoutWorld {
    // The display size fixes the expected positions: a centred area has its middle at 1280 / 2 =
    // 640.
    GuiHarness gui{1280, 720};
    settings::Settings settings;
    settings::menu::Menu settings_window;
    // Made from the address of the settings member above, so the record belongs to this object. A
    // copied LayoutWorld would hold a record made for the settings of the first one.
    window::overlay::Record record{&settings};
    Editor editor = Editor::create("trials.json").value();
    morvek_core::game::Game game;
    // False leaves the trial part of the extras unset, which is how the layout is told that there
    // is no editor.
    bool with_editor = true;
    // A level-studio workspace over the game, closed for its playtest.
    std::optional<morvek_test::StudioWorkspace> studio;

    // The closure builds the frame and the extras anew at each call, so a test can change the
    // editor, the game or the studio and see the effect in its next frame. It captures this object
    // by address and must not outlive it.
    GuiHarness::Body body() {
        return [this] {
            const window::overlay::Frame frame{false, settings_window, record};
            window::overlay::Extras extras;
            // The game is handed over whether or not it runs a tile mission. The layout has to
            // find that out from the game itself, which the tests below use by clearing parts of
            // it.
            if (with_editor) extras.trial = window::overlay::Extras::Trial{&editor, nullptr, &game};
            if (studio) extras.studio = window::overlay::Extras::Studio{&studio->editor, nullptr};
            window::overlay::Outcome outcome;
            window::overlay::layout::run(*gui.context(), frame, extras, outcome);
        };
    }
    // Returns null both when the window was never made and when it is no longer drawn.
    ImGuiWindow* area() {
        // Dear ImGui keeps a window's record after the window stops being submitted, so finding it
        // by name proves nothing. WasActive holds the activity of the frame before the latest, so
        // several frames must pass before it reflects a change the test has just made.
        for (int i = 0; i < 3; ++i) gui.frame(body());
        ImGuiWindow* w = gui.window(window::overlay::layout::kTrialStatus);
        return w && w->WasActive ? w : nullptr;
    }
};

// The game is built once, at the first call, and shared by reference. It is const, so a test
// copies it into its own world before changing anything.
const morvek_core::game::Game& spotted_game() {
    // The kit's stealth tile mission through its finish step once the
    // player has been found.
    static const morvek_core::game::Game game = [] {
        auto setup = morvek_test::MissionKit::tile_setup(
            Objective::ReachLord, {mission::Placement{morvek_test::kTileLordKind, {30, 30}, {}}});
        // Must be set before the setup is moved into tile_game, since the finish step below judges
        // the mission by this flag.
        setup.mission.stealth = true;
        auto made = morvek_test::MissionKit().tile_game(std::move(setup));
        // ADD_FAILURE is used because the fatal ASSERT macros return without a value, which this
        // lambda cannot do.
        if (!made.ok()) ADD_FAILURE() << made.error();
        morvek_core::game::Game g = std::move(made).value();
        // Being found once is what makes the finish step of a stealth mission end in a failure
        // with the reason Spotted. Without it the layout tests would have no result line to look
        // for.
        g.intelligence.found = 1;
        g.clock = 1000;
        if (const auto finished = g.trial_finish(); !finished.ok()) ADD_FAILURE() << finished.error();
        return g;
    }();
    return game;
}

// Starts from a state in which the area is shown, then takes away one condition at a time and
// restores it before the next. Each null result thus has a single cause.
TEST(TrialStatusLayout, ShownOnlyWhileATileMissionRunsWithTheEditorClosed) {
    const morvek_core::game::Game& spotted = spotted_game();
    // Fatal, because the next line reads the Failed alternative and std::get throws when the
    // variant holds another one.
    ASSERT_EQ(spotted.trial->phase.index(), 2u) << "the kit's stealth mission fails";
    EXPECT_EQ(std::get<game_trial::phase::Failed>(spotted.trial->phase).reason, game_trial::Reason::Spotted);

    LayoutWorld w;
    w.game = spotted;
    ImGuiWindow* area = w.area();
    ASSERT_NE(area, nullptr);
    EXPECT_NEAR(area->Pos.y, 8.0f, 0.5f);
    // The middle is the left edge plus half the width, so the check holds whatever width the texts
    // give the area.
    EXPECT_NEAR(area->Pos.x + area->Size.x / 2, 640.0f, 1.0f) << "centred";
    // The game's notice of the penalty is the note.
    EXPECT_EQ(w.gui.text(w.body()),
              "Reach Lord Pelmo · Never be spotted · Esc: editor · F5: retry\nYou were spotted\nSpotted +10 seconds\n");
    // The preview line goes in between the objective and the result, and the other lines stay as
    // they were.
    w.editor.preview = true;
    EXPECT_EQ(w.gui.text(w.body()),
              "Reach Lord Pelmo · Never be spotted · Esc: editor · F5: retry\n"
              "Preview · WASD / QE fly · hold right mouse to look · F2 returns to player\nYou were spotted\n"
              "Spotted +10 seconds\n");

    w.editor.open = true;
    EXPECT_EQ(w.area(), nullptr) << "the editor open";
    w.editor.open = false;
    w.with_editor = false;
    EXPECT_EQ(w.area(), nullptr) << "no editor";
    w.with_editor = true;
    // Clears the running mission but leaves its setup in the assets. The last check does the
    // reverse on a new copy of the game, so together they show that the area needs both.
    w.game.trial.reset();
    EXPECT_EQ(w.area(), nullptr) << "no tile mission";
    w.game = spotted;
    w.game.assets.trial_setup.reset();
    EXPECT_EQ(w.area(), nullptr) << "no tile-mission setup";
}

// A level-studio playtest runs its map as a tile mission: the studio's bar
// stands at the top centre alone, and the tile-mission editor's keys ("Esc:
// editor") are not offered over it.
TEST(TrialStatusLayout, AStudioPlaytestShowsItsOwnBarInstead) {
    LayoutWorld w;
    w.game = spotted_game();
    // The tile editor is closed and the game still runs a tile mission, which is the state that
    // shows the area in the test above. Its absence here is therefore the studio's doing.
    w.studio.emplace(false);
    w.studio->editor.testing = true;
    EXPECT_EQ(w.area(), nullptr);
    // Looked up after area() has run its frames, so WasActive is already settled for the bar too.
    const ImGuiWindow* bar = w.gui.window(level_editor::ui::kPlaytestBar);
    ASSERT_TRUE(bar && bar->WasActive);
    EXPECT_EQ(w.gui.text(w.body()).find("Esc: editor"), std::string::npos);

    // The workspace stays in the extras and only its testing flag changes, so it is the flag and
    // not the mere presence of a studio that hides the area.
    w.studio->editor.testing = false;
    EXPECT_NE(w.area(), nullptr) << "the studio closed, the tile mission's own";
}

class GlTrialStatus : public morvek_test::GlTest {};

// Draws the layout's real output over a plain grey picture and reads it back. The fill, the
// surroundings and the colour of the result's line are then compared as pixels.
TEST_F(GlTrialStatus, TheAreaIsDrawnAtTheTopCentreInItsColours) {
    constexpr uint32_t kWidth = 640, kHeight = 200;
    constexpr uint8_t kGrey = 120;
    morvek_test::LitFrame frame(adapter(), {kWidth, kHeight}, {});
    LayoutWorld w;
    // Replaces the harness's 1280 by 720 before the first frame, so the layout centres the area
    // within the small picture that is read back.
    w.gui.io().DisplaySize = ImVec2(kWidth, kHeight);
    w.game = spotted_game();
    w.gui.make_current();
    auto painter = renderer::overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    std::vector<renderer::overlay::TextureId> waiting;
    frame.renderer.update_overlay_textures(*painter, waiting, {true, {}, {}});

    struct Case {
        const char* name;
        game_trial::Phase phase;
        std::array<uint8_t, 4> colour;
    };
    const Case cases[] = {
        {"trial_status_spotted", game_trial::phase::Failed{game_trial::Reason::Spotted, 5}, kFailureColour},
        {"trial_status_complete", game_trial::phase::Cleared{5}, kCompleteColour},
    };
    for (const Case& c : cases) {
        // Only the phase changes between the cases. The game's notice is left as it was, which is
        // why the colour search below is confined to the result's own line.
        w.game.trial->phase = c.phase;
        for (int i = 0; i < 3; ++i) w.gui.frame(w.body());
        const ImGuiWindow* area = w.gui.window(window::overlay::layout::kTrialStatus);
        ASSERT_TRUE(area && area->WasActive) << c.name;
        // GetDrawData and GetTextLineHeightWithSpacing work on Dear ImGui's current context, so
        // this harness's context has to be the current one here.
        w.gui.make_current();
        {
            // A pass without draws that fills the picture with grey. It gives the translucent fill
            // a known colour to blend with and wipes what the case before has drawn.
            auto encoder = frame.renderer.device.create_command_encoder("Clear");
            const float g = kGrey / 255.0f;
            auto pass = encoder.begin_render_pass(
                {"Clear", {gpu::RenderPassColorAttachment{frame.view, std::nullopt, gpu::LoadOp::Clear, {g, g, g, 1}}},
                 std::nullopt});
            pass.end();
            frame.renderer.queue.submit(encoder.finish());
        }
        frame.renderer.draw_overlay(frame.view, *painter, ImGui::GetDrawData(), {kWidth, kHeight, 1.0f});
        const auto pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
        pixels.write_png(c.name);

        // The frame's corner: the fill blended at 170 over the grey.
        const uint8_t blended = uint8_t(kGrey * (255 - 170) / 255.0f + 0.5f);
        const auto x0 = uint32_t(area->Pos.x), y0 = uint32_t(area->Pos.y);
        const auto x1 = uint32_t(area->Pos.x + area->Size.x), y1 = uint32_t(area->Pos.y + area->Size.y);
        EXPECT_EQ(y0, 8u) << c.name;
        // A black fill at alpha 170 leaves 85 / 255 of the grey: 120 * 85 / 255 = 40, with the
        // added 0.5 rounding to the nearest value. The sample lies one pixel inside the corner,
        // away from the glyphs.
        EXPECT_TRUE(pixels.near(x0 + 1, y0 + 1, {blended, blended, blended, 255}, 2)) << c.name;
        // Three rows under the area the grey must be untouched, which shows that the fill ends
        // where the window does.
        EXPECT_TRUE(pixels.near(x0 + 1, y1 + 3, {kGrey, kGrey, kGrey, 255}, 1)) << c.name << ": below the area";
        EXPECT_TRUE(pixels.near(4, 4, {kGrey, kGrey, kGrey, 255}, 1)) << c.name << ": beside it";
        // The result's line, the second, holds glyph pixels of its colour.
        const float line = ImGui::GetTextLineHeightWithSpacing();
        // The first line starts 5 points below the area's top, so the second one covers the span
        // from one to two line heights further down.
        const auto top = uint32_t(area->Pos.y + 5 + line), bottom = uint32_t(area->Pos.y + 5 + 2 * line);
        size_t coloured = 0, other = 0;
        for (uint32_t y = top; y < bottom && y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const auto p = pixels.rgba(x, y);
                // Glyph edges blend into the dark fill and mostly fall in neither count. Solid
                // glyph pixels come within 6 of the wanted colour, while a line left in the
                // default white would be bright in all three channels and counted as other.
                if (pixels.near(x, y, c.colour, 6)) ++coloured;
                else if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++other;
            }
        EXPECT_GT(coloured, 10u) << c.name;
        EXPECT_EQ(other, 0u) << c.name << ": no white text on the result's line";
    }
}

// ---------------------------------------------------------------------------
// Boxes

TEST(TrialMenu, TheObjectiveBoxShowsItsLabelAndStoresTheChosenEntry) {
    // Both boxes share one window, so the test can also show that choosing an objective leaves the
    // theme alone.
    GuiHarness gui(400, 300);
    Objective objective = Objective::ReachLord;
    uint64_t theme = 7;
    bool changed = false;
    const GuiHarness::Body body = [&] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({400, 300});
        ImGui::Begin("Boxes");
        // The box is called on the left of the operator on purpose. Written the other way round,
        // the short circuit would skip drawing the box in each frame after the first change. The
        // variable gathers the result over all frames, since a click takes more than one.
        changed = menu::objective_box(*gui.context(), objective) || changed;
        menu::theme_box(*gui.context(), theme);
        ImGui::End();
    };
    EXPECT_EQ(gui.text(body), "Boxes\n{ Reach Lord Pelmo }\n{ Harbor }\n");
    gui.frame(body);
    const ImGuiWindow* w = gui.window("Boxes");
    ASSERT_NE(w, nullptr);
    // A point in the first row of the window: below the title bar and the padding, 6 points into
    // the box and 30 from the left edge.
    const ImVec2 box(w->Pos.x + 30, w->Pos.y + w->TitleBarHeight() + ImGui::GetStyle().WindowPadding.y + 6);
    gui.click(box, body);
    const auto popups = gui.popups();
    ASSERT_EQ(popups.size(), 1u) << "the list is open";
    const ImGuiWindow* list = popups.back();
    // The fourth entry, found by moving down the open list.
    const int fourth_index = 3;
    // Repeats Dear ImGui's own id rule: the pushed index is hashed with the window's id as seed,
    // and the label with that result as seed. If the list pushed something else than the row
    // index, the search below would find nothing and stop the test.
    const ImGuiID fourth_id =
        ImHashStr("Escort Princess Lunn", 0, ImHashData(&fourth_index, sizeof(int), list->ID));
    std::optional<ImVec2> fourth;
    // Moves the pointer down the list 2 points at a time, with one frame for each step, because
    // the hovered id is known only after a frame has been drawn. The search ends at the first hit.
    for (float y = list->Pos.y + 1; y < list->Pos.y + list->Size.y && !fourth; y += 2) {
        gui.frame(body, ImVec2(list->Pos.x + 20, y));
        if (gui.context()->HoveredId == fourth_id) fourth = ImVec2(list->Pos.x + 20, y);
    }
    ASSERT_TRUE(fourth);
    gui.click(*fourth, body);
    EXPECT_EQ(objective, Objective::ProtectPrincess);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(gui.popups().empty());
    // The theme box still reads as before, so the choice reached the objective alone.
    EXPECT_EQ(gui.text(body), "Boxes\n{ Escort Princess Lunn }\n{ Harbor }\n");
}

// ---------------------------------------------------------------------------
// Palette

// A 15-bit picture of four texels at the top left of video memory.
morvek_assets::trial::Theme palette_theme() {
    morvek_assets::trial::Theme theme;
    // The second picture is 4 by 1 at (0, 2) and covers the texels written below. The first is 1
    // by 1 elsewhere, so the width alone tells a test which of the two it was given.
    theme.images = {morvek_assets::texture::Image{0x100, 0, {8, 0}, 1, 1},
                    morvek_assets::texture::Image{0x100, 0, {0, 2}, 4, 1}};
    const std::span<uint16_t> px = theme.vram.pixels.all();
    // Video memory is 1024 texels wide, so 2 * 1024 is the start of row 2.
    px[2 * 1024 + 0] = 0;
    px[2 * 1024 + 1] = 0x8000;
    px[2 * 1024 + 2] = 0x7FFF;
    px[2 * 1024 + 3] = 0x001F | (16 << 5);
    morvek_assets::trial::Tile ground;
    ground.flags = 1 << 4;
    // Two empty slots, then picture 1 in slot 2 and picture 0 in slot 3. A lookup that took the
    // last filled slot, or the lowest picture number, would return the one texel picture.
    ground.textures = {-1, -1, 1, 0, -1, -1, -1, -1, -1, -1};
    morvek_assets::trial::Tile ornament;
    // 0x0400 is one of the bits in the mask 0x0C00 by which the layer test below tells ornaments
    // from ground.
    ornament.flags = (1 << 4) | 0x0400;
    ornament.textures.fill(-1);
    morvek_assets::trial::Tile first = ground;
    first.textures = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The tests refer to these by position: 0 has its picture in the first slot, 1 in the third,
    // and 2 has none.
    theme.tiles = {first, ground, ornament};
    return theme;
}

TEST(TrialPalette, PicturesComeFromTheFirstSlotThroughThePaletteRule) {
    const auto theme = palette_theme();
    const auto image = palette::pixels(theme, 1);
    ASSERT_TRUE(image) << "slot 2 after two empty slots";
    EXPECT_EQ(image->width, 4u);
    EXPECT_EQ(image->height, 1u);
    // Five-bit channels are widened by 255 / 31 and cut to a whole number: 31 gives 255, and 16
    // gives 131 from 131.6. Repeating the upper bits would give 132 and fail here.
    const std::vector<uint8_t> want = {0,   0,   0, 0,    // 0: transparent
                                       0,   0,   0, 255,  // 0x8000: opaque black
                                       255, 255, 255, 255,  // 0x7FFF: white
                                       255, 131, 0, 255};  // red 31, green 16
    EXPECT_EQ(image->rgba, want);
    EXPECT_EQ(image->filter, renderer::overlay::Image::Filter::Nearest);
    // Picture number 0 in slot 0 is a real picture and must not be mistaken for an empty slot.
    EXPECT_EQ(palette::pixels(theme, 0)->width, 1u) << "slot 0";
    EXPECT_FALSE(palette::pixels(theme, 2)) << "an ornament has no texture";
    // The theme has three tiles, so 3 is the first index outside and must give no picture.
    EXPECT_FALSE(palette::pixels(theme, 3)) << "past the tiles";
}

TEST(TrialPalette, RegisteringGivesStableDistinctIdsNamedByTile) {
    const auto theme = palette_theme();
    renderer::overlay::TextureChanges first, second;
    // The same theme is registered twice into separate change lists. Equal ids show that they
    // follow from the tile and not from a running count.
    const auto ids = palette::register_images(theme, first);
    const auto again = palette::register_images(theme, second);
    // There is one entry for each tile, empty where the tile has no picture, so the result can be
    // indexed by tile number.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids, again);
    EXPECT_TRUE(ids[0] && ids[1]);
    EXPECT_FALSE(ids[2]);
    EXPECT_NE(*ids[0], *ids[1]);
    // The change list holds only the tiles with a picture: two for three tiles. Its positions
    // agree with the tile numbers here because the tile without one comes last.
    ASSERT_EQ(first.set.size(), 2u);
    EXPECT_EQ(first.set[1].first, *ids[1]);
    EXPECT_EQ(first.set[1].second.rgba, palette::pixels(theme, 1)->rgba);
    EXPECT_EQ(palette::image_name(12), "trial-tile-12");
    std::set<renderer::overlay::TextureId> all;
    // The ids are made from the tile number alone, so no theme is needed to check 64 of them for
    // clashes.
    for (size_t tile = 0; tile < 64; ++tile) all.insert(palette::texture_id(tile));
    EXPECT_EQ(all.size(), 64u);
}

TEST(TrialPalette, LayersSplitTheTilesByTheOrnamentBits) {
    const auto& theme = morvek_test::trial_theme();
    const auto ornaments = palette::tiles(theme, true);
    const auto ground = palette::tiles(theme, false);
    // The sizes add up to the whole theme and the two loops below check the bits, so no tile is
    // lost and none lands on the wrong layer.
    EXPECT_EQ(ornaments.size() + ground.size(), theme.tiles.size());
    for (uint8_t t : ornaments) EXPECT_NE(theme.tiles[t].flags & 0x0C00, 0) << int(t);
    for (uint8_t t : ground) EXPECT_EQ(theme.tiles[t].flags & 0x0C00, 0) << int(t);
    const std::vector<uint8_t> want = {morvek_test::kTrialPlain, morvek_test::kTrialCover, morvek_test::kTrialBlock,
                                       morvek_test::kTrialShading, morvek_test::kTrialLedge4Ornament};
    EXPECT_EQ(ornaments, want);
}

TEST(TrialMenu, CharacterKindsLeaveOutThePlayerObjectivesAndTheHerb) {
    morvek_assets::trial::Tables tables = morvek_test::TrialFiles().tables();
    // Kinds 0 to 6 and the herb's 170 are all held back, so a theme that lists nothing else offers
    // nothing.
    tables.theme_characters[3] = {0, 1, 2, 3, 4, 5, 6, 170};
    EXPECT_TRUE(menu::character_kinds(tables, 3).empty());
    tables.theme_characters[3] = {0, 5, 30, 6, 170, 7, 44};
    // The kinds that remain keep the order of the theme's list, and 7 is the first number above
    // the held-back run.
    EXPECT_EQ(menu::character_kinds(tables, 3), (std::vector<int16_t>{30, 7, 44}));
}

}  // namespace
}  // namespace morvek_pc::trial
