// The second game's mission and hero selection: loading from a disc of its
// front-end files, updates as pad and click scripts (state and sounds), the
// Edit record's bytes, the recorded canvas and a painted one, and the
// on-screen controls through a headless ImGui.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "pc/morvek2/native/presentation/selection/controls.h"
#include "pc/morvek2/native/presentation/selection/drawing.h"
#include "pc/settings/graphics.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/gui_harness.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::selection::screen_test {
namespace {

namespace codec = morvek_assets::codec;
namespace core = morvek_core::morvek2::selection;
namespace progress = morvek_core::morvek2::progress;
namespace presentation = native::presentation::selection;
using morvek_assets::model::Corner;
using morvek_assets::model::Face;
using morvek_assets::model::Geometry;
using morvek_assets::model::Part;
using morvek_test::ScreensDisc;

// Hero 0's missions 0 to 5 recorded; 6 to 10 offered but closed.
progress::Progress some_progress() {
    // The times differ from mission to mission, 1000 to 1005, and hero 1 has a single 7, so the
    // comparison after loading would notice records that were swapped or given to the wrong hero.
    progress::Progress p;
    for (size_t m = 0; m < 6; ++m) p.records[0][m].time_tenths = 1000 + int32_t(m);
    p.records[1][0].time_tenths = 7;
    return p;
}

// Loaded from the disc once and shared. Tests that change anything work on a copy, since a change
// here would reach every later test.
const Selection& base() {
    static const Selection s = Selection::load(ScreensDisc::shared().input(), some_progress(), false).value();
    return s;
}

// Faded in, ready for input.
Selection ready(bool all_missions = false) {
    Selection s = base();
    // Set before the fade runs, so each update already sees the list this test wants. The fade
    // starts at 240 and falls by 16 an update, so the loop below ends after 15 updates.
    s.state.unrestricted = all_missions;
    while (s.state.fade != 0) EXPECT_TRUE(s.step(0, std::nullopt).ok());
    return s;
}

// The cue numbers of one update.
std::vector<uint8_t> cues(Selection& s, uint16_t pad, std::optional<campaign::Action> action = std::nullopt) {
    // Advances the selection by exactly one update. An update with pad 0 still counts: it moves
    // fades and turns forward and releases the buttons held before.
    auto sounds = s.step(pad, action);
    EXPECT_TRUE(sounds.ok()) << sounds.error();
    std::vector<uint8_t> out;
    for (const auto& sound : sounds.value()) {
        // The other four fields must be the same for each sound of this screen, which is why the
        // number alone is enough to hand back.
        EXPECT_EQ(sound, (morvek_core::morvek2::audio::Sound{sound.sound, 0, 36, 127, 127}));
        out.push_back(sound.sound);
    }
    return out;
}
// A press and its release.
std::vector<uint8_t> press(Selection& s, uint16_t pad) {
    auto out = cues(s, pad);
    // The release is an update of its own. Without it the next press of the same button would
    // count as held and do nothing. Tests that count updates must therefore take a press as two.
    const auto after = cues(s, 0);
    out.insert(out.end(), after.begin(), after.end());
    return out;
}
// Wraps an edit the way the on-screen controls deliver it, so that it can be passed to step like
// any other action.
campaign::Action edited(Edit e) { return campaign::action::SelectionEdit{e}; }
using Cues = std::vector<uint8_t>;

TEST(Morvek2SelectionScreen, LoadsFadedOnTheFirstHeroWithItsIdleClipMusicAndBank) {
    const Selection& s = base();
    // The full fade: no input counts until it has run down to 0.
    EXPECT_EQ(s.state.fade, 240);
    EXPECT_EQ(s.state.hero, 0u);
    EXPECT_EQ(s.state.shown, 0u);
    EXPECT_EQ(s.state.progress, some_progress());
    EXPECT_FALSE(s.state.unrestricted || s.state.done || s.state.cancelled);
    EXPECT_EQ(s.motions[0].action, 0);
    EXPECT_EQ(s.motions[0].clip, s.resources.motion_ids[0]);
    // Only the hero shown has a clip at first; the others get theirs when the carousel turns to
    // them.
    EXPECT_FALSE(s.motions[1].clip || s.motions[2].clip);
    ASSERT_TRUE(s.music);
    EXPECT_FALSE(s.music->frames.empty());
    EXPECT_FALSE(s.bank->programs.empty());
    // The last argument of load opens all missions; it ends up in state.unrestricted.
    EXPECT_TRUE(Selection::load(ScreensDisc::shared().input(), some_progress(), true).value().state.unrestricted);
}

TEST(Morvek2SelectionScreen, ModelsTheDrawingCannotReadAreRefused) {
    struct Case {
        const char* name;
        void (*change)(Geometry&);
    };
    // Each change breaks one thing the drawing relies on without checking again: three corners to
    // a face, corner indices inside the vertex list, and joint tags that name an existing part.
    // Indices count from 0, so the first one past the end is already refused.
    const Case cases[] = {
        {"a face of two corners", [](Geometry& g) { g.faces[0].corners.resize(2); }},
        {"a corner past the vertices", [](Geometry& g) { g.faces[0].corners[1].vertex = 3; }},
        {"a vertex on a joint past the parts", [](Geometry& g) { g.vertex_tags = {0, 1, 0}; }},
    };
    // The unchanged resources must pass first, or the refusals below would prove nothing about the
    // changes.
    ASSERT_TRUE(check_models(base().resources).ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied anew for each case, so the changes do not add up and the shared base stays
        // intact.
        auto resources = base().resources;
        // Rig 1 belongs to a hero who is not shown at first, so a check of the shown hero alone
        // would miss the damage.
        c.change(resources.rigs[1].parts[0].geometry[0]);
        EXPECT_EQ(check_models(resources).error(), "Invalid Japanese mission layout");
    }
}

TEST(Morvek2SelectionScreen, InputWaitsForTheFadeIn) {
    Selection s = base();
    // Fourteen updates of 16 take the fade from 240 down to 16. Down is pressed on the odd ones
    // and released between them, so each is a new press that would move the cursor if input
    // counted.
    for (int update = 0; update < 14; ++update) EXPECT_EQ(cues(s, update % 2 ? core::kDown : 0), Cues{});
    EXPECT_EQ(s.state.fade, 16);
    EXPECT_EQ(s.state.cursor, 0u);
    EXPECT_EQ(cues(s, 0, edited(edit::Mission{2})), Cues{});  // still fading: ignored
    EXPECT_EQ(s.state.cursor, 0u);
    // The fifteenth update ended the fade, yet its click was dropped: input counts only in an
    // update that begins with the fade at 0.
    EXPECT_EQ(s.state.fade, 0);
}

TEST(Morvek2SelectionScreen, HeroesWrapAroundTheLockedThird) {
    struct Case {
        const char* name;
        bool unlocked;
        std::vector<uint16_t> presses;
        std::vector<size_t> heroes;  // after each press and its turn
    };
    // With the third hero locked the ring has two places, so right and left give the same order, 1
    // then 0. Unlocked, one step left from hero 0 wraps round to hero 2.
    const Case cases[] = {
        {"locked, right", false, {core::kRight, core::kRight}, {1, 0}},
        {"locked, left", false, {core::kLeft, core::kLeft}, {1, 0}},
        {"unlocked, right", true, {core::kRight, core::kRight, core::kRight}, {1, 2, 0}},
        {"unlocked, left", true, {core::kLeft}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Selection s = ready();
        // Set after the fade, directly in the state: the lock is looked up when the button is
        // pressed, not fixed at loading.
        s.state.progress.brennomar_unlocked = c.unlocked;
        for (size_t k = 0; k < c.presses.size(); ++k) {
            const size_t from = s.state.hero;
            EXPECT_EQ(press(s, c.presses[k]), Cues{core::kMove});
            const size_t to = s.state.hero;
            EXPECT_EQ(to, c.heroes[k]);
            // Both play their presentation clips while the carousel turns.
            EXPECT_EQ(s.motions[to].action, int16_t(to + 3));
            // Actions are numbered by hero: the idle one is the hero's index and the presentation
            // one is that plus 3. Hero 1 therefore plays action 4 during the turn and goes back to
            // action 1 when it ends.
            EXPECT_EQ(s.motions[from].action, int16_t(from + 3));
            // The hero changes at once but shown follows only when the turn is over. The two being
            // unequal is what marks a turn in progress, and the loops here wait on that.
            EXPECT_EQ(s.state.shown, from);
            EXPECT_EQ(press(s, c.presses[k]), Cues{});  // ignored while turning
            while (s.state.shown != s.state.hero) EXPECT_EQ(cues(s, 0), Cues{});
            EXPECT_EQ(s.motions[to].action, int16_t(to));
            EXPECT_EQ(s.motions[to].clip, s.resources.motion_ids[to]);
        }
    }
}

TEST(Morvek2SelectionScreen, MissionClicksAndPresses) {
    // Another open row: chosen at once with cue 4 and no key; the pad of
    // the update is not used.
    Selection s = ready();
    // The pad asks for Down in the same update; were it used as well, the cursor would end on 6 or
    // sound twice.
    EXPECT_EQ(cues(s, core::kDown, edited(edit::Mission{5})), Cues{core::kMove});
    EXPECT_EQ(s.state.cursor, 5u);
    // Four rows are visible and the list scrolls no further than needed: mission 5 becomes the
    // last row, so the first is 5 - 3 = 2.
    EXPECT_EQ(s.state.first, 2u);
    // The chosen row: silent, nothing changes.
    const auto before = s.state;
    EXPECT_EQ(cues(s, 0, edited(edit::Mission{5})), Cues{});
    EXPECT_EQ(s.state.cursor, before.cursor);
    EXPECT_EQ(s.state.first, before.first);
    // A closed row or one past the list is no action: the pad counts.
    EXPECT_EQ(cues(s, core::kUp, edited(edit::Mission{7})), Cues{core::kMove});
    // Up was taken from the pad, one step from 5, since the click on closed mission 7 did not
    // count.
    EXPECT_EQ(s.state.cursor, 4u);
    // Missions are numbered 0 to 10, so 11 is the first number past the list.
    EXPECT_EQ(cues(s, 0, edited(edit::Mission{11})), Cues{});
    EXPECT_EQ(s.state.cursor, 4u);
    // A row above the list makes it the first.
    EXPECT_EQ(cues(s, 0, edited(edit::Mission{0})), Cues{core::kMove});
    EXPECT_EQ(s.state.first, 0u);
    // Scroll clicks and a held pad act once per press.
    EXPECT_EQ(cues(s, 0, edited(edit::Scroll{true})), Cues{core::kMove});
    // A scroll click acts as a press of Down and is remembered as one, which is why the real Down
    // in the next update is not new.
    EXPECT_EQ(s.state.cursor, 1u);
    EXPECT_EQ(cues(s, core::kDown), Cues{});  // the click's Down is still held
    EXPECT_EQ(cues(s, 0), Cues{});
    EXPECT_EQ(cues(s, core::kDown), Cues{core::kMove});
    EXPECT_EQ(cues(s, core::kDown), Cues{});
    EXPECT_EQ(s.state.cursor, 2u);
}

TEST(Morvek2SelectionScreen, TheListStopsAtItsEndsAndAtClosedMissions) {
    Selection s = ready();
    // The cursor is already on the first mission: the list does not wrap, and a press that moves
    // nothing is silent.
    EXPECT_EQ(press(s, core::kUp), Cues{});
    for (int k = 0; k < 5; ++k) EXPECT_EQ(press(s, core::kDown), Cues{core::kMove});
    EXPECT_EQ(s.state.first, 2u);  // the chosen mission is the last row
    EXPECT_EQ(press(s, core::kDown), Cues{});  // mission 6 is closed
    EXPECT_EQ(s.state.cursor, 5u);

    // With all missions open only the end of the list stops the cursor. Twelve presses are more
    // than the ten steps from 0 to 10, and the first row ends at 10 - 3 = 7.
    Selection all = ready(true);
    for (int k = 0; k < 12; ++k) press(all, core::kDown);
    EXPECT_EQ(all.state.cursor, 10u);
    EXPECT_EQ(all.state.first, 7u);
}

TEST(Morvek2SelectionScreen, AGuiActionsFirstStepSeesNoButton) {
    // Circle held on the pad: a second press of the held button is not new,
    // but the synthesised one is.
    Selection held = ready();
    // The comparison case: on a fresh selection a newly pressed Circle accepts.
    EXPECT_EQ(cues(held, core::kCircle), Cues{core::kAccept});
    Selection s = ready();
    // The pad is compared with the previous update's buttons to find new presses, so this makes
    // Circle count as already held.
    s.state.previous = core::kCircle;
    EXPECT_EQ(cues(s, core::kCircle), Cues{});
    EXPECT_EQ(s.state.fade, 0);
    // The pad is the same as in the silent update before. The action makes its update start as if
    // no button had been down, so the accept press is seen as new.
    EXPECT_EQ(cues(s, core::kCircle, campaign::action::Continue{}), Cues{core::kAccept});
    // The sign tells the direction: positive while fading in, 0 while the screen takes input,
    // negative while fading out.
    EXPECT_LT(s.state.fade, 0);
    EXPECT_FALSE(s.state.cancelled);
    // Fading out: a click is ignored.
    EXPECT_EQ(cues(s, 0, edited(edit::Mission{3})), Cues{});
    EXPECT_EQ(s.state.cursor, 0u);
    while (!s.finished()) EXPECT_EQ(cues(s, 0), Cues{});
    // finished says only that the fade out is over; back tells whether the screen was left or a
    // mission confirmed.
    EXPECT_FALSE(s.back());
    // Once finished, a step is a no-op: even a new button together with Leave neither sounds nor
    // advances the frame count.
    const int32_t frames = s.state.frames;
    EXPECT_EQ(cues(s, core::kCross, campaign::action::Leave{}), Cues{});
    EXPECT_EQ(s.state.frames, frames);
}

TEST(Morvek2SelectionScreen, ConfirmNeedsAnOpenMissionAndCancelAlwaysWorks) {
    Selection s = ready();
    // Written directly, because neither the pad nor a click can put the cursor on a closed
    // mission.
    s.state.cursor = 7;  // closed
    EXPECT_EQ(cues(s, 0, campaign::action::Continue{}), Cues{});
    EXPECT_EQ(s.state.fade, 0);
    // Leaving uses the same cue as accepting, so the sound alone cannot tell the two apart; the
    // state does.
    EXPECT_EQ(cues(s, 0, campaign::action::Leave{}), Cues{core::kAccept});
    while (!s.finished()) EXPECT_TRUE(s.step(0, std::nullopt).ok());
    EXPECT_TRUE(s.back());
}

TEST(Morvek2SelectionScreen, AClipThatCannotStartEndsTheStepWithItsMessage) {
    Selection s = ready();
    // Entry 4 is the presentation clip of hero 1, his index plus 3. The edit below moves from hero
    // 0 to hero 1 and so needs just this clip.
    s.resources.motions.erase(s.resources.motion_ids[4]);
    const auto got = s.step(0, edited(edit::Character{true}));
    EXPECT_EQ(got.error(), "Missing Morvek 2 motion " + std::to_string(s.resources.motion_ids[4]));
    EXPECT_EQ(s.state.hero, 1u);  // the core's change stays
}

TEST(Morvek2SelectionScreen, EditBytesReadBackAndBadBytesAreRefused) {
    struct Case {
        Edit edit;
        std::vector<uint8_t> bytes;
    };
    // The first byte is the index of the variant, followed by its value: a bool as one byte, a
    // mission as a variable-length number with seven bits a byte, lowest first. 300 is 2 * 128 +
    // 44, so the bytes are 44 with the continuation bit, 0xAC, and then 2.
    const Case cases[] = {
        {edit::Character{false}, {0, 0}},
        {edit::Character{true}, {0, 1}},
        {edit::Mission{300}, {1, 0xAC, 0x02}},
        {edit::Scroll{true}, {2, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec::encode(c.edit), c.bytes);
        EXPECT_EQ(codec::decode<Edit>(c.bytes).value(), c.edit);
        // Encoding must append to a writer that already holds bytes: after the one put there, the
        // size grows by exactly the edit's own length.
        codec::Writer grown;
        grown.bytes = {9};
        codec::write(grown, c.edit);
        EXPECT_EQ(grown.bytes.size(), c.bytes.size() + 1);
    }
    // In order: no variant index at all, a mission without its number, a bool byte that is neither
    // 0 nor 1, and an index just past the three variants 0 to 2.
    EXPECT_EQ(codec::decode<Edit>(std::vector<uint8_t>{}).error(), "Binary record ends early");
    EXPECT_EQ(codec::decode<Edit>(std::vector<uint8_t>{1}).error(), "Binary record ends early");
    EXPECT_EQ(codec::decode<Edit>(std::vector<uint8_t>{0, 2}).error(), "Invalid bool byte 2");
    EXPECT_EQ(codec::decode<Edit>(std::vector<uint8_t>{3}).error(), "Unknown variant index 3");
}

// ---- The picture.

Corner corner(uint16_t vertex) {
    // Starts from zeroes, so fields not set here have a fixed value. The first texture coordinate
    // repeats the vertex number, which lets a test see which corner ended up where, and the three
    // colour channels differ so that a swap would show.
    Corner c{};
    c.vertex = vertex;
    c.colour = {128, 64, 32};
    c.uv = {uint8_t(vertex), 2};
    return c;
}

// One part of the given vertices and triangles (0-based corners).
std::vector<Part> model(std::vector<std::array<int16_t, 3>> vertices, std::vector<std::array<uint16_t, 3>> faces) {
    Geometry g;
    g.vertices = std::move(vertices);
    for (const auto& f : faces) {
        Face face{};
        // The corners keep the order given, and that order matters: it decides which side of the
        // triangle faces the camera.
        face.corners = {corner(f[0]), corner(f[1]), corner(f[2])};
        g.faces.push_back(std::move(face));
    }
    Part part;
    part.geometry = {g};
    return {part};
}

// Swaps a hero's model and his motion together. A motion is created for a given set of parts, so
// replacing the parts alone would leave it describing the old model. It reads them from the rig,
// since the argument has just been moved away.
void give(Selection& s, size_t hero, std::vector<Part> parts) {
    s.resources.rigs[hero].parts = std::move(parts);
    s.motions[hero] = morvek_core::morvek2::motion::Motion::create(s.resources.rigs[hero].parts).value();
}

TEST(Morvek2SelectionScreen, ATriangleProjectsThroughTheCarouselCamera) {
    Selection s = ready();
    give(s, 0, model({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, {{0, 1, 2}}));
    const auto got = presentation::triangles(s).value();
    ASSERT_EQ(got.size(), 1u);
    // Tilted by 50 about x: (x, y, z) → (x, c y - s z, s y + c z) in 4.12.
    const auto [sine, cosine] = s.math.pair(50);
    // The sine and cosine are whole numbers in which 4096 means one. The shift comes before the
    // conversion to float, so the fraction is dropped in the integer step and the expected value
    // carries the same rounding.
    const float y2 = float(500 + (cosine * 100 >> 12));
    const float z2 = float(5000 + (sine * 100 >> 12));
    // The model's origin lies at (1200, 500, 5000) before the camera. Projecting multiplies by
    // 300, divides by the depth and adds the screen centre (160, 120): the first corner falls at
    // 1200 * 300 / 5000 + 160 = 232 across and 500 * 300 / 5000 + 120 = 150 down. The second, 100
    // further right, falls at 238.
    const std::array<std::array<float, 2>, 3> want = {{{1200.0f * 300 / 5000 + 160, 500.0f * 300 / 5000 + 120},
                                                       {1300.0f * 300 / 5000 + 160, 500.0f * 300 / 5000 + 120},
                                                       {1200.0f * 300 / z2 + 160, y2 * 300 / z2 + 120}}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(got[0].vertices[i].position[0], want[i][0]) << i;
        EXPECT_FLOAT_EQ(got[0].vertices[i].position[1], want[i][1]) << i;
        EXPECT_EQ(got[0].vertices[i].uv, (std::array<float, 2>{float(i), 2}));
        EXPECT_EQ(got[0].vertices[i].light, (std::array<float, 3>{128, 64, 32}));
    }
    // The sort depth is the mean of the three corners; the first two lie on the tilt axis and keep
    // 5000.
    EXPECT_FLOAT_EQ(got[0].depth, (5000 + 5000 + z2) / 3);
    EXPECT_EQ(got[0].blend, frontend::raster::Blend::Opaque);

    // Facing away it is culled, unless double-sided.
    give(s, 0, model({{0, 0, 0}, {0, 100, 0}, {100, 0, 0}}, {{0, 1, 2}}));
    // The same three points with the last two exchanged, which turns the winding round.
    EXPECT_TRUE(presentation::triangles(s).value().empty());
    s.resources.rigs[0].parts[0].geometry[0].faces[0].double_sided = true;
    EXPECT_EQ(presentation::triangles(s).value().size(), 1u);
    // Behind the camera the face is dropped.
    give(s, 0, model({{0, 0, -5000}, {100, 0, 0}, {0, 100, 0}}, {{0, 1, 2}}));
    // One corner is enough to lose the whole face: the other two are still in front, and the
    // triangle is not cut at the camera.
    EXPECT_TRUE(presentation::triangles(s).value().empty());
}

TEST(Morvek2SelectionScreen, DuringATurnBothHeroesAreSortedFarthestFirstAroundThePanel) {
    Selection s = ready();
    // Hero 0 one triangle 300 behind the panel, hero 1 one 300 before it.
    give(s, 0, model({{0, 0, 300}, {100, 0, 300}, {0, 100, 300}}, {{0, 1, 2}}));
    give(s, 1, model({{0, 0, -300}, {100, 0, -300}, {0, 100, -300}}, {{0, 1, 2}}));
    // Making hero differ from shown starts a turn without any update, so both heroes are drawn
    // while still standing at its beginning.
    s.state.hero = 1;
    const auto got = presentation::triangles(s).value();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].hero, 0u);
    EXPECT_EQ(got[1].hero, 1u);
    // The panel lies between the two heroes in depth, so it has to be drawn after one and before
    // the other; drawing both on the same side of it would put a hero wrongly in front or behind.
    EXPECT_GT(got[0].depth, presentation::kPanelDepth);
    EXPECT_LT(got[1].depth, presentation::kPanelDepth);

    const auto built = presentation::build(s, native::presentation::no_artwork(), true).value();
    // Background, hero 0, the panel, hero 1.
    const auto& batches = built.frame->batches;
    ASSERT_GE(batches.size(), 4u);
    EXPECT_EQ(batches[0].key, morvek_test::image_key(s.resources.sheets[0]));
    // Three vertices are one triangle, so this batch holds the far hero and nothing of the near
    // one.
    EXPECT_EQ(batches[1].end - batches[1].first, 3u);
    EXPECT_EQ(batches[2].key, morvek_test::image_key(s.resources.sheets[1]));
    EXPECT_EQ(batches[3].end - batches[3].first, 3u);
}

// The recorded sprites of the table's slots: every slot drawn, at y = -100
// and x = 10 × slot, its depth given.
std::vector<size_t> drawn_slots(const Selection& s) {
    const auto built = presentation::build(s, native::presentation::no_artwork(), true).value();
    std::vector<size_t> slots;
    // The sprites come back in drawing order. The test's own are told apart by y = -100 and by six
    // vertices, one quad as two triangles, and the slot is read back from x: 170 gives slot 17.
    for (const auto& sprite : morvek_test::recorded_sprites(*built.frame))
        if (sprite.centre[1] == -100 && sprite.vertices == 6) slots.push_back(size_t(sprite.centre[0] / 10));
    return slots;
}

TEST(Morvek2SelectionScreen, TableSpritesFollowTheirSlotRulesInDepthOrder) {
    Selection s = ready();
    for (size_t slot = 0; slot < s.resources.sprites.size(); ++slot) {
        auto& sprite = s.resources.sprites[slot];
        // Every slot gets the same flags and sheet, so its own rule alone decides whether it is
        // drawn. Slot 17 has depth 5 and must come first; the rest tie at 0 and fall back on the
        // slot number.
        sprite = {.flags = 0x01, .sheet = 2, .x = int16_t(10 * slot), .y = -100, .aux = int16_t(slot == 17 ? 5 : 0)};
    }
    s.resources.sprites[7].flags = 0;  // not on this screen
    // Missions 0 to 5 open: the four rows, none above, one below; no best
    // rank. Deepest first, then the higher slot.
    EXPECT_EQ(drawn_slots(s), (std::vector<size_t>{17, 8, 6, 5, 3, 2, 1, 0}));
    // Scrolled by one, mission 2 of the best rank: its two marks of rows 1.
    s.state.cursor = 4;
    s.state.first = 1;
    // With the list starting at mission 1, mission 2 stands in row 1, counted from 0.
    s.state.progress.records[0][2].rank = 6;
    // Against the list before, slot 4 is new because a mission now lies above the rows, and 14 and
    // 10 are the two rank marks. Slot 7 stays out with its flags at 0.
    EXPECT_EQ(drawn_slots(s), (std::vector<size_t>{17, 14, 10, 8, 6, 5, 4, 3, 2, 1, 0}));
}

// The panel's first two corners (top left, top right) in clip space x.
std::array<float, 2> panel_top(const Selection& s) {
    const auto built = presentation::build(s, native::presentation::no_artwork(), true).value();
    const std::string key = morvek_test::image_key(s.resources.sheets[1]);
    // The panel is recognised by its sheet and by its size of six vertices, one quad; its first
    // two vertices are the top corners.
    for (const auto& batch : built.frame->batches)
        if (batch.key == key && batch.end - batch.first == 6)
            return {built.frame->vertices[batch.first].position[0], built.frame->vertices[batch.first + 1].position[0]};
    // This failure does not stop the test: the caller gets two zeroes and goes on to its
    // comparisons, so this message is the one to read first.
    ADD_FAILURE() << "no panel";
    return {};
}

TEST(Morvek2SelectionScreen, ThePanelRestsMirroredAfterOneChangeAndUprightAfterTwo) {
    Selection s = ready();
    // With three heroes, two presses to the right go from 0 to 1 to 2, two changes without
    // returning to the first hero.
    s.state.progress.brennomar_unlocked = true;
    const auto upright = panel_top(s);
    EXPECT_LT(upright[0], upright[1]);
    // The panel makes half a turn with each change of hero: mirrored after the first, upright
    // again after the second.
    for (const bool mirrored : {true, false}) {
        press(s, core::kRight);
        // Edge-on half way.
        for (int k = 0; k < 3; ++k) cues(s, 0);
        // Five updates into the turn, two from the press and three from the loop. The panel is
        // seen at an angle, so its top edge must be narrower than at rest.
        const auto turning = panel_top(s);
        EXPECT_LT(std::abs(turning[1] - turning[0]), std::abs(upright[1] - upright[0]));
        while (s.state.shown != s.state.hero) cues(s, 0);
        const auto rest = panel_top(s);
        // Mirrored, the corner that was on the left rests exactly where the right one was, so the
        // panel covers the same place on the screen.
        EXPECT_FLOAT_EQ(rest[0], mirrored ? upright[1] : upright[0]);
        EXPECT_FLOAT_EQ(rest[1], mirrored ? upright[0] : upright[1]);
    }
}

TEST(Morvek2SelectionScreen, TheDrawingRebuildsOnAStepOrAnotherConfirmButton) {
    Selection s = ready();
    settings::Graphics graphics;
    graphics.asset_pack = false;
    auto drawing = presentation::Drawing::create(s, graphics).value();
    EXPECT_TRUE(drawing.circle_confirm);
    // Remembers the frame count the picture was built for. An update with the same count and the
    // same confirm button keeps the picture.
    EXPECT_EQ(drawing.steps, s.state.frames);
    ASSERT_EQ(drawing.texts.size(), 3u);
    EXPECT_EQ(drawing.texts[0].text, "e0.0");
    EXPECT_EQ(drawing.texts[2].y, 72);
    // Frames are compared by pointer from here on: the same pointer means nothing was rebuilt.
    const auto first = drawing.frame;
    ASSERT_TRUE(drawing.update(s, true).ok());
    EXPECT_EQ(drawing.frame, first);
    // Cross confirms: the two icons change rows at once.
    const auto icon_rows = [&](const presentation::Drawing& d) {
        std::vector<float> rows;
        for (const auto& sprite : morvek_test::recorded_sprites(*d.frame))
            if (sprite.key == morvek_test::image_key(s.resources.button)) rows.push_back(sprite.source[1] / 2);
        return rows;
    };
    EXPECT_EQ(icon_rows(drawing), (std::vector<float>{1, 2}));
    // No step in between: the changed button alone must cause the rebuild.
    ASSERT_TRUE(drawing.update(s, false).ok());
    EXPECT_NE(drawing.frame, first);
    EXPECT_EQ(icon_rows(drawing), (std::vector<float>{2, 1}));
    const auto swapped = drawing.frame;
    press(s, core::kDown);
    ASSERT_TRUE(drawing.update(s, false).ok());
    EXPECT_NE(drawing.frame, swapped);
    // The first number of the title follows the cursor, from e0.0 to e1.0 after one Down.
    EXPECT_EQ(drawing.texts[0].text, "e1.0");
    // A failed build keeps the last frame.
    const auto kept = drawing.frame;
    // Names a parent part that the rig does not have. The steps below still succeed, since it is
    // the building of the picture that looks up parents.
    s.resources.rigs[0].parts[0].parent = 5;
    // The step is needed: without a new frame count the update would keep the old picture and
    // never meet the bad parent.
    press(s, core::kDown);
    EXPECT_EQ(drawing.update(s, false).error(), "Missing model parent");
    EXPECT_EQ(drawing.frame, kept);
}

TEST(Morvek2SelectionScreen, APaintedFrameShowsTheHeroAndTheList) {
    Selection s = ready();
    // A big bright quad filling the middle of the screen.
    give(s, 0, model({{-1200, -500, 0}, {-200, -500, 0}, {-1200, 300, 0}, {-200, 300, 0}}, {{0, 1, 2}, {1, 3, 2}}));
    // Blue 12 on a scale up to 31 becomes 98 on one up to 255, the value expected wherever nothing
    // covers the background.
    s.resources.sheets[0] = morvek_test::solid_picture(320, 240, morvek_test::word(0, 0, 12));
    s.resources.dai = morvek_test::solid_picture(208, 240, morvek_test::word(31, 31, 0));
    // The disc's table draws the background sheet again over everything.
    for (auto& sprite : s.resources.sprites) sprite.flags = 0;
    auto canvas = frontend::raster::Canvas::create(320);
    canvas.clear();
    ASSERT_TRUE(presentation::draw(s, canvas, true).ok());
    // An empty string is the success result; otherwise it carries the message.
    EXPECT_EQ(morvek_test::write_canvas_png("m2-selection", canvas), "");
    // The background, the hero's triangle light (128, 64, 32) of white.
    EXPECT_EQ(morvek_test::canvas_rgba(canvas, 5, 230), (morvek_test::Rgba{0, 0, 98, 255}));
    // The quad spans (160, 120) to (220, 168), over the name panel (182 to
    // 302 by 37 to 151), which stands behind it.
    EXPECT_EQ(morvek_test::canvas_rgba(canvas, 190, 140), (morvek_test::Rgba{255, 127, 63, 255}));
    // Just inside the lower left corner of the quad, which checks that its second triangle is
    // drawn as well as its position.
    EXPECT_EQ(morvek_test::canvas_rgba(canvas, 161, 166), (morvek_test::Rgba{255, 127, 63, 255}));
    EXPECT_EQ(morvek_test::canvas_rgba(canvas, 150, 140), (morvek_test::Rgba{0, 0, 98, 255}));
    // Four probes around the hero: left of the quad is background, right of it at 250 the panel
    // shows, and 20 lines lower, past the panel's edge at 151, the background is back.
    EXPECT_NE(morvek_test::canvas_rgba(canvas, 250, 140), (morvek_test::Rgba{0, 0, 98, 255}));
    EXPECT_EQ(morvek_test::canvas_rgba(canvas, 250, 160), (morvek_test::Rgba{0, 0, 98, 255}));
    // The chosen mission's title in full, the next one dimmed (additive).
    const auto chosen = morvek_test::canvas_rgba(canvas, 87, 55);
    const auto other = morvek_test::canvas_rgba(canvas, 87, 80);
    // The red channel is enough to tell a full title from a dimmed one. Both are sampled at the
    // same column, 25 lines apart.
    EXPECT_GT(chosen[0], other[0]);
}

// The kit disc's heroes stand on their plate all through their idle sway:
// every few updates each hero's figure, in its own colour, fills part of
// the plate (182 to 302 by 37 to 151) in the painted picture.
TEST(Morvek2SelectionScreen, TheKitsHeroesStayOnThePlateThroughTheirIdle) {
    // Unlocked, so that pressing Right visits all three heroes in turn.
    progress::Progress unlocked;
    unlocked.brennomar_unlocked = true;
    auto loaded = Selection::load(morvek_test::Morvek2Kit::shared().input(), unlocked, true);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    Selection s = std::move(loaded).value();
    while (s.state.fade != 0) ASSERT_TRUE(s.step(0, std::nullopt).ok());
    struct Cloth {
        const char* name;
        bool (*is)(const morvek_test::Rgba&);
    };
    // Each test asks for one strong channel that clearly outweighs others. The blue one wants a
    // margin of 80 over twice the red and ignores green: with red 20 a blue of 121 passes, with
    // red 21 it does not.
    const Cloth cloths[] = {
        {"Vendaryo, red", [](const morvek_test::Rgba& p) { return p[0] > 120 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; }},
        {"Quira, blue", [](const morvek_test::Rgba& p) { return p[2] > 120 && p[2] > 2 * p[0] + 80; }},
        {"Brenomar, green", [](const morvek_test::Rgba& p) { return p[1] > 120 && p[1] > 2 * p[0] && p[1] > 2 * p[2]; }},
    };
    for (size_t hero = 0; hero < 3; ++hero) {
        SCOPED_TRACE(cloths[hero].name);
        // The colour test belongs to the hero of the same index, so a turn that went elsewhere
        // must stop the test here.
        ASSERT_EQ(s.state.hero, hero);
        // Updates 0 to 120 with a picture at each multiple of 6, which makes 21 pictures for each
        // hero.
        for (int update = 0; update <= 120; ++update) {
            if (update % 6 == 0) {
                auto canvas = frontend::raster::Canvas::create(native::presentation::kCanvasWidth);
                canvas.clear();
                ASSERT_TRUE(presentation::draw(s, canvas, true).ok());
                size_t figure = 0;
                for (uint32_t y = 37; y < 151; ++y)
                    for (uint32_t x = 182; x < 302; ++x) figure += cloths[hero].is(morvek_test::canvas_rgba(canvas, x, y));
                // The plate's area is 120 by 114, or 13680 pixels, so the figure has to fill about
                // three percent of it.
                EXPECT_GT(figure, 400u) << "update " << update;
            }
            ASSERT_TRUE(s.step(0, std::nullopt).ok());
        }
        // The update before passed no button, so Right is a new press. After the last hero it
        // wraps round to the first.
        ASSERT_TRUE(s.step(core::kRight, std::nullopt).ok());
        while (s.state.shown != s.state.hero) ASSERT_TRUE(s.step(0, std::nullopt).ok());
    }
}

// ---- The on-screen controls.

constexpr float kWidth = 1280, kHeight = 720;

// Has to match the names the controls give their windows. ImGui shows nothing of a name from "##"
// on, but still uses it to identify the window.
std::string zone_name(size_t n) { return "##jp-mission-control-" + std::to_string(n); }

TEST(Morvek2SelectionScreen, ZonesForOpenRowsHeroesAndScrollingGiveTheirEdits) {
    Selection s = ready();
    // Scrolled so that open and closed missions are both in view: the four rows hold missions 3 to
    // 6, and 6 is the first closed one.
    s.state.first = 3;
    s.state.cursor = 3;
    morvek_test::GuiHarness gui(kWidth, kHeight);
    std::optional<campaign::Action> got;
    const auto body = [&] {
        // Overwritten only when a frame returns an action, so the result of a click survives the
        // quiet frames after it.
        if (auto a = presentation::controls(s, *gui.context(), "Circle", "Cross")) got = a;
    };
    // Two frames, so that the windows exist and have settled in place before they are looked up
    // and clicked.
    gui.frame(body);
    gui.frame(body);
    // Rows 0 to 2 are missions 3 to 5; row 3 is mission 6, closed.
    const std::vector<std::pair<size_t, std::optional<campaign::Action>>> want = {
        {0, edited(edit::Mission{3})}, {1, edited(edit::Mission{4})}, {2, edited(edit::Mission{5})},
        {3, std::nullopt},           {4, edited(edit::Character{false})}, {5, edited(edit::Character{true})},
        {6, edited(edit::Scroll{false})}, {7, edited(edit::Scroll{true})},
    };
    // The smaller of 1280 / 320 = 4 and 720 / 240 = 3, so the 4:3 picture fits the height and the
    // zones scale by 3.
    const float scale = std::min(kWidth / 320, kHeight / 240);
    for (const auto& [number, action] : want) {
        SCOPED_TRACE(number);
        const ImGuiWindow* zone = gui.window(zone_name(number).c_str());
        if (!action) {
            // A closed row must offer nothing to click; its window may be absent or merely not
            // submitted in this frame.
            EXPECT_TRUE(!zone || !zone->Active);
            continue;
        }
        ASSERT_TRUE(zone);
        // Zones are given in the units of the 320 by 240 picture, with their centres measured from
        // the middle of the screen.
        const auto& z = presentation::kZones[number];
        // Windows lie on whole points.
        EXPECT_NEAR(zone->Size.x, z.size[0] * scale, 1.0f);
        EXPECT_NEAR(zone->Pos.x + zone->Size.x / 2, kWidth / 2 + z.centre[0] * scale, 1.0f);
        EXPECT_NEAR(zone->Pos.y + zone->Size.y / 2, kHeight / 2 + z.centre[1] * scale, 1.0f);
        // Emptied before the click, so that a zone giving nothing cannot pass on its neighbour's
        // action.
        got.reset();
        gui.click(ImVec2(zone->Pos.x + zone->Size.x / 2, zone->Pos.y + zone->Size.y / 2), body);
        EXPECT_EQ(got, action);
    }
}

TEST(Morvek2SelectionScreen, TheBarStartsAndGoesBackAndEverythingHidesWhileFading) {
    Selection s = ready();
    constexpr const char* kBar = "##jp-mission-bar";
    morvek_test::GuiHarness gui(kWidth, kHeight);
    std::optional<campaign::Action> got;
    const auto body = [&] {
        // The button names are the other way round from the test before, to show that the labels
        // below follow the names passed in.
        if (auto a = presentation::controls(s, *gui.context(), "Cross", "Circle")) got = a;
    };
    const auto sweep = gui.sweep(kBar, body);
    const ImGuiWindow* bar = gui.window(kBar);
    ASSERT_TRUE(bar);
    // The bar's lower edge keeps 6 points from the bottom of the window, here at 714.
    EXPECT_NEAR(bar->Pos.y + bar->Size.y, kHeight - 6, 1.0f);
    // ImGui derives an item's identity from its label, so these texts must match the bar's labels
    // to the letter, middle dot included.
    const auto start = morvek_test::GuiHarness::id(bar, "Start \u00b7 Enter / Cross");
    const auto back = morvek_test::GuiHarness::id(bar, "Back \u00b7 Circle");
    // Has to stop the test when a button was not found, because at would throw below.
    ASSERT_TRUE(sweep.count(start) && sweep.count(back));
    gui.click(sweep.at(start).at, body);
    EXPECT_EQ(got, std::optional<campaign::Action>(campaign::action::Continue{}));
    gui.click(sweep.at(back).at, body);
    EXPECT_EQ(got, std::optional<campaign::Action>(campaign::action::Leave{}));

    // Leaving starts the fade out, and from then on no control may be offered.
    cues(s, 0, campaign::action::Leave{});
    gui.frame(body);
    gui.frame(body);
    // ImGui keeps a window it has seen before, so a hidden one is still found by name; it is the
    // Active flag that shows it was not submitted.
    EXPECT_FALSE(gui.window(kBar)->Active);
    EXPECT_FALSE(gui.window(zone_name(0).c_str())->Active);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::selection::screen_test
