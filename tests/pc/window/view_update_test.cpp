// The per-frame update's plain rules: the presentation time, the light-source
// cut, the shadow decision, the debug tools' reading, the labels' texts and
// the window title.
#include "pc/window/view/update.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pc/debug/debug.h"
#include "pc/settings/graphics.h"

namespace {

namespace view = morvek_pc::window::view;
using morvek_pc::lighting::Source;
using morvek_pc::settings::weather::WeatherMode;

// Builds n sources labelled prefix0 to prefix(n-1) with the second member left default, so after a
// cut a label tells both the group an entry came from and its place in that group.
std::vector<Source> named(const std::string& prefix, size_t n) {
    std::vector<Source> out;
    for (size_t i = 0; i < n; ++i) out.push_back({prefix + std::to_string(i), {}});
    return out;
}

TEST(ViewUpdate, ThePresentationTimeIsOneUpdateBehindAndNeverNegative) {
    struct Case {
        std::optional<float> preview;
        uint64_t tick;
        float alpha;
        float seconds;
    };
    // Without a preview the expected time is (tick - 1 + alpha) / 30, held at zero: tick 31 with
    // alpha 0 gives 30 / 30 = 1 s, tick 30 with alpha 0.5 gives 29.5 / 30. Tick 0 stays at 0 even
    // with alpha 0.5, where the bare formula would go negative. The last row shows that a preview
    // time replaces the clock altogether: 2.5 comes back whatever tick 900 and alpha say.
    for (const Case c : {Case{std::nullopt, 0, 0.0f, 0.0f}, Case{std::nullopt, 0, 0.5f, 0.0f},
                         Case{std::nullopt, 1, 0.0f, 0.0f}, Case{std::nullopt, 31, 0.0f, 1.0f},
                         Case{std::nullopt, 121, 0.0f, 4.0f}, Case{std::nullopt, 30, 0.5f, 29.5f / 30.0f},
                         Case{2.5f, 900, 0.25f, 2.5f}})
        EXPECT_FLOAT_EQ(view::presentation_time(c.preview, c.tick, c.alpha), c.seconds) << c.tick << " " << c.alpha;
    // Far into a session the sum is taken in f64 before the one rounding.
    const uint64_t late = 30ull * 3600 * 24 * 400 + 1;
    // The tick stands for 400 days at 30 updates a second, giving 34,560,000 s. Floats of that
    // size lie 4 apart, so the comparison is exact here; EXPECT_FLOAT_EQ would let a result 16 s
    // off pass.
    EXPECT_EQ(view::presentation_time(std::nullopt, late, 0.0f), float(double(late - 1) / 30.0));
}

TEST(ViewUpdate, LightSourcesKeepTheirPrecedenceAndAreCutTo256) {
    // The groups are joined in the order they are filled here. After their own caps they take 2 +
    // 40 + 2 + 200 = 244 places, which leaves 12 of the 256 for the 20 selected sources.
    view::FrameSources s;
    s.lightning = named("lightning", 2);
    s.sparks = named("spark", 40);
    s.flashes = named("flash", 5);
    s.gunfire = named("gun", 300);
    s.selected = named("selected", 20);
    const std::vector<Source> cut = view::cut_sources(s);
    // An ASSERT, since the fixed indices below would read past the end of a shorter vector.
    ASSERT_EQ(cut.size(), 256u);
    // Each index checked is a border between groups: lightning fills 0 to 1, sparks 2 to 41,
    // flashes 42 to 43, gunfire 44 to 243 and the selected set 244 to 255. A changed order or
    // group cap shifts these labels.
    EXPECT_EQ(cut[0].label, "lightning0");
    EXPECT_EQ(cut[2].label, "spark0");
    EXPECT_EQ(cut[42].label, "flash0");
    EXPECT_EQ(cut[43].label, "flash1");
    EXPECT_EQ(cut[44].label, "gun0") << "two flashes at most";
    EXPECT_EQ(cut[243].label, "gun199") << "200 gunfire lights at most";
    EXPECT_EQ(cut[244].label, "selected0");
    EXPECT_EQ(cut[255].label, "selected11") << "the selected set loses its tail";

    // Under the cap every group is there, the selected set last.
    view::FrameSources few;
    // The group caps hold even when the total is far below 256: 3 flashes become 2 and 250 gunfire
    // lights become 200, so gunfire ends at index 201 and all three selected sources follow.
    few.flashes = named("flash", 3);
    few.gunfire = named("gun", 250);
    few.selected = named("selected", 3);
    const std::vector<Source> all = view::cut_sources(few);
    ASSERT_EQ(all.size(), 2u + 200u + 3u) << "gunfire capped at 200";
    EXPECT_EQ(all[201].label, "gun199");
    EXPECT_EQ(all[202].label, "selected0");
    EXPECT_EQ(all.back().label, "selected2");
    EXPECT_TRUE(view::cut_sources({}).empty());
}

TEST(ViewUpdate, ShadowCastersAreNeededUnderTheseSettings) {
    using morvek_pc::settings::Graphics;
    struct Case {
        const char* name;
        std::function<void(Graphics&)> set;
        size_t lights;
        bool needed;
    };
    // Each row changes just the settings it names, starting from the defaults, so the expected
    // value also rests on those defaults. The row with lighting enabled and one light passes
    // without touching shadows or shadow_count, so both must start out allowing shadows.
    const std::vector<Case> cases = {
        {"retail look", [](Graphics&) {}, 4, false},
        {"clear weather counts as enhanced", [](Graphics& g) { g.weather.mode = WeatherMode::Clear; }, 0, true},
        {"lights with shadowed lights", [](Graphics& g) { g.lighting.enabled = true; }, 1, true},
        {"lighting without lights", [](Graphics& g) { g.lighting.enabled = true; }, 0, false},
        {"no shadowed lights", [](Graphics& g) { g.lighting.enabled = true; g.lighting.shadow_count = 0; }, 3, false},
        {"shadows off", [](Graphics& g) { g.lighting.enabled = true; g.lighting.shadows = false; }, 3, false},
        {"the sky light", [](Graphics& g) { g.lighting.enabled = true; g.lighting.directional.intensity = 50; }, 0,
         true},
        {"the sky alone", [](Graphics& g) { g.sky.enabled = true; }, 0, true},
        {"the sky without shadows", [](Graphics& g) { g.sky.enabled = true; g.lighting.shadows = false; }, 0, false},
        {"sky light needs lighting or sky", [](Graphics& g) { g.lighting.directional.intensity = 50; }, 2, false},
    };
    for (const Case& c : cases) {
        // Fresh settings for each row keep one row's change from leaking into the next.
        Graphics g;
        c.set(g);
        EXPECT_EQ(view::shadows_needed(g, c.lights), c.needed) << c.name;
    }
}

TEST(ViewUpdate, TheDebugToolsAreReadAsThePartSays) {
    using morvek_pc::debug::Debug;
    Debug d = Debug::defaults();
    EXPECT_FALSE(view::debug_tool_active(d));
    EXPECT_FALSE(view::debug_camera_in_use(d));
    // One tool is switched on per row, to prove that each is enough by itself. The emplace() calls
    // fill an optional with default contents, so being set is what counts, not the camera or actor
    // held.
    const std::vector<std::pair<const char*, std::function<void(Debug&)>>> tools = {
        {"free camera", [](Debug& x) { x.free_camera.emplace(); }},
        {"followed actor", [](Debug& x) { x.camera_actor.emplace(); }},
        {"effects hidden", [](Debug& x) { x.collision_only = true; }},
        {"clean view", [](Debug& x) { x.photo_mode = true; }},
        {"hitboxes", [](Debug& x) { x.hitboxes = true; }},
        {"trail", [](Debug& x) { x.show_trail = true; }},
        {"click kill", [](Debug& x) { x.click_kill = true; }},
        {"the tools' pause", [](Debug& x) { x.pause_view = true; }},
    };
    for (const auto& [name, set] : tools) {
        Debug x = Debug::defaults();
        set(x);
        EXPECT_TRUE(view::debug_tool_active(x)) << name;
    }
    // The loop above changed its own copies, so d is still at its defaults and the orbit camera is
    // the one difference. It counts for the camera check but not for the tool check.
    d.orbit_camera.emplace();
    EXPECT_TRUE(view::debug_camera_in_use(d)) << "the override";
    EXPECT_FALSE(view::debug_tool_active(d)) << "an orbit view is no tool";
}

TEST(ViewUpdate, LabelTextsAndTheTitle) {
    // The rate is rounded to the nearest whole number, 59.6 to 60, and the flag changes just the
    // wording.
    EXPECT_EQ(view::fps_text(59.6f, false, 120), "60 FPS  ·  tick 120");
    EXPECT_EQ(view::fps_text(59.6f, true, 120), "60 capture FPS  ·  tick 120");
    EXPECT_EQ(view::fps_text(0.0f, false, 0), "0 FPS  ·  tick 0");
    EXPECT_EQ(view::continue_text(true), "Enter / East / Start: continue");
    EXPECT_EQ(view::continue_text(false), "Enter / South / Start: continue");
    const campaign::Screen playing = campaign::screen::Playing{};
    // The motion is printed as four hex digits of a 16-bit value, so -1 reads ffff and 0x2a is
    // padded to 002a. DeathHold keeps the same live readout as Playing, and a negative HP is shown
    // unclamped.
    EXPECT_EQ(view::window_title(std::nullopt, {}, playing, std::nullopt, 45, 200, -1),
              "Morvek — gameplay preview | tick 45 | HP 200 | motion ffff");
    EXPECT_EQ(view::window_title(std::nullopt, {}, campaign::screen::DeathHold{}, std::nullopt, 0, -3, 0x2a),
              "Morvek — gameplay preview | tick 0 | HP -3 | motion 002a");
    // The first argument counts by being set, not by its value: 0.0f is enough to give the studio
    // title, which also wins over a mode caption.
    EXPECT_EQ(view::window_title(0.0f, {}, playing, std::nullopt, 45, 200, -1), "Morvek — Level Studio");
    EXPECT_EQ(view::window_title(0.0f, view::kRandomizerCaption, playing, std::nullopt, 45, 200, -1),
              "Morvek — Level Studio");
    // Off a mission the last mission's game stays behind: the title names
    // the screen, not that game's tick and health.
    using morvek_assets::frontend::Movie;
    // Rows that leave out the last two members get no movie and an empty mode. Together the rows
    // fix the precedence: a mode caption goes before the screen, even before Playing's readout,
    // and a movie goes before the plain menus or ending text.
    const struct {
        campaign::Screen screen;
        const char* title;
        std::optional<Movie> movie = std::nullopt;
        std::string_view mode = {};
    } screens[] = {
        {campaign::screen::Frontend{}, "Morvek — gameplay preview | menus"},
        // A movie on the front end is named, not taken for the menus.
        {campaign::screen::Frontend{}, "Morvek — gameplay preview | opening movie", Movie::Opening},
        {campaign::screen::Frontend{}, "Morvek — gameplay preview | training movie", Movie::Training},
        {campaign::screen::Ending{}, "Morvek — gameplay preview | Quira epilogue", Movie::SecondHeroEnding},
        {campaign::screen::Ending{}, "Morvek — gameplay preview | credits", Movie::ThirdEnding},
        {campaign::screen::Launcher{}, "Morvek — gameplay preview | quick launcher"},
        {campaign::screen::Inventory{}, "Morvek — gameplay preview | item shop"},
        {campaign::screen::Results{}, "Morvek — gameplay preview | results"},
        {campaign::screen::GameOver{}, "Morvek — gameplay preview | mission failed"},
        {campaign::screen::Ending{}, "Morvek — gameplay preview | ending"},
        {campaign::screen::Complete{}, "Morvek — gameplay preview | campaign complete"},
        // A mode covering the window is named, not the screen under it.
        {campaign::screen::Launcher{}, "Morvek — gameplay preview | tile-mission editor", std::nullopt,
         view::kTileEditorCaption},
        {campaign::screen::Frontend{}, "Morvek — gameplay preview | tile-mission editor", std::nullopt,
         view::kTileEditorCaption},
        {campaign::screen::Frontend{}, "Morvek — gameplay preview | randomizer", std::nullopt, view::kRandomizerCaption},
        {campaign::screen::Playing{}, "Morvek — gameplay preview | randomizer", std::nullopt, view::kRandomizerCaption},
    };
    // Tick 965 and zero HP and motion are passed for every row; as the whole title is compared,
    // any of them slipping into the text would fail.
    for (const auto& c : screens)
        EXPECT_EQ(view::window_title(std::nullopt, c.mode, c.screen, c.movie, 965, 0, 0), c.title) << c.title;
    const auto l = view::label("x", 2, {12, 20});
    EXPECT_EQ(l.colour, (std::array<float, 3>{1.0f, 0.85f, 0.35f}));
    EXPECT_EQ(l.anchor, 2u);
}

}  // namespace
