// The quick launcher's menu and its disc connection views on a headless GUI,
// with the registry written on kit discs through MORVEK_M2_CONFIG: the
// commands of every situation as one table, the launcher's drawing (its
// size, its rows, what its buttons and lists return) and the two views.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pc/campaign/campaign.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/morvek2/menu.h"
#include "pc/morvek2/menu/launcher.h"
#include "tests/support/env.h"
#include "tests/support/gui_harness.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::morvek2::menu {

// GoogleTest finds this overload by argument-dependent lookup, so it stands outside the unnamed
// namespace below. The text appears when a request comparison fails, also for the optional
// requests of the tables. SelectGame adds its game in brackets, because two such requests with
// different games would otherwise print the same name; no game prints as "main".
void PrintTo(const Action& action, std::ostream* os) {
    // The generic lambda is compiled for every alternative of the variant, so a new kind of change
    // needs a variant_name too or this stops compiling.
    std::visit([&](const auto& change) { *os << change.variant_name; }, action.change);
    if (const auto* chosen = std::get_if<Action::SelectGame>(&action.change))
        *os << "(" << (chosen->game ? std::string(morvek_assets::morvek2::edition::label(*chosen->game)) : "main")
            << ")";
}

namespace {

namespace fs = std::filesystem;
using campaign::Command;
using launcher::Shell;
using morvek_test::GuiHarness;
using morvek_test::Morvek2Disc;
using Request = std::optional<Action>;

// The three registries the tests read: none, the European disc, and both.
enum class Registry { None, Europe, Both };

// The fixture writes the two kit discs and their registries once for the whole suite, while the
// environment that picks a registry belongs to the single test. A test that needs discs calls
// use() before its menu first looks for them.
class Morvek2Launcher : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new morvek_test::TempDir();
        // Both games are written under the stem "disc", so each edition gets a folder of its own.
        // Stage 0 alone is enough here, since the tests set the menu's areas and layouts by hand
        // and take only the edition and the cue path from the disc.
        const auto disc = [](Edition edition, const std::string& stem) {
            Morvek2Disc game(edition);
            game.add_stage(0, {});
            const auto files = game.files();
            const fs::path at = folder->path() / stem;
            fs::create_directories(at);
            return game.write(at, files, morvek_test::SectorFormat::Iso, "disc").cue;
        };
        europe = new fs::path(disc(Edition::Europe, "europe"));
        japan = new fs::path(disc(Edition::Japan, "japan"));
        // remember() writes to the registry that the variable names at that moment, so this scope
        // has to stand before the first call. The second scope then redirects the next two calls
        // to the other file; the two are undone in reverse order when the function ends.
        morvek_test::ScopedEnv one{{{"MORVEK_M2_CONFIG", registry(Registry::Europe).string()}}};
        ASSERT_TRUE(discs::remember(*europe).ok());
        morvek_test::ScopedEnv both{{{"MORVEK_M2_CONFIG", registry(Registry::Both).string()}}};
        ASSERT_TRUE(discs::remember(*japan).ok());
        // The tests below expect Europe before Japan in the registry of both: discs[0] is the
        // European disc, and the labels ending in "game-1" and "disc-1" are the Japanese one.
        ASSERT_TRUE(discs::remember(*europe).ok());
    }
    // The suite's objects are held by pointer so that they end here, after the last test, rather
    // than at program exit. The folder goes last, as the registries and discs lie in it.
    static void TearDownTestSuite() {
        delete europe;
        delete japan;
        delete folder;
    }
    // This only forms a path. The set-up writes europe.json and both.json but not none.json, so
    // Registry::None stands for a registry file that does not exist, which the menu must take as
    // having no discs.
    static fs::path registry(Registry which) {
        return folder->path() / (which == Registry::None ? "none.json" : which == Registry::Europe ? "europe.json"
                                                                                                   : "both.json");
    }
    // A menu that reads the registry when it first needs its discs.
    void use(Registry which) { env.set("MORVEK_M2_CONFIG", registry(which).string()); }

    static inline morvek_test::TempDir* folder = nullptr;
    static inline fs::path* europe = nullptr;
    static inline fs::path* japan = nullptr;
    // GoogleTest builds a new fixture object for each test, so a test begins without discs
    // whatever the one before it chose. The initialiser needs the folder, which the suite's set-up
    // has made by then.
    morvek_test::ScopedEnv env{{{"MORVEK_M2_CONFIG", registry(Registry::None).string()}}};
};

// Builds a layout with just what the launcher shows or chooses by: the sequence number, the area
// it belongs to and the number of actors. The actors themselves are left at their defaults, as
// only their count reaches the list ("Sequence 9 · 5 actors").
morvek_assets::morvek2::layout::Layout patrol(size_t sequence, size_t map, size_t actors) {
    morvek_assets::morvek2::layout::Layout layout;
    layout.sequence = sequence;
    layout.map = map;
    layout.actors.resize(actors);
    return layout;
}

// A European disc's menu with areas 0, 3 and 5; area 0 has sequences 4 and
// 9, area 5 sequence 12, area 3 none.
void europe_areas(Menu& m) {
    m.game = Edition::Europe;
    m.areas = {0, 3, 5};
    // A layout belongs to the area whose number equals its map. Area 3 is left without one on
    // purpose, and area 0 has two so that stepping through its layouts (4, then 9) can be told
    // from stepping through the whole list, which would also reach 12.
    m.layouts = {patrol(4, 0, 2), patrol(9, 0, 5), patrol(12, 5, 1)};
    // The area and the layout are set as a matching pair, 4 being the first sequence of area 0,
    // just as the menu leaves them after a change of area.
    m.area = 0;
    m.patrol_layout = 4;
    // Three tracks are numbers 0 to 2; the stage's ambience is the unset value and makes a fourth
    // choice in the music row.
    m.music_tracks = 3;
}

TEST(Morvek2LauncherRules, CycleAndNames) {
    const std::array<int, 3> values = {5, 7, 9};
    EXPECT_EQ(launcher::cycle<int>(values, 7, 1), 9);
    EXPECT_EQ(launcher::cycle<int>(values, 9, 1), 5);
    EXPECT_EQ(launcher::cycle<int>(values, 5, -1), 9);
    // An unlisted value is taken to stand at index 0 and is then stepped: 6 goes right to index 1,
    // which is 7, and left past the start to index 2, which is 9. The water depth of 1234 further
    // down relies on the same rule.
    EXPECT_EQ(launcher::cycle<int>(values, 6, 1), 7) << "a value not listed counts as the first";
    EXPECT_EQ(launcher::cycle<int>(values, 6, -1), 9);
    EXPECT_EQ(launcher::layout_name(0), "Random");
    EXPECT_EQ(launcher::layout_name(3), "3");
    std::vector<morvek_assets::game::Stage> missions(2);
    missions[0].mission = 0;
    missions[0].title = "Dojo";
    missions[1].mission = 3;
    missions[1].title = "Night Road";
    // Mission 0 is shown as "Training" even though its entry has the title "Dojo"; other listed
    // missions show their number and title, and a number that is not in the list falls back to
    // "Mission" and the number.
    EXPECT_EQ(launcher::mission_name(missions, 0), "Training");
    EXPECT_EQ(launcher::mission_name(missions, 3), "3. Night Road");
    EXPECT_EQ(launcher::mission_name(missions, 11), "Mission 11");
}

// (situation, focused row, command) → (focused row, handled, request, the
// menu's values afterwards).
TEST_F(Morvek2Launcher, CommandsOfEverySituation) {
    // One row of the table: the state to arrange, the command to send, and what must come of it.
    // Where handled is false the menu leaves the command to the launcher of the main game, and the
    // table then expects neither a request nor a change of focus.
    struct Case {
        const char* name;
        Registry registry;
        std::function<void(Menu&, Shell&)> arrange;
        // A row number names a row and says nothing of its place in the window. The list begins
        // with Game (7) and ends with Connect (8), so Up from 7 gives 8 and Down from 8 gives 7.
        uint64_t row;
        Command command;
        uint64_t focused;
        bool handled;
        Request request;
        // The default does nothing, so a case that changes no value of the menu can leave its
        // check out.
        std::function<void(const Menu&, const Shell&)> check = [](const Menu&, const Shell&) {};
    };
    const auto none = [](Menu&, Shell&) {};
    // The flag is set directly, without a Japanese disc in the registry. That way the rows under
    // the second game's rules can be tried with Registry::None; switching the rules on through the
    // menu itself asks for the disc first.
    const auto rules = [](Menu& m, Shell&) { m.second_game_rules = true; };
    const auto japan_native = [](Menu& m, Shell&) { m.game = Edition::Japan; };
    const auto europe = [](Menu& m, Shell&) { europe_areas(m); };
    const auto select = [](std::optional<Edition> game) { return Action{Action::SelectGame{game}}; };
    // Two situations share this request: Confirm on Connect, and switching to the second game's
    // rules while no Japanese disc is registered.
    const Request connection = Action{Action::OpenConnection{}};
    // A focused row that the present list lacks counts as Game, the first row. Down from 9 under
    // the main game's rules therefore lands on 13, the row after Game, and Up from 0 wraps to 8,
    // the last. Left and Right then act on Game but leave the row number as it was. The Game row
    // steps through the main game, Europe and Japan, so Left from the main game wraps to Japan.
    const Case cases[] = {
        {"Up on Game under the main game's rules", Registry::None, none, 7, Command::Up, 8, true, {}},
        {"Down from Connect", Registry::None, none, 8, Command::Down, 7, true, {}},
        {"Guards focused after switching to the main game, Down", Registry::None, none, 9, Command::Down, 13, true,
         {}},
        {"Up from a row outside the list", Registry::None, rules, 0, Command::Up, 8, true, {}},
        {"Patrol layout kept as Layout", Registry::None, none, 5, Command::Down, 2, true, {}},
        {"Left on Game over [Europe, Japan]", Registry::Both, none, 7, Command::Left, 7, true, select(Edition::Japan)},
        {"Right on Game over [Europe, Japan]", Registry::Both, none, 7, Command::Right, 7, true,
         select(Edition::Europe)},
        {"Right on Game from Japan wraps to the main game", Registry::Both, japan_native, 7, Command::Right, 7, true,
         select(std::nullopt)},
        {"Left on a row outside the list acts on Game", Registry::Both, rules, 6, Command::Left, 6, true,
         select(Edition::Japan)},
        {"Right on Gameplay rules without a Japanese disc", Registry::Europe, none, 13, Command::Right, 13, true,
         connection, [](const Menu& m, const Shell&) { EXPECT_FALSE(m.second_game_rules); }},
        {"the second game's rules on from a random layout", Registry::Both,
         [](Menu&, Shell& s) { s.options.layout = 0; }, 13, Command::Right, 13, true, {},
         [](const Menu& m, const Shell& s) {
             EXPECT_TRUE(m.second_game_rules);
             // The second game's rules have no random layout, so switching them on raises 0 to 1.
             // Through navigate() the shell's options are changed in place and no request is made;
             // the mouse path, tested further down, answers with SetOptions instead.
             EXPECT_EQ(s.options.layout, 1u);
         }},
        {"the rules off keep the layout", Registry::Both,
         [](Menu& m, Shell& s) {
             m.second_game_rules = true;
             // A layout other than 1 shows that switching the rules off leaves the number alone
             // rather than putting it back to a default.
             s.options.layout = 2;
         },
         13, Command::Left, 13, true, {},
         [](const Menu& m, const Shell& s) {
             EXPECT_FALSE(m.second_game_rules);
             EXPECT_EQ(s.options.layout, 2u);
         }},
        {"water depth 4000 Right", Registry::None, rules, 14, Command::Right, 14, true, {},
         [](const Menu& m, const Shell&) { EXPECT_EQ(m.water_depth, 6000); }},
        {"water depth 1234 Right", Registry::None,
         [](Menu& m, Shell&) {
             m.second_game_rules = true;
             // 1234 is not one of the depths offered, so it counts as the first, 0, and one step
             // to the right gives the second, 400. The next case shows the other end: Left from 0
             // wraps to 16000.
             m.water_depth = 1234;
         },
         14, Command::Right, 14, true, {}, [](const Menu& m, const Shell&) { EXPECT_EQ(m.water_depth, 400); }},
        {"water depth 0 Left", Registry::None,
         [](Menu& m, Shell&) {
             m.second_game_rules = true;
             m.water_depth = 0;
         },
         14, Command::Left, 14, true, {}, [](const Menu& m, const Shell&) { EXPECT_EQ(m.water_depth, 16000); }},
        {"hero wraps under the rules", Registry::None,
         [](Menu& m, Shell&) {
             m.second_game_rules = true;
             // The heroes under these rules are numbered 0 to 2, so a step right from 2 returns to
             // 0.
             m.hero = 2;
         },
         2, Command::Right, 2, true, {}, [](const Menu& m, const Shell&) { EXPECT_EQ(m.hero, 0u); }},
        {"layout under the rules: random counts as 1", Registry::None,
         [](Menu& m, Shell& s) {
             m.second_game_rules = true;
             // Layout 0 is read as 1 before the step, so Right gives 2 and not 1.
             s.options.layout = 0;
         },
         5, Command::Right, 5, true, {}, [](const Menu&, const Shell& s) { EXPECT_EQ(s.options.layout, 2u); }},
        {"layout under the main game's rules goes to its launcher", Registry::None, none, 5, Command::Right, 5, false,
         {}},
        {"Start under the rules", Registry::None, rules, 1, Command::Confirm, 1, true,
         Action{Action::StartWithSecondGameRules{}}},
        {"Start under the main game's rules goes to its launcher", Registry::None, none, 1, Command::Start, 1, false,
         {}},
        {"Continue goes to its launcher", Registry::None, none, 0, Command::Confirm, 0, false, {}},
        {"Difficulty goes to its launcher", Registry::None, none, 3, Command::Right, 3, false, {}},
        {"Back is not the menu's", Registry::None, none, 7, Command::Back, 7, false, {}},
        {"Connect", Registry::None, none, 8, Command::Confirm, 8, true, connection},
        {"Explore area copies the character", Registry::Europe,
         [](Menu& m, Shell& s) {
             europe_areas(m);
             // Starting an edition copies the launcher's character into the menu's own
             // sandbox_character. The value is set to 1 so that the copy can be seen.
             s.options.character = 1;
         },
         1, Command::Start, 1, true, Action{Action::StartEdition{}},
         [](const Menu& m, const Shell&) { EXPECT_EQ(m.sandbox_character, 1); }},
        {"Right on Explore area goes to the launcher", Registry::Europe, europe, 1, Command::Right, 1, false, {}},
        {"an edition's character goes to the launcher", Registry::Europe, europe, 2, Command::Left, 2, false,
         {}},
        {"an area without layouts", Registry::Europe, europe, 4, Command::Right, 4, true, {},
         [](const Menu& m, const Shell&) {
             EXPECT_EQ(m.area, 3u);
             // Stepping right from area 0 reaches area 3, which has no layouts. The old sequence 4
             // must be dropped here, since it belongs to area 0.
             EXPECT_EQ(m.patrol_layout, std::nullopt);
         }},
        {"an area with layouts takes its first", Registry::Europe, europe, 4, Command::Left, 4, true, {},
         [](const Menu& m, const Shell&) {
             EXPECT_EQ(m.area, 5u);
             // Left from area 0 wraps to the last area, 5, and its first layout, 12, replaces the
             // 4 of the area just left.
             EXPECT_EQ(m.patrol_layout, 12u);
         }},
        {"no areas: nothing happens", Registry::Europe, [](Menu& m, Shell&) { m.game = Edition::Europe; }, 4,
         Command::Right, 4, true, {}, [](const Menu& m, const Shell&) { EXPECT_EQ(m.area, 0u); }},
        {"patrol layouts of the area", Registry::Europe, europe, 5, Command::Right, 5, true, {},
         [](const Menu& m, const Shell&) { EXPECT_EQ(m.patrol_layout, 9u); }},
        {"music right from the ambience", Registry::Europe, europe, 6, Command::Right, 6, true, {},
         [](const Menu& m, const Shell&) { EXPECT_EQ(m.music, 0u); }},
        {"music left from track 0", Registry::Europe,
         [](Menu& m, Shell&) {
             europe_areas(m);
             // Left from track 0 gives the ambience and Right from the ambience gives track 0, so
             // the unset value is a step of the cycle like the tracks.
             m.music = 0;
         },
         6, Command::Left, 6, true, {}, [](const Menu& m, const Shell&) { EXPECT_EQ(m.music, std::nullopt); }},
        {"guards Sword to Spear", Registry::Europe, europe, 9, Command::Right, 9, true, {},
         [](const Menu& m, const Shell&) { EXPECT_EQ(m.guards, 18); }},
        {"guards Archer to None", Registry::Europe,
         [](Menu& m, Shell&) {
             europe_areas(m);
             // The guards are not stepped in numeric order: Sword 16, Spear 18, Archer 17, then
             // None, which is the unset value, and back to 16.
             m.guards = 17;
         },
         9, Command::Right, 9, true, {}, [](const Menu& m, const Shell&) { EXPECT_EQ(m.guards, std::nullopt); }},
        {"guards None to Sword", Registry::Europe,
         [](Menu& m, Shell&) {
             europe_areas(m);
             m.guards.reset();
         },
         9, Command::Right, 9, true, {}, [](const Menu& m, const Shell&) { EXPECT_EQ(m.guards, 16); }},
        {"guard models flip", Registry::Europe, europe, 10, Command::Left, 10, true, {},
         [](const Menu& m, const Shell&) { EXPECT_FALSE(m.guard_models); }},
        {"the scenery sandbox flips", Registry::Both, japan_native, 11, Command::Right, 11, true, {},
         [](const Menu& m, const Shell&) { EXPECT_TRUE(m.scenery_sandbox); }},
        {"the native mission selection", Registry::Both, japan_native, 12, Command::Confirm, 12, true,
         Action{Action::NativeMissionSelection{}}},
        {"Right on the native mission selection", Registry::Both, japan_native, 12, Command::Right, 12, false, {}},
        {"the native game's list has no Character row", Registry::Both, japan_native, 5, Command::Down, 3, true, {}},
    };
    // A new menu and shell for every case keep one case's changes out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The registry is chosen before the menu exists, since navigate() loads the discs the
        // first time it runs. The check of discs_loaded below holds for the commands the menu
        // declines as well, so the loading does not depend on the row.
        use(c.registry);
        Menu menu;
        Shell shell;
        shell.row = c.row;
        // The arrangement runs after the row is set and before the command, so it prepares the
        // state that navigate() sees.
        c.arrange(menu, shell);
        const auto [handled, request] = menu.navigate(c.command, shell);
        EXPECT_TRUE(menu.discs_loaded);
        EXPECT_EQ(shell.row, c.focused);
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(request, c.request);
        c.check(menu, shell);
    }
}

TEST_F(Morvek2Launcher, TheRegistrysDiscsAsDisplayText) {
    use(Registry::Both);
    Menu menu;
    // Asking for the Japanese disc does not read the registry by itself: before refresh_discs()
    // the answer is empty although the registry holds both discs.
    EXPECT_EQ(menu.japanese_disc(), std::nullopt);
    menu.refresh_discs();
    EXPECT_TRUE(menu.discs_loaded);
    const std::vector<std::pair<Edition, std::string>> both = {{Edition::Europe, europe->string()},
                                                               {Edition::Japan, japan->string()}};
    EXPECT_EQ(menu.discs, both);
    EXPECT_EQ(menu.japanese_disc(), japan->string());
    use(Registry::Europe);
    menu.refresh_discs();
    // A refresh replaces the list instead of adding to it, so the Japanese disc of the first
    // registry is gone.
    EXPECT_EQ(menu.japanese_disc(), std::nullopt);
}

// --- The launcher window.

struct Launcher {
    GuiHarness gui;
    Menu menu;
    Shell shell;
    std::vector<morvek_assets::game::Stage> missions;
    // Callers clear this before the frames they care about; text() and the sweeps draw through the
    // same body and add their own entries.
    std::vector<Request> results;  // one a frame

    explicit Launcher(float width = 1280, float height = 720) : gui(width, height) {
        missions.resize(1);
        missions[0].mission = 3;
        missions[0].title = "Night Road";
        shell.missions = missions;
        // The focus marker therefore starts on the start button, which is why the row tests look
        // for "> Start mission" or "> Explore area" unless they move it.
        shell.row = launcher::rows::kStart;
    }
    // The function holds a pointer to this launcher, so the launcher must stay in place and alive
    // while the harness draws with it.
    GuiHarness::Body body() {
        return [this] { results.push_back(menu.show_launcher(*gui.context(), shell)); };
    }
    std::string text() {
        // ImGui sizes windows and their contents from what earlier frames measured, so two frames
        // are drawn before the one whose text is taken.
        for (int i = 0; i < 2; ++i) gui.frame(body());
        return gui.text(body());
    }
    // The rows are drawn in the launcher's single child window. ImGui derives a widget's
    // identifier from the window it is in, so labels must be looked up in this child and not in
    // the launcher itself.
    ImGuiWindow* rows() {
        ImGuiWindow* window = gui.window(kLauncherTitle);
        EXPECT_NE(window, nullptr);
        const std::vector<ImGuiWindow*> children = gui.children(window);
        EXPECT_EQ(children.size(), 1u);
        return children.empty() ? nullptr : children[0];
    }
    // The request of one frame in which the widget of `label` (in the
    // rows, or in the open drop-down) is activated.
    Request activate(const char* label, bool popup = false) {
        // The frame before the activation makes sure that the window, and a drop-down opened by an
        // earlier call, exist. ActivateItem only queues the activation, which takes effect in the
        // next frame; its request is thus the first of the two collected. The second frame lets an
        // opened list or a changed row be drawn before the caller goes on.
        gui.frame(body());
        gui.make_current();
        // The drop-down opened last is the end of the popup stack, and its entries are looked up
        // there.
        const ImGuiWindow* in = popup ? gui.popups().back() : rows();
        ImGui::ActivateItem(GuiHarness::id(in, label));
        results.clear();
        gui.frame(body());
        gui.frame(body());
        EXPECT_EQ(results.size(), 2u);
        return results.empty() ? Request{} : results.front();
    }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Morvek2Launcher, TheWindowsSize) {
    struct Case {
        float width, height, shown_width, shown_height;
    };
    // The figures follow the screen less 40 in width and less 70 in height, at most 560 by 590 and
    // at least 260 wide. A screen of 300 by 400 gives 260 by 330, while one of 280 by 300 would
    // give a width of 240 and is held at 260.
    for (const Case& c : {Case{1280, 720, 560, 590}, Case{300, 400, 260, 330}, Case{600, 500, 560, 430},
                          Case{280, 300, 260, 230}}) {
        Launcher l(c.width, c.height);
        l.text();
        const ImGuiWindow* window = l.gui.window(kLauncherTitle);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Size.x, c.shown_width) << c.width;
        EXPECT_EQ(window->Size.y, c.shown_height) << c.height;
    }
}

// A window made smaller (or back from full screen) centres the launcher on
// it again, so that none of it is left off the screen; a launcher moved by
// the player stays where it was put while the screen keeps its size.
TEST_F(Morvek2Launcher, TheWindowIsCentredAgainOnAResizedScreen) {
    Launcher l(1280, 720);
    l.gui.resize_after_move(kLauncherTitle, ImVec2(100, 20), l.body(),
                            {ImVec2(800, 600), ImVec2(1024, 768), ImVec2(2560, 1080)},
                            [](const ImGuiWindow& window, ImVec2 screen) {
                                EXPECT_EQ(window.Pos.x + window.Size.x / 2, screen.x / 2);
                                EXPECT_EQ(window.Pos.y + window.Size.y / 2, screen.y / 2);
                            });
}

TEST_F(Morvek2Launcher, TheRowsOfEachGame) {
    use(Registry::Both);
    {
        Launcher l;
        l.shell.row = launcher::rows::kMission;
        l.shell.options.mission = 3;
        l.shell.options.layout = 0;
        const std::string text = l.text();
        // In the harness's text, braces hold the present value of a list or field and "> " stands
        // before the focused row, so "> Mission" and "{ 3. Night Road }" check the focus and the
        // choice apart from each other.
        for (const char* part : {"Quick launcher \xC2\xB7 F6", "Game", "{ Kelvash Dravel }", "Gameplay rules",
                                 "> Mission", "{ 3. Night Road }", "{ Random }", "Character", "Difficulty",
                                 "{ English }", "Start mission", "Continue saved game",
                                 "Connect another disc\xE2\x80\xA6",
                                 "Arrows / D-pad: select and change \xC2\xB7 Confirm: start \xC2\xB7 Back: title \xC2\xB7 "
                                 "F1: settings \xC2\xB7 F7: randomizer"})
            EXPECT_TRUE(has(text, part)) << part << "\n" << text;
        for (const char* part : {"> Start mission", "Water depth", "Experimental", "Connect a Japanese M2 disc"})
            EXPECT_FALSE(has(text, part)) << part;
    }
    {
        Launcher l;
        l.menu.second_game_rules = true;
        l.menu.notice = "Morvek 2 (Japan): 1 areas available. Disc path remembered.";
        const std::string text = l.text();
        for (const char* part : {"> Start mission", "Brennomar", "Water depth", "4000 units",
                                 "Experimental: M1 missions and cutscenes with M2 guards",
                                 "Added depth allows swimming and diving.", "Morvek 2 (Japan): 1 areas available."})
            EXPECT_TRUE(has(text, part)) << part << "\n" << text;
        for (const char* part : {"Continue saved game", "Language"}) EXPECT_FALSE(has(text, part)) << part;
    }
    {
        Launcher l;
        europe_areas(l.menu);
        const std::string text = l.text();
        for (const char* part : {"{ Morvek 2 (Europe) }", "Scenery sandbox \xC2\xB7 Dravel gameplay and AI",
                                 "{ Area 0 }", "{ Sequence 4 }", "{ Stage ambience (retail) }", "Sword",
                                 "Use Morvek 2 guard models", "> Explore area"})
            EXPECT_TRUE(has(text, part)) << part << "\n" << text;
        for (const char* part : {"Continue saved game", "Gameplay rules", "Use Dravel scenery sandbox", "Brennomar"})
            EXPECT_FALSE(has(text, part)) << part;
    }
    {
        Launcher l;
        // The menu is given no areas or layouts here, so "{ None }" has to appear, and the rows of
        // the scenery sandbox (character, music, guards) must be absent as long as the sandbox is
        // off.
        l.menu.game = Edition::Japan;
        const std::string text = l.text();
        for (const char* part : {"Use Dravel scenery sandbox", "Japanese gameplay, actors, voices and campaign",
                                 "Original JP mission selection\xE2\x80\xA6", "> Start mission", "{ None }"})
            EXPECT_TRUE(has(text, part)) << part << "\n" << text;
        for (const char* part : {"Character", "Music", "Guards", "Continue saved game"})
            EXPECT_FALSE(has(text, part)) << part;
    }
}

// Down from Game walks the focus marker down the drawn window, row after
// row, back to Game: in a connected Japanese disc's launcher too, where the
// sandbox box and the mission selection stand above the area.
TEST_F(Morvek2Launcher, DownVisitsTheRowsInTheOrderTheyAreDrawn) {
    struct Case {
        const char* name;
        Registry registry;
        std::function<void(Menu&)> arrange;
        size_t rows;
    };
    const Case cases[] = {
        {"the main game", Registry::None, [](Menu&) {}, 10},
        {"the main game under the second game's rules", Registry::Both,
         [](Menu& m) { m.second_game_rules = true; }, 9},
        {"a European disc", Registry::Both, [](Menu& m) { europe_areas(m); }, 10},
        {"a Japanese disc's sandbox", Registry::Both,
         [](Menu& m) {
             europe_areas(m);
             // europe_areas() sets the game to Europe, so the Japanese edition has to be chosen
             // after it.
             m.game = Edition::Japan;
             m.scenery_sandbox = true;
         },
         11},
        {"a Japanese disc played natively", Registry::Both,
         [](Menu& m) {
             europe_areas(m);
             m.game = Edition::Japan;
         },
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(c.registry);
        Launcher l;
        c.arrange(l.menu);
        l.shell.row = launcher::rows::kGame;
        std::vector<size_t> marks;
        // One more drawing than there are rows: with 10 rows, marks 0 to 9 are the way down and
        // mark 10 is the focus back on Game.
        for (size_t step = 0; step <= c.rows; ++step) {
            const std::string text = l.text();
            // The text lists widgets in the order they are drawn, so the marker's offset in it
            // serves as its height in the window. This works only while no other text of the
            // launcher contains "> ", which the second search checks.
            const size_t mark = text.find("> ");
            ASSERT_NE(mark, std::string::npos) << text;
            EXPECT_EQ(text.find("> ", mark + 2), std::string::npos) << text;
            marks.push_back(mark);
            l.menu.navigate(Command::Down, l.shell);
        }
        for (size_t i = 1; i < c.rows; ++i) EXPECT_GT(marks[i], marks[i - 1]) << "row " << i;
        // The same offset as at the start shows that the walk closed after exactly the expected
        // number of rows; a row missing from the cycle or an extra one would leave the marker
        // elsewhere.
        EXPECT_EQ(marks[c.rows], marks[0]);
    }
}

TEST_F(Morvek2Launcher, ButtonsAndTheirRequests) {
    use(Registry::Europe);
    Launcher l;
    // What the mouse finds enabled: Continue only with saved progress, the
    // second game's rules only with a Japanese disc.
    const auto enabled = [&l](const char* label) {
        // The sweep must find a disabled button too. A label that is missing altogether fails the
        // first check instead of passing for a disabled one.
        const GuiHarness::Sweep sweep = l.gui.sweep(kLauncherTitle, l.body());
        const ImGuiID id = GuiHarness::id(l.rows(), label);
        EXPECT_TRUE(sweep.contains(id)) << label;
        return sweep.contains(id) && sweep.at(id).enabled;
    };
    // With three hash signs ImGui takes the identifier from "###row-0" alone and ignores the text
    // before it, so a row can be found whatever caption it shows, such as "Start mission" or
    // "Explore area" on row 1.
    EXPECT_FALSE(enabled("###row-0"));
    EXPECT_FALSE(enabled("Morvek 2 (JP)##rules"));
    EXPECT_TRUE(enabled("Kelvash Dravel##rules"));
    l.shell.saved_game = true;
    EXPECT_TRUE(enabled("###row-0"));
    EXPECT_EQ(l.activate("###row-0"), (Action{Action::StartMission{true}}));
    l.shell.options.character = 1;
    EXPECT_EQ(l.activate("###row-1"), (Action{Action::StartMission{false}}));
    // A start in the main game copies the character to the sandbox as well, not only the start of
    // an edition.
    EXPECT_EQ(l.menu.sandbox_character, 1);
    EXPECT_EQ(l.activate("###row-8"), (Action{Action::OpenConnection{}}));

    europe_areas(l.menu);
    EXPECT_EQ(l.activate("###row-1"), (Action{Action::StartEdition{}}));
    l.menu.game = Edition::Japan;
    EXPECT_EQ(l.activate("###row-12"), (Action{Action::NativeMissionSelection{}}));
}

TEST_F(Morvek2Launcher, TheSecondGamesRulesRaiseARandomLayoutThroughSetOptions) {
    use(Registry::Both);
    Launcher l;
    l.shell.options.layout = 0;
    // The launcher does not write to the shell's options when drawn; it returns an edited copy.
    // The expected request is therefore the present options with only the layout changed.
    session::Options raised = l.shell.options;
    raised.layout = 1;
    EXPECT_EQ(l.activate("Morvek 2 (JP)##rules"), (Action{Action::SetOptions{raised}}));
    EXPECT_TRUE(l.menu.second_game_rules);
    // The test applies the request as the receiver of SetOptions would. With the layout already at
    // 1, switching the rules off again has nothing to edit and returns no request.
    l.shell.options = raised;
    EXPECT_EQ(l.activate("Kelvash Dravel##rules"), Request{});
    EXPECT_FALSE(l.menu.second_game_rules);
}

// An option edited by the mouse and "Start mission" activated in the same
// frame: the edit alone.
TEST_F(Morvek2Launcher, AnEditedOptionDropsTheFramesOtherRequest) {
    Launcher l;
    const GuiHarness::Sweep sweep = l.gui.sweep(kLauncherTitle, l.body());
    const ImGuiID quira = GuiHarness::id(l.rows(), "Quira##character");
    ASSERT_TRUE(sweep.contains(quira));
    const ImVec2 at = sweep.at(quira).at;
    // The mouse first hovers, then presses, and is released in the frame drawn last. An ImGui
    // radio button acts on release, so the activation queued in between falls into the same frame
    // as the edit.
    l.gui.frame(l.body(), at);
    l.gui.frame(l.body(), at, true);
    l.gui.make_current();
    ImGui::ActivateItem(GuiHarness::id(l.rows(), "###row-1"));
    l.results.clear();
    l.gui.frame(l.body(), at);
    session::Options edited = l.shell.options;
    edited.character = 1;
    ASSERT_EQ(l.results.size(), 1u);
    // The edit has to win: a start in this frame would be sent beside options that do not yet
    // contain the new character, so starting takes another press.
    EXPECT_EQ(l.results[0], (Action{Action::SetOptions{edited}}));
}

TEST_F(Morvek2Launcher, TheDropDowns) {
    use(Registry::Both);
    Launcher l;
    // The Game list: the main game, then the registry's discs.
    l.activate("##game");
    ASSERT_FALSE(l.gui.popups().empty());
    // The number after "game-" is the disc's place in the registry's list, where Japan is 1. The
    // request alone is checked, as the menu leaves the change of game to its receiver.
    EXPECT_EQ(l.activate("Morvek 2 (Japan)##game-1", true), (Action{Action::SelectGame{Edition::Japan}}));
    l.activate("##game");
    EXPECT_EQ(l.activate("Kelvash Dravel", true), Request{}) << "the current game";

    // Mission and language edit the copy.
    l.activate("##mission");
    session::Options edited = l.shell.options;
    edited.mission = 3;
    EXPECT_EQ(l.activate("3. Night Road", true), (Action{Action::SetOptions{edited}}));
    l.activate("##language");
    EXPECT_EQ(l.activate("English", true), Request{}) << "an unset language shows as English";
    l.activate("##language");
    // The earlier edit was never applied to the shell, so the copy starts again from the unchanged
    // options and must not carry mission 3 along.
    edited = l.shell.options;
    edited.language = morvek_assets::script::Language::French;
    EXPECT_EQ(l.activate("French", true), (Action{Action::SetOptions{edited}}));

    // An area without layouts leaves the patrol layout at None.
    europe_areas(l.menu);
    l.activate("##area");
    // The area is the menu's own state and not one of the shell's options, so it changes at once
    // and no request comes back. The number in the label is the place in the list: area 3 is entry
    // 1.
    EXPECT_EQ(l.activate("Area 3##area-1", true), Request{});
    EXPECT_EQ(l.menu.area, 3u);
    EXPECT_EQ(l.menu.patrol_layout, std::nullopt);
    EXPECT_TRUE(has(l.text(), "{ None }"));
    l.activate("##area");
    l.activate("Area 0##area-0", true);
    EXPECT_EQ(l.menu.patrol_layout, 4u);
    l.activate("##patrol-layout");
    l.activate("Sequence 9 \xC2\xB7 5 actors##layout-1", true);
    EXPECT_EQ(l.menu.patrol_layout, 9u);

    // Music lists the disc's tracks, then the ambience.
    l.activate("##music");
    l.activate("Boss battle", true);
    // With three tracks no entry of this name is drawn, so the activation finds nothing and the
    // choice stays as it was.
    EXPECT_EQ(l.menu.music, std::nullopt) << "track 3 is not on a disc of three";
    l.activate("##music");
    l.activate("Editor menu", true);
    EXPECT_EQ(l.menu.music, 2u);
    EXPECT_TRUE(has(l.text(), "{ Editor menu }"));
    l.activate("##music");
    l.activate("Stage ambience (retail)", true);
    EXPECT_EQ(l.menu.music, std::nullopt);
}

// --- The connection views.

struct Views {
    GuiHarness gui;
    Menu menu;
    std::vector<Request> results;

    // show() draws the connection view only while connecting is set; the tests of the import form
    // set importing_title on top of it.
    explicit Views(float width = 1280, float height = 720) : gui(width, height) { menu.connecting = true; }
    GuiHarness::Body body() {
        return [this] { results.push_back(menu.show(*gui.context())); };
    }
    std::string text() {
        for (int i = 0; i < 2; ++i) gui.frame(body());
        return gui.text(body());
    }
    // The two views are separate windows with their own titles, and importing_title decides which
    // one is drawn. Lookups go through here so that they follow the view in use.
    const char* title() const { return menu.importing_title ? kWindowTitle : kConnectTitle; }
    Request activate(const char* label) {
        gui.frame(body());
        gui.make_current();
        // Unlike the launcher's rows, these widgets are looked up in the window itself and not in
        // a child.
        ImGui::ActivateItem(GuiHarness::id(gui.window(title()), label));
        results.clear();
        gui.frame(body());
        gui.frame(body());
        return results.empty() ? Request{} : results.front();
    }
    // The horizontal extent of a widget along the line through `at`.
    float extent(ImGuiID id, ImVec2 at) {
        // The mouse is moved across the window one pixel and one frame at a time, and the first
        // and last columns that hover the widget are kept. Both ends count, so columns 20 to 137
        // give 118. A widget that is never hovered gives 1, so callers first make sure that the
        // sweep finds it.
        float first = -1, last = -1;
        const ImGuiWindow* window = gui.window(title());
        for (float x = window->Pos.x; x < window->Pos.x + window->Size.x; x += 1) {
            gui.frame(body(), ImVec2(x, at.y));
            if (gui.context()->HoveredId == id) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return last - first + 1;
    }
    // Whether a disc label is drawn selected: a header-coloured frame.
    bool selected_frame() {
        gui.frame(body());
        const ImGuiWindow* window = gui.window(title());
        // GetColorU32 reads the style of the current ImGui context, so this harness's context must
        // be made current before the colour is asked for.
        gui.make_current();
        const ImU32 header = ImGui::GetColorU32(ImGuiCol_Header);
        // Only an exact match of the colour counts as selected; a frame drawn in any other colour
        // is passed over.
        for (const GuiHarness::Command& command : GuiHarness::commands(*window->DrawList))
            for (const GuiHarness::Quad& quad : command.quads)
                if (quad.color == header) return true;
        return false;
    }
};

TEST_F(Morvek2Launcher, NothingWhileClosed) {
    Views v;
    v.menu.connecting = false;
    v.gui.frame(v.body());
    // A closed view still answers the frame, with an empty request, and creates no window.
    EXPECT_EQ(v.results, std::vector<Request>{Request{}});
    EXPECT_EQ(v.gui.window(kConnectTitle), nullptr);
}

// The connection view, like the launcher, is centred again on a smaller
// window.
TEST_F(Morvek2Launcher, TheConnectionViewIsCentredAgainOnAResizedScreen) {
    Views v;
    // Marking the discs as loaded spares the view from reading the registry, so it is drawn
    // without disc labels.
    v.menu.discs_loaded = true;
    v.text();
    v.gui.io().DisplaySize = ImVec2(800, 600);
    v.text();
    const ImGuiWindow* window = v.gui.window(kConnectTitle);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pos.x + window->Size.x / 2, 400);
    EXPECT_LE(window->Pos.x + window->Size.x, 800);
}

TEST_F(Morvek2Launcher, TheConnectionViewWithoutDiscs) {
    Views v;
    v.menu.notice = "No Morvek 2 maps found";
    v.menu.discs_loaded = true;
    // The whole text is compared, so the order of the widgets and the absence of disc labels are
    // checked together with the wording.
    EXPECT_EQ(v.text(),
              "Connect Morvek 2 discs\n"
              "Connect your Morvek 2 Europe or Japan disc. Both editions stay available in F6 and in the F1 model "
              "gallery.\n"
              "{ CUE, disc folder or archive path } [ Browse\xE2\x80\xA6 ] [ Connect ]\n"
              "No Morvek 2 maps found\n");
    EXPECT_EQ(v.activate("Browse\xE2\x80\xA6"), (Action{Action::Browse{}}));
    EXPECT_EQ(v.activate("Connect"), (Action{Action::Connect{}}));
    // The close box.
    const GuiHarness::Sweep sweep = v.gui.sweep(kConnectTitle, v.body());
    // ImGui gives the close button in a window's title bar this identifier, so the button can be
    // found although it has no label of its own.
    const ImGuiID close = v.gui.window(kConnectTitle)->GetID("#CLOSE");
    ASSERT_TRUE(sweep.contains(close));
    v.results.clear();
    v.gui.click(sweep.at(close).at, v.body());
    // A click takes more than one frame, and the request comes with the release, so the last
    // result is the one to look at.
    EXPECT_EQ(v.results.back(), (Action{Action::Close{}}));
}

TEST_F(Morvek2Launcher, TheDiscLabels) {
    use(Registry::Both);
    Views v;
    v.menu.refresh_discs();
    const std::string japan_text = *v.menu.japanese_disc();
    const std::string text = v.text();
    EXPECT_TRUE(has(text, "Morvek 2 (Europe)")) << text;
    EXPECT_TRUE(has(text, "Morvek 2 (Japan)")) << text;
    EXPECT_FALSE(v.selected_frame());
    // A label counts as selected when the path field holds exactly that disc's path; no separate
    // choice is stored. An empty field selects neither.
    v.menu.path_text = japan_text;
    EXPECT_TRUE(v.selected_frame());
    // One character typed into the path field removes the selection.
    const GuiHarness::Sweep sweep = v.gui.sweep(kConnectTitle, v.body());
    const ImGuiID field = GuiHarness::id(v.gui.window(kConnectTitle), "##connect-path");
    ASSERT_TRUE(sweep.contains(field));
    v.gui.click(sweep.at(field).at, v.body());
    // The character is queued for the next frame and goes to the field the click has just made
    // active. The click in the screen's corner afterwards takes the focus away from the field.
    v.gui.io().AddInputCharacter('x');
    v.gui.frame(v.body());
    v.gui.click(ImVec2(1, 1), v.body());
    // Where the character lands depends on where the click set the cursor, so only the length is
    // compared.
    EXPECT_EQ(v.menu.path_text.size(), japan_text.size() + 1);
    EXPECT_FALSE(v.selected_frame());
    // Clicking the connected disc's label still connects it.
    v.menu.path_text = japan_text;
    EXPECT_EQ(v.activate("Morvek 2 (Japan)##disc-1"), (Action{Action::Connect{}}));
    v.menu.path_text = "elsewhere";
    EXPECT_EQ(v.activate("Morvek 2 (Europe)##disc-0"), (Action{Action::Connect{}}));
    // Clicking a label does two things: it puts the disc's path into the field, replacing what was
    // typed, and it asks to connect.
    EXPECT_EQ(v.menu.path_text, v.menu.discs[0].second);
    // A later request of the frame wins: the label, then Browse.
    v.gui.frame(v.body());
    const ImGuiWindow* window = v.gui.window(kConnectTitle);
    const GuiHarness::Sweep labels = v.gui.sweep(kConnectTitle, v.body());
    const ImVec2 at = labels.at(GuiHarness::id(window, "Morvek 2 (Japan)##disc-1")).at;
    // Hover, press and release are spread over three frames so that the label's click and the
    // queued activation of Browse meet in the last one.
    v.gui.frame(v.body(), at);
    v.gui.frame(v.body(), at, true);
    v.gui.make_current();
    ImGui::ActivateItem(GuiHarness::id(window, "Browse\xE2\x80\xA6"));
    v.results.clear();
    v.gui.frame(v.body(), at);
    // One request fits in a frame. Here the later widget overrides the earlier one, but the
    // label's change to the path field remains, as the next check shows.
    EXPECT_EQ(v.results, std::vector<Request>{Action{Action::Browse{}}});
    EXPECT_EQ(v.menu.path_text, japan_text) << "the label's click happened too";
}

TEST_F(Morvek2Launcher, TheViewsWidths) {
    struct Case {
        float screen, view, field, import;
    };
    // The figures follow the screen less 32, held between 240 and 540 for the view and between 240
    // and 520 for the import form. The path field is 150 narrower than the view but at least 100.
    // A screen of 300 gives 268 and 118; one of 271 would give 239 and is held at 240, with the
    // field at 100.
    for (const Case& c : {Case{300, 268, 118, 268}, Case{271, 240, 100, 240}, Case{200, 240, 100, 240},
                          Case{1280, 540, 390, 520}}) {
        SCOPED_TRACE(c.screen);
        Views v(c.screen, 600);
        v.menu.discs_loaded = true;
        const GuiHarness::Sweep sweep = v.gui.sweep(kConnectTitle, v.body());
        const ImGuiWindow* window = v.gui.window(kConnectTitle);
        EXPECT_EQ(window->Size.x, c.view);
        const ImGuiID field = GuiHarness::id(window, "##connect-path");
        // On the screen of 200 the view is wider than the screen, so the mouse cannot cross all of
        // it and the field is not measured there.
        if (c.screen >= c.view) {
            ASSERT_TRUE(sweep.contains(field));
            // The extent is counted in whole pixels, so it may differ from the field's width by
            // one.
            EXPECT_NEAR(v.extent(field, sweep.at(field).at), c.field, 1.0f);
        }
        v.menu.importing_title = true;
        v.text();
        EXPECT_EQ(v.gui.window(kWindowTitle)->Size.x, c.import);
    }
}

TEST_F(Morvek2Launcher, TheScrollAreaStopsAboveTheScreensBottom) {
    Views v(600, 220);
    v.menu.discs_loaded = true;
    // A notice this long needs more height than the screen has, which forces the view to scroll.
    v.menu.notice = std::string(2000, 'n');
    v.text();
    const ImGuiWindow* window = v.gui.window(kConnectTitle);
    // The scroll area may take 160 of the 220 pixels; the title bar and the padding above and
    // below come on top, and 1 is left for rounding.
    EXPECT_LE(window->Size.y, 160 + window->TitleBarHeight() + 2 * window->WindowPadding.y + 1);
    // A scroll range above zero shows that the text really was too tall, so the bound on the
    // height was put to the test.
    EXPECT_GT(window->ScrollMax.y, 0);
}

TEST_F(Morvek2Launcher, TheTitleImportForm) {
    Views v(640, 480);
    v.menu.importing_title = true;
    v.menu.notice = "This disc is connected. The native title menu currently requires the Japanese edition.";
    EXPECT_EQ(v.text(),
              "Morvek 2\n"
              "Import your Japanese Morvek 2 disc to open its title menu and campaign.\n"
              "{ CUE, disc folder or archive path }\n"
              "[ Browse\xE2\x80\xA6 ] [ Import disc ]\n"
              "This disc is connected. The native title menu currently requires the Japanese edition.\n"
              "--------------------------------\n"
              "[ \xE2\x97\x80 Kelvash Dravel \xC2\xB7 Left / Right \xE2\x96\xB6 ]\n");
    // Over a black screen, without a close box.
    const std::vector<GuiHarness::Command> background = v.gui.background();
    ASSERT_FALSE(background.empty());
    ASSERT_FALSE(background[0].quads.empty());
    // The first quad of the background list lies beneath whatever else is drawn there. It has to
    // cover the full screen of 640 by 480 in opaque black, so that nothing behind the form shows
    // through.
    const GuiHarness::Quad black = background[0].quads[0];
    EXPECT_EQ(black.min.x, 0);
    EXPECT_EQ(black.min.y, 0);
    EXPECT_EQ(black.max.x, 640);
    EXPECT_EQ(black.max.y, 480);
    EXPECT_EQ(black.color, IM_COL32(0, 0, 0, 255));
    const GuiHarness::Sweep sweep = v.gui.sweep(kWindowTitle, v.body());
    EXPECT_FALSE(sweep.contains(v.gui.window(kWindowTitle)->GetID("#CLOSE")));
    EXPECT_EQ(v.activate("Browse\xE2\x80\xA6"), (Action{Action::Browse{}}));
    EXPECT_EQ(v.activate("Import disc"), (Action{Action::Connect{}}));
    // The form has no close box, so this button gives the Close request instead.
    EXPECT_EQ(v.activate("\xE2\x97\x80 Kelvash Dravel \xC2\xB7 Left / Right \xE2\x96\xB6"), (Action{Action::Close{}}));
}

}  // namespace
}  // namespace morvek_pc::morvek2::menu
