/*
 * Checks the randomizer's preference file, its text and list helpers, and its ImGui window with
 * GoogleTest, without a visible screen. The preference tests build an `Editor` on a path in a
 * temporary folder and compare its fields and the file. Most window tests go through `Rig`, whose
 * frame function hands the current catalog, run and plan to `Editor::show` and keeps the event
 * that comes back. A test changes the rig's members, draws a frame or clicks a widget found by its
 * ImGui id, then reads the drawn text, the setup or the event. Widgets have to be drawn before
 * they can be found, so the helpers draw frames before they look.
 */
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/randomizer/menu.h"
#include "tests/support/fake_zenity.h"
#include "tests/support/files.h"
#include "tests/support/gui_harness.h"
#include "tests/support/process.h"
#include "tests/support/randomizer_catalog.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::randomizer::menu {
namespace {

using config::Document;
using morvek_test::GuiHarness;

// Expected, word for word, when a file's content is refused. A path that cannot be read at all
// gives a different notice, which `ReadingTable` checks by its prefix.
constexpr const char* kUnreadable = "Could not read randomizer preferences; using defaults";

Catalog main_catalog() { return morvek_test::sample_main_catalog(); }

// Stage 13 is left out on purpose of the lookups: `stage_name` is asked for it to get the text for
// a stage the catalog lacks.
Catalog second_catalog() {
    return morvek_test::randomizer_catalog(
        {{"morvek2-jp:brenomar", "Brennomar", Group::Players}, {"morvek2-jp:quira", "Quira", Group::Players},
         {"morvek2-jp:vendaryo", "Vendaryo", Group::Players}, {"morvek2:guard", "Guard", Group::Guards}},
        {{0, "Vendaryo training"}, {1, "Vendaryo 1"}, {11, "Quira training"}, {12, "Quira 1"}, {100, "M1 Dojo"},
         {101, "M1 Castle"}},
        Source::morvek2());
}

// Goes through the same codec types as the preferences, so the table's valid files follow the
// format without hand-written JSON. An empty `current` stands for no run in progress.
std::string saved_text(const generate::Run& setup, const std::optional<generate::Run>& current) {
    return morvek_assets::codec::pretty(morvek_assets::codec::to_json(Saved{setup, current}));
}

generate::Run second_run() { return generate::Run{Document::for_source(Source::morvek2()), 0}; }

// A window of the editor over a catalog in a headless GUI, with widgets
// found by id where the pointer first hovers them.
struct Rig {
    // Declared before `editor`, whose initializer uses its path: members are built in the order of
    // declaration and destroyed in reverse, so the folder also outlives the editor.
    morvek_test::TempDir home;
    Editor editor = Editor::create(home.path() / "randomizer.json");
    // Emptied by a test to pose the window before the catalog has arrived; `show` then gets a null
    // pointer.
    std::optional<Catalog> catalog = main_catalog();
    // The banner of a running round needs both `run` and `plan`; with either one empty, `body`
    // passes no active run.
    std::optional<generate::Run> run;
    std::optional<generate::Plan> plan;
    bool persist = false;
    // The last event returned by any frame. Frames without an event leave it alone, so a test that
    // expects none has to reset it after an earlier one.
    std::optional<Event> event;
    // The same 1280 by 720 bounds the pointer search in `find`; the two have to change together.
    GuiHarness gui{1280, 720};

    Rig() { editor.open = true; }
    // The function captures the rig by pointer and reads its members on every call, so a change
    // made between two frames shows in the next one. `Active` holds pointers into `run` and
    // `plan`, which therefore must stay in place during the call.
    GuiHarness::Body body() {
        return [this] {
            std::optional<Active> active;
            if (run && plan) active = Active{&*run, &*plan};
            if (auto chosen = editor.show(*gui.context(), catalog ? &*catalog : nullptr, active, persist))
                event = std::move(chosen);
        };
    }
    std::string text() { return gui.text(body()); }
    ImGuiWindow* window() { return gui.window(kWindowTitle); }
    // Draws a frame first so that the child windows belong to the current state. The result is
    // null when no child's name contains "##page".
    ImGuiWindow* page() {
        gui.frame(body());
        for (ImGuiWindow* c : gui.children(window()))
            if (std::string(c->Name).find("##page") != std::string::npos) return c;
        return nullptr;
    }
    // Where the widget of `id` in `holder` reacts to the pointer.
    std::optional<ImVec2> find(ImGuiWindow* holder, ImGuiID id) {
        // Tries a grid of points, row by row, and draws one frame for each, because ImGui sets
        // `HoveredId` only while widgets are drawn. The grid is 10 pixels wide and 4 high, so a
        // smaller widget can be missed. A window filling the screen costs up to 128 × 180 = 23,040
        // frames, hence a search for an absent widget is the slowest.
        if (!holder) return std::nullopt;
        const float right = std::min(holder->Pos.x + holder->Size.x, 1280.0f);
        const float bottom = std::min(holder->Pos.y + holder->Size.y, 720.0f);
        for (float y = std::max(holder->Pos.y, 0.0f) + 2; y < bottom; y += 4)
            for (float x = std::max(holder->Pos.x, 0.0f) + 2; x < right; x += 10) {
                // These frames only move the pointer and press nothing, so searching changes no
                // setting by a click.
                gui.frame(body(), ImVec2(x, y));
                if (gui.context()->HoveredId == id) return ImVec2(x, y);
            }
        return std::nullopt;
    }
    // A click on the window's own widget (the tab bar, start row, saved
    // run), or on the running-round banner's.
    void press(const char* label) {
        // Two frames let a window or banner that has just appeared take its size before its
        // children are listed and searched.
        gui.frame(body());
        gui.frame(body());
        // The window itself is the default. The banner is a child window, and ImGui seeds ids with
        // the window's own, so the same label has another id there; the child is chosen only if
        // the label is really found in it.
        ImGuiWindow* holder = window();
        for (ImGuiWindow* c : gui.children(window()))
            if (std::string(c->Name).find("##running") != std::string::npos &&
                find(c, GuiHarness::id(c, label)))
                holder = c;
        const auto at = find(holder, GuiHarness::id(holder, label));
        // A fatal assertion returns from this helper alone: the calling test goes on without the
        // click, and its later checks may fail as well.
        ASSERT_TRUE(at) << label;
        gui.click(*at, body());
    }
    // A click on a widget of the page, under the pushed ids.
    void press_on_page(const char* label, std::vector<std::string> scopes = {}) {
        ImGuiWindow* p = page();
        ASSERT_NE(p, nullptr);
        ImGuiID seed = p->ID;
        for (const std::string& s : scopes) seed = ImHashStr(s.c_str(), 0, seed);
        const auto at = find(p, ImHashStr(label, 0, seed));
        ASSERT_TRUE(at) << label;
        gui.click(*at, body());
    }
    // The lookup of `press_on_page` without the click or the assertion, for widgets a test wants
    // to examine first.
    std::optional<ImVec2> on_page(const char* label, std::vector<std::string> scopes) {
        ImGuiWindow* p = page();
        if (!p) return std::nullopt;
        ImGuiID seed = p->ID;
        for (const std::string& s : scopes) seed = ImHashStr(s.c_str(), 0, seed);
        return find(p, ImHashStr(label, 0, seed));
    }
};

// Each row gives a file's content, the game that opens it, and the notice and round expected. The
// valid files have rounds other than 0, so a round of 0 after a notice shows that the defaults
// were used.
TEST(RandomizerPreferences, ReadingTable) {
    const std::string main_file = saved_text(generate::Run{Document{}, 4}, std::nullopt);
    generate::Run other_current = second_run();
    // The setup alone would be valid for the main game. The foreign current run makes the whole
    // file refused, so the round comes back as 0 and not 2.
    const std::string other_game_current = saved_text(generate::Run{Document{}, 2}, other_current);
    generate::Run bad_seed{Document{}, 7};
    // An empty seed is no reason to drop the file: it loads with round 7, and the window reports
    // the seed later.
    bad_seed.document.seed = "";
    std::string padded = main_file;
    // Spaces after a JSON value are legal, so the two padded files differ from the good one in
    // length only: one ends exactly at the limit, the other one byte past it.
    padded.resize(kPreferencesLimit, ' ');
    std::string too_long = main_file;
    too_long.resize(kPreferencesLimit + 1, ' ');
    struct Case {
        const char* name;
        // Empty means that no file is written, which is different from a file with nothing in it.
        std::optional<std::string> file;
        Source source;
        std::string notice;
        uint32_t round;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt, Source::main_game(), "", 0},
        {"no file, second game", std::nullopt, Source::morvek2(), "", 0},
        {"main game's file", main_file, Source::main_game(), "", 4},
        {"main game's file in the second game", main_file, Source::morvek2(), kUnreadable, 0},
        {"a current run of the other game", other_game_current, Source::main_game(), kUnreadable, 0},
        {"an invalid seed is taken", saved_text(bad_seed, std::nullopt), Source::main_game(), "", 7},
        {"131,072 bytes", padded, Source::main_game(), "", 4},
        {"131,073 bytes", too_long, Source::main_game(), kUnreadable, 0},
        {"an unknown key", R"({"setup": {"document": {}, "round": 0}, "current": null, "extra": 1})",
         Source::main_game(), kUnreadable, 0},
        {"not JSON", "{", Source::main_game(), kUnreadable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        morvek_test::TempDir home;
        const auto path = home.path() / "prefs.json";
        if (c.file) morvek_test::write_text(path, *c.file);
        const Editor e = Editor::for_source(path, c.source);
        EXPECT_EQ(e.notice, c.notice);
        EXPECT_EQ(e.setup.round, c.round);
        // The files that load in this table are all for the main game. In the other rows, refused
        // or without a file, the editor has to hold the format of the game that opened it.
        EXPECT_EQ(e.setup.document.format, c.notice.empty() && c.file ? "morvek-randomizer" : c.source.format());
        EXPECT_FALSE(e.open);
        EXPECT_EQ(e.tab, 0);
        EXPECT_EQ(e.path, path);
        // A missing file is an ordinary first start: full defaults, no saved run and no notice.
        if (!c.file) {
            EXPECT_EQ(e.setup.document, Document::for_source(c.source));
            EXPECT_EQ(e.setup.document.seed, "morning-ninja");
            EXPECT_FALSE(e.current.has_value());
        }
    }
    // The defaults come from the game asked for, so the second game starts in Japanese.
    EXPECT_EQ(Editor::for_source("/nonexistent/x.json", Source::morvek2()).setup.document.rules.language,
              config::Language::Japanese);
    // A path that cannot be read as a file.
    morvek_test::TempDir home;
    // A folder exists but cannot be read as a file. Only the start of the notice is compared,
    // `rfind` at position 0 being a prefix test; the rest is printed if it fails.
    const Editor folder = Editor::create(home.path());
    EXPECT_EQ(folder.notice.rfind("Randomizer preferences: ", 0), 0u) << folder.notice;
    EXPECT_EQ(folder.setup, (generate::Run{Document{}, 0}));
}

TEST(RandomizerPreferences, SavingStartingAndShowcases) {
    morvek_test::TempDir home;
    // The folder "sub" does not exist yet, so the save also has to create the parent folder.
    Editor e = Editor::create(home.path() / "sub" / "randomizer.json");
    // The edited setup differs from the started run in both round and seed, so mixing up the two
    // in memory or in the file would be noticed.
    e.setup.round = 9;
    e.setup.document.seed = "s\u00e9ed";
    e.notice = "kept";
    generate::Run started{Document{}, 3};
    started.document.seed = "started";
    e.open = true;
    // Starting closes the window, records the run as current and writes the file, while the setup
    // being edited and the notice stay as they were.
    e.started(started);
    EXPECT_FALSE(e.open);
    EXPECT_EQ(e.current, std::optional(started));
    EXPECT_EQ(e.notice, "kept");
    // Written as python3 writes the same document with two-space indents.
    const std::string written = morvek_test::read_text(e.path);
    // Python parses the file and dumps it again; "True" means the text is equal to the
    // byte-for-byte layout, with no newline at the end. `ensure_ascii=False` requires the accented
    // letter to be written as itself, and the assertion on `list(d)` fixes the order of the two
    // keys.
    morvek_test::write_text(home.path() / "check.py",
                            "import json,sys\nt=open(sys.argv[1],encoding='utf-8').read()\nd=json.loads(t)\n"
                            "assert list(d)==['setup','current'],list(d)\n"
                            "sys.stdout.write(str(json.dumps(d,indent=2,ensure_ascii=False)==t))\n");
    EXPECT_EQ(morvek_test::run({"/usr/bin/python3", (home.path() / "check.py").string(), e.path.string()}).out,
              "True");
    const Editor back = Editor::create(e.path);
    EXPECT_EQ(back.setup, e.setup);
    EXPECT_EQ(back.current, e.current);
    EXPECT_EQ(back.notice, "");

    // A path under a file cannot be written: the state stays.
    morvek_test::write_text(home.path() / "file", "x");
    // A regular file stands where a folder would be needed. The failed save is reported, but the
    // run still counts as current in memory.
    Editor blocked = Editor::create(home.path() / "file" / "randomizer.json");
    blocked.started(started);
    EXPECT_EQ(blocked.notice.rfind("Could not save randomizer preferences: ", 0), 0u) << blocked.notice;
    EXPECT_EQ(blocked.current, std::optional(started));

    // A showcase poses the window without saving; closing keeps the setup.
    const std::string before = morvek_test::read_text(e.path);
    e.share = "typed";
    // With `false` the window only closes. With `true` the setup, tab and share text are replaced,
    // and the current run and notice are cleared, all without touching the file.
    e.stage_showcase(started, false, 5);
    EXPECT_FALSE(e.open);
    EXPECT_EQ(e.setup.round, 9u);
    EXPECT_EQ(e.share, "typed");
    EXPECT_EQ(e.notice, "kept");
    e.stage_showcase(started, true, 5);
    EXPECT_TRUE(e.open);
    EXPECT_EQ(e.setup, started);
    EXPECT_FALSE(e.current.has_value());
    EXPECT_EQ(e.tab, 5);
    EXPECT_EQ(e.share, started.export_text());
    EXPECT_EQ(e.notice, "");
    EXPECT_EQ(morvek_test::read_text(e.path), before);
}

TEST(RandomizerMenu, NewSeedsAndStageNames) {
    using namespace std::chrono;
    // The seed is "ninja-" followed by the nanoseconds since the epoch in hexadecimal, so a fixed
    // time point gives a fixed seed.
    const system_clock::time_point at{duration_cast<system_clock::duration>(nanoseconds(0x17f2a3b4c5d6e7ULL))};
    EXPECT_EQ(new_seed(at), new_seed(at));
    EXPECT_EQ(new_seed(at), "ninja-17f2a3b4c5d6e7");
    // A time before the epoch counts as 0 instead of wrapping round to a huge number.
    EXPECT_EQ(new_seed(system_clock::time_point{} - hours(1)), "ninja-0");
    Document d;
    // The latest time gives the longest seed, which still has to pass the document's own check.
    d.seed = new_seed(system_clock::time_point::max());
    EXPECT_TRUE(d.validate_format().ok());

    const Catalog m = main_catalog(), s = second_catalog();
    // The main game puts the mission number before the stage's name and falls back to "Unknown",
    // as for stage 4. The second game uses the catalog's name alone, with a different fallback.
    EXPECT_EQ(stage_name(m, 0), "Training \u00b7 Training");
    EXPECT_EQ(stage_name(m, 2), "Mission 2 \u00b7 Castle");
    EXPECT_EQ(stage_name(m, 4), "Mission 4 \u00b7 Unknown");
    EXPECT_EQ(stage_name(s, 12), "Quira 1");
    EXPECT_EQ(stage_name(s, 13), "Unavailable mission");
}

TEST(RandomizerMenu, TrainingStagesListsAndPresets) {
    // All stages have the same name, so the number alone can make one a training stage.
    std::vector<Stage> native;
    for (uint64_t n = 0; n <= 32; ++n) native.emplace_back(n, "N");
    for (uint64_t n : {99, 100, 101}) native.emplace_back(n, "N");
    const Catalog s = morvek_test::randomizer_catalog({}, native, Source::morvek2());
    EXPECT_EQ(training_stages(s), (std::set<uint64_t>{0, 11, 22, 99, 100}));
    EXPECT_EQ(training_stages(main_catalog()), (std::set<uint64_t>{0}));
    // Stage 0 is not reported when the catalog lacks it: the result holds only stages that exist
    // there.
    EXPECT_EQ(training_stages(morvek_test::randomizer_catalog({}, {{1, "Dojo"}})), std::set<uint64_t>{});

    // By display name, whatever the keys; the role's flag and a search
    // without regard to case.
    const Catalog named = morvek_test::randomizer_catalog(
        {{"a", "Zed"}, {"b", "Ann"}, {"c", "anna", Group::Guards, false, true}, {"d", "Bob", Group::Guards, true, false}},
        {{1, "Dojo"}});
    // `listed` returns pointers to entries, so the catalog has to outlive the list; here both are
    // locals of the test.
    const auto keys = [](const std::vector<const Entry*>& list) {
        std::vector<std::string> out;
        for (const Entry* e : list) out.push_back(e->key);
        return out;
    };
    // "c" has only the second flag and "d" only the first, so each drops out of one of the two
    // lists. Sorting by key would have put "a" first.
    EXPECT_EQ(keys(listed(named, "", false)), (std::vector<std::string>{"b", "d", "a"}));
    EXPECT_EQ(keys(listed(named, "AN", true)), (std::vector<std::string>{"b", "c"}));

    // A preset starts from the game's defaults.
    config::Rules scavenger = *preset("Scavenger", Source::main_game());
    EXPECT_EQ(scavenger.blocked_stages, std::set<uint64_t>{0});
    EXPECT_EQ(scavenger.stages, config::Stages::Tour);
    EXPECT_EQ(scavenger.item_count, (config::Range{1, 2}));
    config::Rules bosses = *preset("Boss patrols", Source::morvek2());
    EXPECT_EQ(bosses.language, config::Language::Japanese);
    EXPECT_EQ(bosses.player_pool, (config::Pool{{Group::Bosses}, {}}));
    EXPECT_EQ(bosses.enemy_pool.groups, std::set<Group>{Group::Bosses});
    // An unknown preset name gives an empty result, which is why the known ones above can be
    // dereferenced directly.
    EXPECT_FALSE(preset("Calm", Source::main_game()).has_value());
}

TEST(RandomizerWindow, ClosedLoadingAndPlanLine) {
    Rig rig;
    // A closed editor draws nothing at all, so ImGui has never created its window and the lookup
    // gives null.
    rig.editor.open = false;
    EXPECT_EQ(rig.text(), "");
    EXPECT_EQ(rig.window(), nullptr);
    rig.editor.open = true;
    rig.catalog.reset();
    EXPECT_NE(rig.text().find("Loading the full disc catalog\u2026 Browser assets may still be prefetching."),
              std::string::npos);
    // While there is no catalog, a notice takes the place of the loading line and is not added to
    // it.
    rig.editor.notice = "Missing disc";
    const std::string refused = rig.text();
    EXPECT_NE(refused.find("Missing disc"), std::string::npos);
    EXPECT_EQ(refused.find("Loading"), std::string::npos);

    // An invalid seed: its message under the page, the start button off.
    rig.catalog = main_catalog();
    rig.editor.notice.clear();
    rig.editor.setup.document.seed = "";
    const std::string shown = rig.text();
    EXPECT_NE(shown.find("Seed must contain 1\u2013128 bytes of printable text"), std::string::npos);
    EXPECT_NE(shown.find("Start randomized run"), std::string::npos);
    rig.gui.frame(rig.body());
    // The sweep records the widgets with their place and whether they are enabled. The click that
    // follows at the button's place shows that a disabled button also sends no event.
    const auto sweep = rig.gui.sweep(kWindowTitle, rig.body());
    const auto start = sweep.find(GuiHarness::id(rig.window(), "Start randomized run"));
    ASSERT_NE(start, sweep.end());
    EXPECT_FALSE(start->second.enabled);
    rig.gui.click(start->second.at, rig.body());
    EXPECT_FALSE(rig.event.has_value());
    EXPECT_NE(shown.find("Version 1 \u00b7 " + rig.editor.setup.document.fingerprint() + " \u00b7 Esc / F7 closes"),
              std::string::npos);
}

// A window made smaller centres the randomizer on it again, where a place
// kept from the larger one would leave it partly off the screen; one the
// player moved stays put while the screen keeps its size.
TEST(RandomizerWindow, ItIsCentredAgainOnAResizedScreen) {
    Rig rig;
    rig.gui.resize_after_move(kWindowTitle, ImVec2(100, 20), rig.body(),
                              {ImVec2(800, 600), ImVec2(1024, 768), ImVec2(2560, 1080)},
                              [](const ImGuiWindow& window, ImVec2 screen) {
                                  // The window's centre may be a pixel off the screen's because of
                                  // rounding; on 800 by 600 it has to be near (400, 300).
                                  EXPECT_NEAR(window.Pos.x + window.Size.x / 2, screen.x / 2, 1);
                                  EXPECT_NEAR(window.Pos.y + window.Size.y / 2, screen.y / 2, 1);
                              });
}

TEST(RandomizerWindow, TheBannerButtons) {
    Rig rig;
    // Rounds count from 0 and are shown from 1, so the largest 32-bit value reads 4294967296. That
    // sum no longer fits in 32 bits and has to be made in a wider type.
    rig.run = generate::Run{Document{}, std::numeric_limits<uint32_t>::max()};
    rig.plan = generate::Plan{.mission = 3};
    const std::string shown = rig.text();
    EXPECT_NE(shown.find("Playing morning-ninja \u00b7 round 4294967296 \u00b7 Mission 3 \u00b7 Harbour \u00b7 " +
                         rig.run->document.fingerprint()),
              std::string::npos);
    EXPECT_NE(shown.find("Start edited setup (replaces this attempt)"), std::string::npos);
    // At the limit the button gives a notice and no event, since one more round would wrap to 0.
    rig.press("Next roll");
    EXPECT_FALSE(rig.event.has_value());
    EXPECT_EQ(rig.editor.notice, "Randomizer round limit reached");
    EXPECT_EQ(rig.run->round, std::numeric_limits<uint32_t>::max());
    rig.run->round = 4;
    // The window only asks for round 5; `run` stays at 4 because the caller is the one who applies
    // the event. That is why the retry below asks for round 4.
    rig.press("Next roll");
    EXPECT_EQ(rig.event, Event::start(generate::Run{Document{}, 5}));
    rig.press("Retry same roll");
    EXPECT_EQ(rig.event, Event::start(generate::Run{Document{}, 4}));
    rig.press("End randomizer");
    EXPECT_EQ(rig.event, Event{Event::End{}});
    // Cleared because the copy must send no event, and the one from "End randomizer" would still
    // be here.
    rig.event.reset();
    rig.editor.search = "gua";
    rig.press("Copy current run");
    EXPECT_FALSE(rig.event.has_value());
    EXPECT_EQ(rig.editor.tab, uint8_t(Tab::Share));
    // The text is that of the round being played, not of the setup being edited.
    EXPECT_EQ(rig.editor.share, rig.run->export_text());
    // The tab bar: a choice clears the search.
    rig.editor.search = "gua";
    rig.press("Enemies");
    EXPECT_EQ(rig.editor.tab, uint8_t(Tab::Enemies));
    EXPECT_EQ(rig.editor.search, "");
    // The edited setup starts, replacing the attempt.
    rig.press("Start edited setup (replaces this attempt)");
    EXPECT_EQ(rig.event, Event::start(rig.editor.setup));

    // Without a run, the saved one resumes from its start.
    rig.run.reset();
    // Round index 1 is displayed as round 2, yet the event carries the index unchanged.
    rig.editor.current = generate::Run{Document{}, 1};
    EXPECT_NE(rig.text().find("Saved run: morning-ninja \u00b7 round 2"), std::string::npos);
    rig.press("Resume mission from start");
    EXPECT_EQ(rig.event, Event::start(generate::Run{Document{}, 1}));
}

// With the keyboard navigating (the host turns it on while the window is
// open), Down walks the page's own widgets one by one, not past the page
// as one block to the start button.
TEST(RandomizerWindow, TheArrowsWalkThePagesWidgets) {
    Rig rig;
    ImGuiIO& io = rig.gui.io();
    // Without this flag ImGui ignores the arrow keys for moving the focus.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // The keys as the SDL back end maps them.
    for (const auto& [key, code] : {std::pair{ImGuiKey_DownArrow, SDL_SCANCODE_DOWN}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
                                   {ImGuiKey_Space, SDL_SCANCODE_SPACE}, {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
                                   {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE}, {ImGuiKey_Tab, SDL_SCANCODE_TAB}})
        io.KeyMap[key] = code;
    rig.gui.frame(rig.body());
    rig.gui.frame(rig.body());
    std::set<ImGuiID> focused;
    for (int i = 0; i < 3; ++i) {
        // Press and release each get a frame of their own, so ImGui sees three separate presses
        // and not one key held down.
        rig.gui.key(SDL_SCANCODE_DOWN, true);
        rig.gui.frame(rig.body());
        rig.gui.key(SDL_SCANCODE_DOWN, false);
        rig.gui.frame(rig.body());
        const ImGuiContext& g = *rig.gui.context();
        ASSERT_FALSE(g.NavDisableHighlight) << "the focus is drawn";
        ASSERT_NE(g.NavWindow, nullptr);
        EXPECT_NE(std::string_view(g.NavWindow->Name).find("##page"), std::string_view::npos)
            << i << ": " << g.NavWindow->Name;
        // Three different ids after three presses mean the focus neither stuck nor came back to an
        // earlier widget.
        focused.insert(g.NavId);
    }
    EXPECT_EQ(focused.size(), 3u) << "each press moves on";
}

TEST(RandomizerWindow, PersistSavesAChangedFrameOnly) {
    Rig rig;
    const std::filesystem::path file = rig.editor.path;
    // The click puts the keyboard focus in the seed field; the queued characters go there in the
    // next frame.
    rig.press_on_page("##seed");
    rig.gui.io().AddInputCharacter('x');
    rig.gui.frame(rig.body());
    // "morning-ninja" has 13 characters, so 14 and then 15 show one character arriving each time.
    // The text itself is not compared, as the caret's place depends on where the click landed.
    EXPECT_EQ(rig.editor.setup.document.seed.size(), 14u);
    EXPECT_FALSE(std::filesystem::exists(file));
    rig.persist = true;
    rig.gui.io().AddInputCharacter('y');
    rig.gui.frame(rig.body());
    EXPECT_EQ(rig.editor.setup.document.seed.size(), 15u);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Editor::create(file).setup, rig.editor.setup);
    // Unchanged frames write nothing.
    std::filesystem::remove(file);
    rig.gui.frame(rig.body());
    rig.gui.frame(rig.body());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(RandomizerWindow, PagesEditTheSetup) {
    Rig rig;
    // A reference into the live setup: clicks show up in it at once, and assignments to it are
    // drawn in the next frame.
    config::Rules& r = rig.editor.setup.document.rules;
    // Player: the health range comes back at 75–150; a second hero shows
    // "Invalid" in the main game.
    rig.editor.tab = uint8_t(Tab::Player);
    r.character = 2;
    EXPECT_NE(rig.text().find("Invalid"), std::string::npos);
    r.character = 1;
    rig.press_on_page("Randomize maximum HP");
    EXPECT_FALSE(r.health.has_value());
    // Switching off and on again restores 75 to 150 and does not bring back the 3 to 3 set here.
    r.health = config::Range{3, 3};
    rig.press_on_page("Randomize maximum HP");
    rig.press_on_page("Randomize maximum HP");
    EXPECT_EQ(r.health, (config::Range{75, 150}));
    // A model of a group outside the pool is listed but cannot change.
    r.player_pool.groups = {Group::Players, Group::Guards};
    // ImGui reports a disabled widget as hovered too, so the search finds it; `HoveredIdDisabled`
    // then tells that it cannot be used.
    const auto dog = rig.on_page("Dog", {"player-pool", "resource:dog"});
    ASSERT_TRUE(dog);
    rig.gui.frame(rig.body(), *dog);
    EXPECT_TRUE(rig.gui.context()->HoveredIdDisabled);
    rig.gui.click(*dog, rig.body());
    EXPECT_TRUE(r.player_pool.blocked.empty());
    rig.press_on_page("Guard", {"player-pool", "disc:7"});
    EXPECT_EQ(r.player_pool.blocked, std::set<std::string>{"disc:7"});
    // "Block all" with a search typed blocks every key, whatever the list
    // shows; with models as the player the plan then refuses.
    rig.editor.search = "her";
    r.player = config::Player::Models;
    rig.press_on_page("Block all", {"player-pool"});
    EXPECT_EQ(r.player_pool.blocked.size(), rig.catalog->entries.size());
    EXPECT_EQ(rig.editor.search, "her");
    const auto planned = rig.editor.setup.plan(*rig.catalog);
    ASSERT_FALSE(planned.ok());
    EXPECT_NE(rig.text().find(planned.error()), std::string::npos);
    rig.press_on_page("Allow all", {"player-pool"});
    // "Allow all" also undoes the narrowed groups set above, not just the blocked keys.
    EXPECT_EQ(r.player_pool, config::Pool::all());

    // Stages: "None" blocks all, the plan says so; a box unticked and
    // ticked again leaves the set as it was.
    rig.editor.tab = uint8_t(Tab::Stages);
    rig.press_on_page("None");
    // These are all the stages of the sample catalog, which has no stage 4.
    EXPECT_EQ(r.blocked_stages, (std::set<uint64_t>{0, 1, 2, 3, 5}));
    EXPECT_NE(rig.text().find("Allow at least one stage, including the chosen stage"), std::string::npos);
    rig.press_on_page("Skip training");
    // "Skip training" replaces the set with stage 0 alone; it does not add to the five stages
    // blocked before.
    EXPECT_EQ(r.blocked_stages, std::set<uint64_t>{0});
    // Items: the grapple alone, and the setup still plans.
    rig.editor.tab = uint8_t(Tab::Items);
    rig.press_on_page("Grapple only");
    // Item 0, the grapple, is the one left allowed. A range of 0 to 0 further item types must
    // still give a valid plan.
    EXPECT_EQ(r.blocked_items.size(), Source::main_game().items().size() - 1);
    EXPECT_FALSE(r.blocked_items.contains(0));
    EXPECT_EQ(r.item_types, (config::Range{0, 0}));
    EXPECT_FALSE(r.pickups);
    EXPECT_TRUE(rig.editor.setup.plan(*rig.catalog).ok());
    // Setup: a preset keeps the seed and says so.
    rig.editor.tab = uint8_t(Tab::Setup);
    // Left over on purpose: the preset has to replace the rules as a whole, so these stages must
    // be gone afterwards.
    r.blocked_stages = {1, 2};
    rig.press_on_page("Scavenger");
    EXPECT_EQ(r, *preset("Scavenger", Source::main_game()));
    EXPECT_EQ(rig.editor.setup.document.seed, "morning-ninja");
    EXPECT_EQ(rig.editor.notice, "Scavenger rules applied; the seed is unchanged");
    // A new seed begins a new series, so the round has to fall back from 6 to 0.
    rig.editor.setup.round = 6;
    rig.press_on_page("New seed");
    EXPECT_EQ(rig.editor.setup.document.seed.rfind("ninja-", 0), 0u);
    EXPECT_EQ(rig.editor.setup.round, 0u);
}

TEST(RandomizerWindow, AStageTickedAgainKeepsTheSet) {
    Rig rig;
    config::Rules& r = rig.editor.setup.document.rules;
    rig.editor.tab = uint8_t(Tab::Stages);
    r.blocked_stages = {0, 5};
    ImGuiWindow* p = rig.page();
    ASSERT_NE(p, nullptr);
    const int low = 3, high = 0;
    // The box's id is built from the stage number as two 32-bit halves, the low one first, then
    // the label. Stage 3 gives 3 and 0. Hashing the halves in the other order would give an id
    // that matches no widget.
    const ImGuiID id =
        ImHashStr("Mission 3 \u00b7 Harbour", 0, ImHashData(&high, sizeof(high), ImHashData(&low, sizeof(low), p->ID)));
    const auto box = rig.find(p, id);
    ASSERT_TRUE(box);
    rig.gui.click(*box, rig.body());
    EXPECT_EQ(r.blocked_stages, (std::set<uint64_t>{0, 3, 5}));
    rig.gui.click(*box, rig.body());
    EXPECT_EQ(r.blocked_stages, (std::set<uint64_t>{0, 5}));
}

TEST(RandomizerWindow, RangeEditorKeepsItsBoundsOrdered) {
    GuiHarness gui(640, 200);
    config::Range value{3, 6};
    const auto body = [&] {
        // A fixed place and size keep the positions found by the sweep valid for the drag and the
        // click.
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({640, 200});
        ImGui::Begin("Range", nullptr, ImGuiWindowFlags_NoDecoration);
        range("Types", value, 0, 9);
        ImGui::End();
    };
    const auto sweep = gui.sweep("Range", body);
    const ImGuiID scope = ImHashStr("Types", 0, gui.window("Range")->ID);
    const auto min = sweep.find(ImHashStr("##min", 0, scope));
    const auto max = sweep.find(ImHashStr("##max", 0, scope));
    ASSERT_NE(min, sweep.end());
    ASSERT_NE(max, sweep.end());
    // Dragged far right: clamped at 9, the maximum following.
    const ImVec2 at = min->second.at;
    // The button goes down at the widget and stays down while the pointer moves on in steps, as a
    // real drag does; the frame after the loop releases it.
    for (float dx : {0.0f, 10.0f, 60.0f, 200.0f}) gui.frame(body, ImVec2(at.x + dx, at.y), true);
    gui.frame(body, ImVec2(at.x + 200, at.y), false);
    // The minimum rises from 3 to its upper limit 9, passing the maximum of 6, which is pulled up
    // to 9 as well.
    EXPECT_EQ(value, (config::Range{9, 9}));
    // Typed 2 in the maximum (Ctrl+click to type): the minimum follows.
    gui.io().KeyMap[ImGuiKey_Enter] = 13;
    gui.io().KeyCtrl = true;
    gui.click(max->second.at, body);
    // ImGui's text fields ignore characters typed while Ctrl is held, so it has to be released
    // before the 2.
    gui.io().KeyCtrl = false;
    gui.io().AddInputCharacter('2');
    gui.frame(body);
    // Enter commits the typed 2 as the maximum, and the minimum drops from 9 to 2 to keep the
    // range ordered.
    gui.key(13, true);
    gui.frame(body);
    gui.key(13, false);
    gui.frame(body);
    EXPECT_EQ(value, (config::Range{2, 2}));
}

TEST(RandomizerWindow, PreviewTexts) {
    Rig rig;
    config::Rules& r = rig.editor.setup.document.rules;
    rig.editor.tab = uint8_t(Tab::Preview);
    // Stage, layout, difficulty and hero are all fixed, so the preview's lines can be compared as
    // exact text.
    r.stages = config::Stages::Chosen;
    r.mission = 2;
    r.layout = 2;
    r.difficulty = 2;
    r.player = config::Player::Chosen;
    r.character = 1;
    r.health.reset();
    // A range with equal ends is shown as the single value 150%.
    r.sight = {150, 150};
    r.infinite_items = true;
    r.keep_grapple = true;
    r.protect_story = false;
    // Planned separately from the window, so the inventory tells below which items the preview
    // must leave out.
    const generate::Plan p = rig.editor.setup.plan(*rig.catalog).value();
    const std::string shown = rig.text();
    EXPECT_NE(shown.find("Mission 2 \u00b7 Castle"), std::string::npos);
    EXPECT_NE(shown.find("Roll 1 \u00b7 Layout 2 \u00b7 Hard difficulty"), std::string::npos);
    EXPECT_NE(shown.find("Player: Quira \u00b7 story: Quira"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Maximum HP: Original \u00b7 detection: 150%"), std::string::npos);
    EXPECT_NE(shown.find("Grappling hook \u00d7 unlimited"), std::string::npos);
    // Item 0 is the grapple, checked just above. Items the plan gives none of must not appear with
    // a count.
    for (size_t i = 1; i < p.inventory.size(); ++i)
        if (p.inventory[i] == 0) {
            EXPECT_EQ(shown.find(std::string(Source::main_game().items()[i].second) + " \u00d7"), std::string::npos);
        }
    EXPECT_NE(shown.find("2 enemy models eligible \u00b7 Story actors may change"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Story actors use the rolled bodies"), std::string::npos) << "only on the Enemies page";
    // The chosen stage 2 is among the blocked ones, so the reason is shown in place of the whole
    // preview.
    r.blocked_stages = {0, 1, 2, 3, 5};
    const std::string refused = rig.text();
    EXPECT_NE(refused.find("Allow at least one stage, including the chosen stage"), std::string::npos);
    EXPECT_EQ(refused.find("Starting equipment"), std::string::npos);

    // A second-game chapter's hero is the story's.
    rig.catalog = second_catalog();
    rig.editor.setup = second_run();
    rig.editor.setup.document.rules.mission = 12;
    // Hero 0 is chosen, yet the story's hero for stage 12 is still named as Quira.
    rig.editor.setup.document.rules.character = 0;
    rig.editor.setup.document.rules.player = config::Player::Chosen;
    const std::string second = rig.text();
    EXPECT_NE(second.find("Quira 1"), std::string::npos);
    EXPECT_NE(second.find("story: Quira"), std::string::npos) << second;
    EXPECT_NE(second.find("Authored native areas"), std::string::npos);
    EXPECT_NE(second.find("Native JP missions keep their story hero"), std::string::npos);
}

TEST(RandomizerWindow, SharingByTextAndFiles) {
    Rig rig;
    rig.editor.tab = uint8_t(Tab::Share);
    rig.editor.setup.round = 3;
    rig.press_on_page("Export setup / copy");
    EXPECT_EQ(rig.editor.share, rig.editor.setup.export_text());
    EXPECT_EQ(rig.editor.notice, "Seed document copied; it is also available below");
    // The other game's document is refused; the setup stays.
    const generate::Run before = rig.editor.setup;
    // The text is well formed, so it is refused for its game alone.
    rig.editor.share = second_run().export_text();
    rig.press_on_page("Import text below");
    EXPECT_EQ(rig.editor.notice, "This seed is for the other game. Open its randomizer to use it.");
    EXPECT_EQ(rig.editor.setup, before);
    // A bare document is round 0, the text left as typed.
    Document bare;
    bare.seed = "bare";
    rig.editor.share = bare.pretty();
    rig.press_on_page("Import text below");
    // The document carries no round, so the round goes from 3 to 0 and is not kept from the
    // earlier setup.
    EXPECT_EQ(rig.editor.setup, (generate::Run{bare, 0}));
    EXPECT_EQ(rig.editor.share, bare.pretty());
    EXPECT_EQ(rig.editor.notice, "Imported seed and all rules. Preview or start when ready.");

    // Files through the dialogs.
    const std::filesystem::path seed = rig.home.path() / "picked.json";
    {
        // The script prints the chosen path as the dialog would, and the fake records its
        // arguments, so the suggested file name and the filter can be checked. It lasts for this
        // block only.
        morvek_test::FakeZenity zenity("printf '%s\\n' '" + seed.string() + "'");
        rig.press_on_page("Save file\u2026");
        EXPECT_EQ(morvek_test::read_text(seed), rig.editor.setup.export_text());
        EXPECT_EQ(rig.editor.notice, "Seed file saved");
        EXPECT_NE(zenity.args().find("morvek-randomizer.json"), std::string::npos) << zenity.args();
        EXPECT_NE(zenity.args().find("Randomizer seed"), std::string::npos) << zenity.args();
        generate::Run opened{Document{}, 11};
        morvek_test::write_text(seed, opened.export_text());
        // Emptied so that the text found afterwards can only come from the opened file. Opening a
        // file fills the share box, while importing pasted text leaves it as typed.
        rig.editor.share.clear();
        rig.press_on_page("Open file\u2026");
        EXPECT_EQ(rig.editor.setup, opened);
        EXPECT_EQ(rig.editor.share, opened.export_text());
        EXPECT_EQ(rig.editor.notice, "Imported seed file");
        // Past the import's limit the file is refused before it is read whole.
        std::string large = opened.export_text();
        // One byte past the limit, padded with harmless spaces, so the size alone is the reason
        // for the refusal.
        large.resize(config::kImportLimit + 1, ' ');
        morvek_test::write_text(seed, large);
        rig.press_on_page("Open file\u2026");
        EXPECT_EQ(rig.editor.notice, "Seed document exceeds 64 KiB");
        EXPECT_EQ(rig.editor.setup, opened);
    }
    {
        // A failing exit status means the dialog was cancelled: it is not an error, and the old
        // notice stays.
        morvek_test::FakeZenity cancel("exit 1");
        rig.editor.notice = "before";
        rig.press_on_page("Open file\u2026");
        EXPECT_EQ(rig.editor.notice, "before");
    }
}

}  // namespace
}  // namespace morvek_pc::randomizer::menu
