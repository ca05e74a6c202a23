// The second game's title screen: loading from the kit's Japanese disc, the
// screen's sub-steps and ticks as pad scripts (state and sounds), the
// recorded canvas, and the on-screen controls through a headless ImGui.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/frontend/image.h"
#include "pc/morvek2/native/presentation/title/controls.h"
#include "pc/morvek2/native/presentation/title/drawing.h"
#include "pc/settings/graphics.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/env.h"
#include "tests/support/gui_harness.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/pack_folder.h"
#include "tests/support/test_paths.h"
#include "tests/support/texture_files.h"

namespace morvek_pc::morvek2::native::title {
namespace {

using morvek_core::morvek2::audio::Sound;
using morvek_test::Morvek2Disc;
using Blend = frontend::raster::Blend;
namespace presentation = native::presentation::title;
namespace selection = morvek_assets::morvek2::selection;

// Drives the title screen at three levels: sub-steps fed with lists of pad masks, ticks of a
// loaded title, and the drawing and ImGui controls built from its state. A sub-step takes one pad,
// moves a running fade by 8 and may return a cue number; a tick runs two sub-steps and returns
// full sounds, which `cue` spells out for comparison. Loading happens once, in `loaded`, and tests
// that change the title work on a copy. Many tests set fade, menu_open or notice by hand to reach
// a situation without playing up to it. The controls hand back an action, and the step tests show
// what such an action does to the state.
Sound cue(uint8_t number) { return {.sound = number, .voice = 0, .note = 36, .left = 127, .right = 127}; }

// Whatever `menu` overrides is the sole difference from the kit's ordinary disc. The sound bank is
// added in each case, so a refused load can be blamed on the menu files; the one test that wants
// the bank absent builds its disc itself.
Morvek2Disc title_disc(const morvek_test::MenuFiles& menu = {}) {
    Morvek2Disc game;
    game.add_menu_files(menu);
    game.add_sound_banks({.menu = morvek_test::program_bank(9, 5)});
    return game;
}

// `files` is a named local so that it outlives the input built from it until the load has
// returned.
morvek_assets::Result<Title> load(const Morvek2Disc& game) {
    const auto files = game.files();
    return Title::load(game.input(files));
}

// The static is built on the first call and shared by the tests in this process. It is const, so a
// test that steps or edits a title must copy it first, as in `Title title = loaded();`.
const Title& loaded() {
    static const Title title = load(title_disc()).value();
    return title;
}

// Sub-steps with one pad each; the cues they played.
std::vector<uint8_t> run(State& state, const std::vector<uint16_t>& pads) {
    // Silent sub-steps leave no entry, so the result tells which cues played and in what order,
    // but not at which pad. `state` carries on between calls, which lets a test split one script
    // over several runs and look at the state in between.
    std::vector<uint8_t> cues;
    for (const uint16_t pad : pads)
        if (const auto played = sub_step(state, pad)) cues.push_back(*played);
    return cues;
}
// The parentheses matter: they pick the count-and-value constructor, while braces would mean a
// list of two elements.
std::vector<uint16_t> repeat(uint16_t pad, size_t count) { return std::vector<uint16_t>(count, pad); }
// Joins two pad scripts. `a` is taken by value, so the caller's left operand stays as it was.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The menu opened by Start once the fade-in is over, and released.
State open_menu() {
    // The fade starts at 240 and loses 8 a sub-step, so 30 empty pads bring it to 0 and Start
    // arrives on the 31st, the first that accepts a press. The closing 0 releases the button;
    // without it the next press in a test would count as still held. The state comes back with
    // idle at 2.
    State state;
    run(state, repeat(0, 30) + std::vector<uint16_t>{kStart, 0});
    EXPECT_TRUE(state.menu_open);
    return state;
}

TEST(Morvek2TitleScreen, LoadsTheDiscsPicturesLayoutAndBank) {
    const Title& title = loaded();
    EXPECT_EQ(title.resources.images[0].width, 320u);
    EXPECT_EQ(title.resources.images[1].height, 42u);
    EXPECT_EQ(title.resources.sprites, morvek_test::title_layout());
    // ASSERT rather than EXPECT, because the next line reads through the pointer.
    ASSERT_TRUE(title.bank);
    EXPECT_FALSE(title.bank->programs.empty());
    EXPECT_EQ(title.state, State{});
    EXPECT_EQ(title.state.fade, 240);
}

TEST(Morvek2TitleScreen, ALayoutOtherThanTheRetailOneIsRefused) {
    // Each variant below breaks a single property of an otherwise accepted layout or picture set,
    // so an error points at that property. The accepted layout has six sprites: dropping one gives
    // five, repeating the last gives seven.
    auto five = morvek_test::title_layout();
    five.pop_back();
    auto seven = morvek_test::title_layout();
    seven.push_back(seven.back());
    auto stripless = morvek_test::title_layout();
    // Sprite 4 is the second of the three menu entries, which sit at indices 3 to 5.
    stripless[4].flags = 1;
    stripless[4].period = 0;
    auto low_logo = morvek_test::title_pictures();
    // One row short of the 42 that the loading test expects of image 1.
    low_logo[1] = morvek_test::tim(2, {{.width = 96, .height = 41, .fill = 1}});
    auto small_background = morvek_test::title_pictures();
    // Again a single row too few: 239 where the canvas is 240 high.
    small_background[0] = morvek_test::tim(2, {{.width = 320, .height = 239, .fill = 1}});
    struct Case {
        const char* name;
        morvek_test::MenuFiles menu;
        std::string error;
    };
    const Case cases[] = {
        {"five sprites", {.title_sprites = five}, "Invalid Japanese title layout"},
        {"seven sprites", {.title_sprites = seven}, "Invalid Japanese title layout"},
        {"an entry without strips", {.title_sprites = stripless}, "Invalid Japanese title layout"},
        {"a 96 x 41 logo", {.title = low_logo}, "Invalid Japanese title layout"},
        {"a 320 x 239 background", {.title = small_background}, "Invalid Japanese title layout"},
        {"no archive", {.replace = {{"title.arc", std::nullopt}}},
         "Missing Morvek 2 resource o:\\cdimage\\menu\\image/title.arc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(title_disc(c.menu)).error(), c.error);
    }
    // All menu files are in place and the sound bank alone is absent, so the bank is required for
    // a load.
    Morvek2Disc no_bank;
    no_bank.add_menu_files({});
    EXPECT_FALSE(load(no_bank).ok());
}

TEST(Morvek2TitleScreen, APressDuringTheFadeInIsIgnoredButMustBeReleased) {
    State state;
    // The 30th sub-step begins with the fade at 8 and ends with it at 0. Its press is still
    // refused: the fade must already be 0 when the sub-step starts.
    EXPECT_TRUE(run(state, repeat(0, 29) + std::vector<uint16_t>{kCircle}).empty());
    EXPECT_EQ(state.fade, 0);
    // The refused press is remembered as the previous pad, so holding the button for the ten
    // sub-steps below never looks like a new press.
    EXPECT_EQ(state.previous, kCircle);
    EXPECT_FALSE(state.menu_open);
    EXPECT_EQ(state.idle, 30u);
    EXPECT_TRUE(run(state, repeat(kCircle, 10)).empty());
    EXPECT_FALSE(state.menu_open);
    EXPECT_EQ(run(state, {0, kCircle}), std::vector<uint8_t>{kOpenSound});
    EXPECT_TRUE(state.menu_open);
    // An accepted press stores kHeld instead of the button's own mask.
    EXPECT_EQ(state.previous, kHeld);
    // The press clears the count and its own sub-step is then counted, hence 1 and not 0.
    EXPECT_EQ(state.idle, 1u);
    // One revision per sub-step, quiet ones included: 30 + 10 + 2 = 42.
    EXPECT_EQ(state.revision, 42u);
}

TEST(Morvek2TitleScreen, TheMenuMovesOncePerPressAndStopsAtItsEnds) {
    State state = open_menu();
    // Campaign is the top entry, so Up neither moves nor sounds.
    EXPECT_TRUE(run(state, {kUp, 0}).empty());
    EXPECT_EQ(state.choice, Choice::Campaign);
    // Twenty sub-steps of a held Down make one move and one cue; there is no auto-repeat.
    EXPECT_EQ(run(state, repeat(kDown, 20)), std::vector<uint8_t>{kMoveSound});
    EXPECT_EQ(state.choice, Choice::MissionEditor);
    EXPECT_TRUE(run(state, {uint16_t(kDown | kCircle), 0}).empty());  // exact masks only
    // Two separate presses but one cue: the first reaches PcSettings, the last entry, and the
    // second has nowhere to go.
    EXPECT_EQ(run(state, {kDown, 0, kDown, 0}), std::vector<uint8_t>{kMoveSound});
    EXPECT_EQ(state.choice, Choice::PcSettings);
    EXPECT_EQ(run(state, {kUp, 0}), std::vector<uint8_t>{kMoveSound});
    EXPECT_EQ(state.choice, Choice::MissionEditor);
    EXPECT_EQ(run(state, {kCircle}), std::vector<uint8_t>{kOpenSound});
    // The choosing sub-step already ends at -16; the ones after it take 8 each.
    EXPECT_EQ(state.fade, -16);
    // 28 sub-steps of 8 lead from -16 to -240, which is not yet finished; the 29th sets the flag.
    run(state, repeat(0, 28));
    EXPECT_FALSE(state.finished);
    run(state, {0});
    EXPECT_TRUE(state.finished);
    EXPECT_FALSE(state.timed_out);
    // A finished state is frozen. The whole state is compared, so a late press may not even
    // advance the revision.
    const State done = state;
    EXPECT_TRUE(run(state, {kCircle, 0}).empty());
    EXPECT_EQ(state, done);
}

TEST(Morvek2TitleScreen, IdleSubStepsTimeOut) {
    State state;
    // The count includes the 30 sub-steps of the fade-in. 1801 is the last value that still waits;
    // the next sub-step times out and starts the same fade-out as a choice does.
    run(state, repeat(0, 1801));
    EXPECT_EQ(state.idle, 1801u);
    EXPECT_FALSE(state.timed_out);
    EXPECT_EQ(state.logo, (std::array<uint8_t, 3>{128, 128, 129}));
    run(state, {0});
    EXPECT_TRUE(state.timed_out);
    EXPECT_EQ(state.fade, -16);
    EXPECT_TRUE(run(state, repeat(kStart, 28)).empty());  // no press counts while fading
    EXPECT_FALSE(state.finished);
    run(state, {0});
    EXPECT_TRUE(state.finished);

    // A press restarts the count.
    State pressed = open_menu();
    EXPECT_EQ(pressed.idle, 2u);
    // The count stands at 2 after the press and its release, so 1799 more reach 1801, the same
    // limit as above.
    run(pressed, repeat(0, 1799));
    EXPECT_FALSE(pressed.timed_out);
    run(pressed, {0});
    EXPECT_TRUE(pressed.timed_out);
}

TEST(Morvek2TitleScreen, ConfirmOpensTheMenuThenChooses) {
    Title title = loaded();
    // Skips the fade-in, during which an action would be ignored.
    title.state.fade = 0;
    const std::optional<campaign::Action> confirm = campaign::action::Continue{};
    // The first confirm opens the menu and chooses nothing, so the fade stays at 0 until the
    // second one.
    EXPECT_EQ(title.step(0, confirm), std::vector<Sound>{cue(kOpenSound)});
    EXPECT_TRUE(title.state.menu_open);
    EXPECT_EQ(title.step(0, std::nullopt), std::vector<Sound>{});
    EXPECT_EQ(title.step(0, confirm), std::vector<Sound>{cue(kOpenSound)});
    // The tick has two sub-steps and the press falls in the second: choosing in the first would
    // have left -24 at the end of the tick.
    EXPECT_EQ(title.state.fade, -16);
    EXPECT_EQ(title.state.choice, Choice::Campaign);
    // A confirm during the fade-out is the pad twice.
    EXPECT_EQ(title.step(kCircle, confirm), std::vector<Sound>{});
    // Two plain sub-steps of 8 from -16; neither the button nor the action speeds up the fade or
    // makes a sound.
    EXPECT_EQ(title.state.fade, -32);
}

TEST(Morvek2TitleScreen, AClickedEntryIsChosenInTheSameTick) {
    Title title = loaded();
    title.state.fade = 0;
    // The menu is still closed here. One action opens it, moves the choice and confirms it, yet a
    // single cue is played.
    EXPECT_EQ(title.step(0, campaign::action::TitleChoice{Choice::PcSettings}), std::vector<Sound>{cue(kOpenSound)});
    EXPECT_EQ(title.state.choice, Choice::PcSettings);
    EXPECT_TRUE(title.state.menu_open);
    EXPECT_EQ(title.state.fade, -16);

    // Before the fade-in has ended an action is nothing.
    Title early = loaded();
    early.step(0, campaign::action::TitleChoice{Choice::PcSettings});
    EXPECT_EQ(early.state.choice, Choice::Campaign);
    EXPECT_FALSE(early.state.menu_open);
    // 240 less two sub-steps of 8: the tick runs as usual and just the action is dropped.
    EXPECT_EQ(early.state.fade, 224);
}

TEST(Morvek2TitleScreen, TheNoticeClosesOnAPressAfterARelease) {
    for (const uint16_t button : {kStart, kCircle, kCross}) {
        SCOPED_TRACE(button);
        Title title = loaded();
        title.state.notice = true;
        // The expected state differs from the starting one by `released` alone, so the later
        // comparison shows that fade, idle count and revision did not move while the notice was
        // up.
        const State frozen = [&] {
            State s = title.state;
            s.released = true;
            return s;
        }();
        // The notice may appear while a button is still down, so a press does not close it until a
        // pad of 0 has been seen.
        EXPECT_TRUE(title.step(button, std::nullopt).empty());
        EXPECT_TRUE(title.state.notice);
        // Another button is no release either; `released` needs an empty pad.
        title.step(kUp, std::nullopt);
        EXPECT_FALSE(title.state.released);
        title.step(0, std::nullopt);
        EXPECT_EQ(title.state, frozen);  // the title stands still
        title.step(kUp, std::nullopt);
        EXPECT_TRUE(title.state.notice);
        EXPECT_TRUE(title.step(button, std::nullopt).empty());
        EXPECT_FALSE(title.state.notice);
        // The closing tick leaves the fade alone; the title resumes on the tick after.
        EXPECT_EQ(title.state.fade, 240);
    }
    Title title = loaded();
    title.state.notice = true;
    // An action needs no release first: Circle on the first tick left the notice up in the loop
    // above, so it is Continue that closes it.
    title.step(kCircle, campaign::action::Continue{});
    EXPECT_FALSE(title.state.notice);
}

// The recorded sprites of a built frame, the fade's quad last when faded.
std::vector<morvek_test::RecordedSprite> built(const Title& title) {
    // An empty replacement set, so the sprites carry the disc's own pictures.
    const auto frame = presentation::build(title, std::make_shared<const frontend::draw::Replacements>());
    return morvek_test::recorded_sprites(*frame);
}

TEST(Morvek2TitleScreen, TheCanvasShowsTheEntriesOnlyWithTheMenuOpen) {
    Title title = loaded();
    const auto& images = title.resources.images;
    title.state.fade = 0;
    title.state.logo = {20, 30, 40};
    auto sprites = built(title);
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ(sprites[0].key, morvek_test::image_key(images[0]));
    // Centres are measured from the middle of the canvas, so the full-size background lies at 0,
    // 0.
    EXPECT_EQ(sprites[0].centre, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(sprites[0].light, (std::array<float, 3>{128, 128, 128}));
    EXPECT_EQ(sprites[1].key, morvek_test::image_key(images[1]));
    EXPECT_EQ(sprites[1].centre, (std::array<float, 2>{0, -70}));
    EXPECT_EQ(sprites[2].light, (std::array<float, 3>{20, 30, 40}));
    EXPECT_EQ(sprites[2].blend, Blend::Opaque);

    title.state.menu_open = true;
    title.state.choice = Choice::MissionEditor;
    sprites = built(title);
    ASSERT_EQ(sprites.size(), 6u);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Sprites 0 to 2 are the same as with the menu closed; the entries follow in menu order.
        // All three share image 3, each cutting its own strip of 14 rows: k = 2 starts at row 28
        // and is centred at 30 + 40 = 70.
        const auto& entry = sprites[3 + k];
        EXPECT_EQ(entry.key, morvek_test::image_key(images[3]));
        EXPECT_EQ(entry.source, (std::array<float, 4>{0, float(14 * k), 96, 14}));
        EXPECT_EQ(entry.centre, (std::array<float, 2>{0, float(30 + 20 * k)}));
        EXPECT_EQ(entry.blend, k == 1 ? Blend::Opaque : Blend::Add);
        EXPECT_EQ(entry.light, k == 1 ? (std::array<float, 3>{128, 128, 128}) : (std::array<float, 3>{128, 0, 0}));
    }

    // After a timeout no entry is highlighted, although `choice` still names the middle one:
    // sprite 4 falls back to the additive red of the others. The negative fade adds the seventh
    // sprite.
    title.state.timed_out = true;
    title.state.fade = -24;
    sprites = built(title);
    ASSERT_EQ(sprites.size(), 7u);
    EXPECT_EQ(sprites[4].blend, Blend::Add);
    EXPECT_EQ(sprites[4].light, (std::array<float, 3>{128, 0, 0}));
    EXPECT_EQ(sprites[6].blend, Blend::Subtract);  // (24 + 1) / 2 = 12: 24 of 255
    EXPECT_FLOAT_EQ(sprites[6].light[0], 24.0f * 128.0f / 255.0f * 128.0f / 128.0f);
}

TEST(Morvek2TitleScreen, TheDrawingFollowsTheRevisionAndKeepsTheHdArtwork) {
    morvek_test::TempDir dir;
    Title title = loaded();
    morvek_test::PackFolder pack(dir.path() / "pack");
    pack.png("bg.png", morvek_test::solid(640, 480, {9, 8, 7, 255}));
    // The pack maps a picture by its image key, so replacing the background alone gives exactly
    // one piece of artwork.
    pack.manifest["textures"] = {{morvek_test::image_key(title.resources.images[0]), "bg.png"}};
    pack.write();
    morvek_test::ScopedEnv env({{"MORVEK2_ASSET_PACK", pack.root().string()}});
    settings::Graphics graphics;
    graphics.asset_pack = true;
    auto drawing = presentation::Drawing::create(title, graphics);
    ASSERT_TRUE(drawing.ok()) << drawing.error();
    ASSERT_EQ(drawing->artwork->size(), 1u);
    EXPECT_EQ(drawing->frame->replacements, drawing->artwork);
    EXPECT_EQ(drawing->revision, 0u);
    const auto first = drawing->frame;
    // The revision is unchanged, so the update must keep the very same frame; the comparison is of
    // pointers, not contents.
    drawing->update(title);
    EXPECT_EQ(drawing->frame, first);
    // One tick is two sub-steps, which takes the revision from 0 to 2 and forces a rebuild. The
    // rebuilt frame must still use the artwork loaded at creation.
    title.step(0, std::nullopt);
    drawing->update(title);
    EXPECT_NE(drawing->frame, first);
    EXPECT_EQ(drawing->revision, 2u);
    EXPECT_TRUE(morvek_test::same_frame(*drawing->frame, *presentation::build(title, drawing->artwork)));
}

// ---- The on-screen controls.

constexpr float kWidth = 1280, kHeight = 720;
// The window name the controls must use for the bar. ImGui does not display text after ##, but it
// is part of the window's identity, so a name that differs finds no window.
constexpr const char* kBar = "##jp-title-bar";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Morvek2TitleScreen, TheCanvasKeepsTheBottomStripFree) {
    struct Case {
        float width, height;
        std::array<float, 4> rect;
    };
    // The strip takes 52 points: 720 - 52 = 668 remain for 240 rows. In the second case the width
    // limits the scale to 1 and the 240 rows are centred in 948, around 474. In the third 40 - 52
    // = -12 is left: the height is held at 1 while the centre goes to -6, so the rectangle never
    // turns inside out.
    const float s = 668.0f / 240;
    const Case cases[] = {
        {1280, 720, {640 - 160 * s, 0, 640 + 160 * s, 668}},
        {320, 1000, {0, 474 - 120, 320, 474 + 120}},  // width-bound
        {640, 40, {320 - 160.0f / 240, -6 - 0.5f, 320 + 160.0f / 240, -6 + 0.5f}},  // no room below the strip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        morvek_test::GuiHarness gui(c.width, c.height);
        std::array<float, 4> got{};
        gui.frame([&] { got = presentation::rect(*gui.context()); });
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.rect[i], 1e-3f) << i;
    }
}

TEST(Morvek2TitleScreen, TheBarNamesTheEntryAndTheConfirmButton) {
    struct Case {
        bool menu_open;
        Choice choice;
        const char* confirm;
        std::string label;
    };
    // With the menu closed the label is Start whatever the choice is, which is why the first case
    // uses PcSettings.
    const Case cases[] = {{false, Choice::PcSettings, "Cross", "Start \u00b7 Enter / Cross"},
                          {true, Choice::Campaign, "Circle", "Campaign \u00b7 Enter / Circle"},
                          {true, Choice::MissionEditor, "Cross", "Mission editor \u00b7 Enter / Cross"},
                          {true, Choice::PcSettings, "Cross", "PC settings \u00b7 Enter / Cross"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Title title = loaded();
        title.state.fade = 0;
        title.state.menu_open = c.menu_open;
        title.state.choice = c.choice;
        EXPECT_EQ(presentation::primary_label(title, c.confirm), c.label);
        for (const bool back : {false, true}) {
            morvek_test::GuiHarness gui(kWidth, kHeight);
            std::optional<campaign::Action> got;
            const auto body = [&] {
                // An action is returned for a single frame, while the harness runs the body over
                // several; keeping the last one found stops later empty frames from wiping it.
                if (auto a = presentation::controls(*gui.context(), title, c.confirm, back)) got = a;
            };
            const auto sweep = gui.sweep(kBar, body);
            const ImGuiWindow* bar = gui.window(kBar);
            ASSERT_TRUE(bar);
            // Items are looked up by the id ImGui derives from window and label, so the text must
            // match to the character. The assertion comes before `at`, which throws on an absent
            // key.
            ASSERT_TRUE(sweep.count(morvek_test::GuiHarness::id(bar, c.label.c_str())));
            EXPECT_EQ(sweep.count(morvek_test::GuiHarness::id(bar, presentation::kBackButton)), back ? 1u : 0u);
            EXPECT_NEAR(bar->Pos.y + bar->Size.y, kHeight - presentation::kBarLift, 0.5f);
            const auto primary = sweep.at(morvek_test::GuiHarness::id(bar, c.label.c_str()));
            EXPECT_TRUE(primary.enabled);
            // Cleared so that whatever is found afterwards comes from this click.
            got.reset();
            gui.click(primary.at, body);
            EXPECT_EQ(got, std::optional<campaign::Action>(campaign::action::Continue{}));
            if (back) {
                got.reset();
                gui.click(sweep.at(morvek_test::GuiHarness::id(bar, presentation::kBackButton)).at, body);
                EXPECT_EQ(got, std::optional<campaign::Action>(campaign::action::Leave{}));
            }
        }
    }
}

TEST(Morvek2TitleScreen, ThePrimaryButtonWaitsForTheFadeAndTheNotice) {
    for (const bool notice : {false, true}) {
        Title title = loaded();
        // Exactly one obstacle per round: a fade-in at 96 without a notice, then a notice with the
        // fade over. The button is still there in both, but disabled.
        title.state.fade = notice ? 0 : 96;
        title.state.notice = notice;
        morvek_test::GuiHarness gui(kWidth, kHeight);
        const auto body = [&] { (void)presentation::controls(*gui.context(), title, "Cross", false); };
        const auto sweep = gui.sweep(kBar, body);
        const ImGuiWindow* bar = gui.window(kBar);
        ASSERT_TRUE(bar);
        EXPECT_FALSE(sweep.at(morvek_test::GuiHarness::id(bar, "Start \u00b7 Enter / Cross")).enabled);
    }
}

TEST(Morvek2TitleScreen, TheNoticeWindowGoesBackToTheTitle) {
    Title title = loaded();
    title.state.notice = true;
    title.state.fade = 0;
    title.state.menu_open = true;
    morvek_test::GuiHarness gui(kWidth, kHeight);
    std::optional<campaign::Action> got;
    const auto body = [&] {
        if (auto a = presentation::controls(*gui.context(), title, "Cross", false)) got = a;
    };
    const std::string text = gui.text(body);
    EXPECT_TRUE(contains(text, presentation::kNoticeText)) << text;
    const auto sweep = gui.sweep(presentation::kNoticeTitle, body);
    const ImGuiWindow* window = gui.window(presentation::kNoticeTitle);
    ASSERT_TRUE(window);
    // The title is not stepped here, so the notice stays set after the click and the check for
    // entry zones below still applies.
    gui.click(sweep.at(morvek_test::GuiHarness::id(window, presentation::kNoticeButton)).at, body);
    EXPECT_EQ(got, std::optional<campaign::Action>(campaign::action::Continue{}));
    // No entry zones while the notice shows.
    const ImGuiWindow* zone = gui.window("##jp-title-choice-0");
    // ImGui keeps a window's record after the window is no longer submitted, so finding one proves
    // nothing; `Active` tells whether the last frame built it.
    EXPECT_TRUE(!zone || !zone->Active);
}

TEST(Morvek2TitleScreen, EachEntrysZoneChoosesIt) {
    Title title = loaded();
    title.state.fade = 0;
    title.state.menu_open = true;
    morvek_test::GuiHarness gui(kWidth, kHeight);
    std::optional<campaign::Action> got;
    const auto body = [&] {
        if (auto a = presentation::controls(*gui.context(), title, "Cross", false)) got = a;
    };
    gui.frame(body);
    const std::array<float, 4> canvas = presentation::rect(*gui.context());
    // Points per canvas pixel, about 2.78 at this window size.
    const float scale = (canvas[2] - canvas[0]) / 320;
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::string name = "##jp-title-choice-" + std::to_string(k);
        const ImGuiWindow* zone = gui.window(name.c_str());
        ASSERT_TRUE(zone);
        const auto& sprite = title.resources.sprites[3 + k];
        // The layout gives an entry's centre, so half of its 96 x 14 pixels, 48 and 7, is taken
        // off to get the zone's corner.
        EXPECT_NEAR(zone->Pos.x, canvas[0] + (float(sprite.x) - 48) * scale, 1.0f);  // windows lie on whole points
        EXPECT_NEAR(zone->Pos.y, canvas[1] + (float(sprite.y) - 7) * scale, 1.0f);
        EXPECT_NEAR(zone->Size.x, 96 * scale, 1.0f);
        EXPECT_NEAR(zone->Size.y, 14 * scale, 1.0f);
        got.reset();
        gui.click(ImVec2(zone->Pos.x + zone->Size.x / 2, zone->Pos.y + zone->Size.y / 2), body);
        // The k-th zone must yield the k-th choice, so the order of the enum and that of sprites 3
        // to 5 have to stay in step.
        EXPECT_EQ(got, std::optional<campaign::Action>(campaign::action::TitleChoice{Choice(k)}));
    }
    // While fading nothing is offered over the picture.
    title.state.fade = -8;
    gui.frame(body);
    gui.frame(body);
    const ImGuiWindow* zone = gui.window("##jp-title-choice-1");
    EXPECT_TRUE(!zone || !zone->Active);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::title
