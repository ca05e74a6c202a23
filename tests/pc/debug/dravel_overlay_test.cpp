/*
 * Checks what the overlay builder makes of the tools' switches and the game: lines as vertices,
 * and texts as labels anchored to the screen, the top left corner or a projected point. Most tests
 * switch on one layer, build, and compare vertex counts, or compare the vertices with those of a
 * second Builder that is given the expected lines in the same order. The tools are changed
 * directly and no update runs in between, so a build sees just what the test has set. The final
 * test renders the geometry over a real frame and looks for the sight colours.
 */
#include "pc/debug/dravel/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/game/game.h"
#include "pc/debug/debug.h"
#include "pc/debug/sight.h"
#include "tests/pc/debug/debug_kit.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/mission_kit.h"

namespace morvek_pc::debug::dravel::overlay {
namespace {

using debug::overlay::Builder;
using debug::overlay::Drawn;
using debug::overlay::Label;
using morvek_core::game::Game;
using namespace std::chrono_literals;

constexpr float kAspect = 4.0f / 3.0f;
constexpr size_t kLine = 6;       // vertices a drawn line adds
constexpr size_t kLayer = 66 * kLine;  // a sight layer that nothing hides
// A fixed time stands in for the clock, so that the age of a notice is exact and no test depends
// on how fast it runs.
const auto kNow = std::chrono::steady_clock::time_point(1000s);

// The debug kit with tools that look straight down from high above, so
// every drawn line lies ahead.
struct Kit : test::Kit {
    // The member hides the base's function of the same name, hence the qualified call. It is
    // initialised after the base, so the guard is already prepared when the tools are made.
    Debug tools = test::Kit::tools();

    Kit() { tools.free_camera = camera::Camera{{32000, -150000, -32000}, 0, -1.55f, 60}; }
    // Only this guard may watch.
    void only_guard_watches() {
        // The base kit has switched the guard's sight on already, so it is enough to switch it off
        // for the other live actors. Otherwise their sight layers would add to the counts.
        for (size_t i : game.roster.live)
            if (i != guard) game.roster.get_mut(i)->attribute &= uint16_t(~morvek_core::actor::kSightOn);
    }
    Drawn build(std::chrono::steady_clock::time_point now = kNow) {
        // The build can also change the tools: it fills in the occluders when sight is drawn and
        // they are not there yet.
        return overlay::build(tools, game, kAspect, now);
    }
};

// Keeps the builder's order, which the prompt test relies on when it compares line by line.
std::vector<Label> screen_lines(const Drawn& d) {
    std::vector<Label> out;
    for (const Label& l : d.labels)
        if (l.anchor == debug::overlay::kAboveHud) out.push_back(l);
    return out;
}

TEST(DravelOverlay, TheNoticeLastsFiveSecondsAndSwitchesOffLeaveOnlyScreenLines) {
    Kit kit;
    // The free camera brings prompt lines of its own, which would stand beside the notice.
    kit.tools.free_camera.reset();
    kit.tools.notice = Notice{"Saved", kNow};
    // The notice goes at exactly 5000 ms, not after it. The negative age is a build whose time
    // lies before the notice was set, and it must still be shown.
    for (const auto& [age, shown] : {std::pair{4900ms, true}, std::pair{5000ms, false}, std::pair{-1000ms, true}}) {
        SCOPED_TRACE(age.count());
        const Drawn d = kit.build(kNow + age);
        EXPECT_TRUE(d.geometry.vertices.empty());
        // Even without a vertex there is one batch, so an empty vertex list does not mean an empty
        // batch list.
        ASSERT_EQ(d.geometry.batches.size(), 1u);
        if (shown) {
            ASSERT_EQ(d.labels.size(), 1u);
            EXPECT_EQ(d.labels[0], (Label{"Saved", debug::overlay::kAboveHud, {10, 72}, {0.9f, 0.95f, 1.0f}}));
        } else {
            EXPECT_TRUE(d.labels.empty());
        }
    }
    EXPECT_FALSE(kit.tools.occluders) << "nothing switched on builds nothing";
}

// With the free camera on there are two lines: the flight keys at 48 and, at 24, one hint for the
// click tool that wins. Placing an actor comes before killing, killing before teleporting, and the
// plain look-and-click hint appears when no tool is active. click_teleport and teleport_armed lead
// to the same hint. Without the free camera the teleport and kill tools give a line each, and with
// nothing active there is none.
TEST(DravelOverlay, PromptLinesByTheClickTools) {
    const std::string kKill = "KILL · click/tap an NPC · Esc/Back: cancel";
    const std::string kFly = "FREE CAMERA  WASD/QE  Shift: boost";
    struct {
        bool free, kill, teleport, armed, place;
        std::vector<std::pair<std::string, float>> lines;
    } cases[] = {
        {true, true, false, false, false, {{kFly, 48}, {kKill, 24}}},
        {true, true, true, true, true, {{kFly, 48}, {"Click collision floor to choose an actor placement", 24}}},
        {true, false, true, false, false, {{kFly, 48}, {"Click collision floor to teleport", 24}}},
        {true, false, false, true, false, {{kFly, 48}, {"Click collision floor to teleport", 24}}},
        {true, false, false, false, false, {{kFly, 48}, {"RMB: look  Click: actor  F2: return", 24}}},
        {false, true, true, false, false, {{"TELEPORT  Click a floor · Esc: cancel", 24}, {kKill, 24}}},
        {false, false, false, false, false, {}},
    };
    for (const auto& c : cases) {
        Kit kit;
        // The kit starts with a free camera, so just the rows without one have to remove it.
        if (!c.free) kit.tools.free_camera.reset();
        kit.tools.click_kill = c.kill;
        kit.tools.click_teleport = c.teleport;
        kit.tools.teleport_armed = c.armed;
        kit.tools.place_actor = c.place;
        const auto lines = screen_lines(kit.build());
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].first);
            EXPECT_EQ(lines[i].position, (std::array<float, 2>{10, c.lines[i].second}));
            EXPECT_EQ(lines[i].colour, (std::array<float, 3>{0.7f, 0.95f, 1.0f}));
        }
    }
}

// The suffix depends on the dormant flag and not on health, so a dead actor that still has its
// slot is followed without it. Once the serial no longer matches, the flag found in the slot
// belongs to somebody else and must not be reported, though the line itself stays, because no
// update has run to end the following.
TEST(DravelOverlay, TheFollowLineNamesASuspendedActorOnly) {
    const std::string kKeys = "  RMB/right stick: orbit  Middle click/R3: recenter  F2: return";
    Kit kit;
    kit.tools.free_camera.reset();
    auto& g = *kit.game.roster.get_mut(kit.guard);
    kit.tools.camera_actor = camera::Subject{kit.guard, uint64_t(g.id)};
    g.health = 0;  // dead, still in its slot
    const std::string index = std::to_string(kit.guard);
    EXPECT_EQ(screen_lines(kit.build()).at(0).text, "FOLLOW #" + index + kKeys);
    g.attribute |= morvek_core::actor::kDormant;
    EXPECT_EQ(screen_lines(kit.build()).at(0).text, "FOLLOW #" + index + " (suspended)" + kKeys);
    kit.tools.camera_actor->serial += 1;  // another actor's slot now
    EXPECT_EQ(screen_lines(kit.build()).at(0).text, "FOLLOW #" + index + kKeys);
}

TEST(DravelOverlay, PatrolRoutesAreClosedLoopsOfTwoOrMorePoints) {
    Kit kit;
    kit.tools.patrols = true;
    // The other actors' routes are removed, so that every vertex counted comes from the guard's.
    for (size_t i : kit.game.roster.live) kit.game.roster.get_mut(i)->patrol.reset();
    auto& g = *kit.game.roster.get_mut(kit.guard);
    for (const size_t points : {0u, 1u, 2u, 4u}) {
        SCOPED_TRACE(points);
        g.patrol = morvek_core::actor::patrol::Patrol{};
        for (size_t k = 0; k < points; ++k) g.patrol->points.push_back({{int32_t(5000 + 3000 * k), -20000}, 100, 0});
        // The last point is joined to the first, so n points give n lines. Two points give 2
        // lines, there and back, or 12 vertices; a single point gives none.
        const size_t segments = points < 2 ? 0 : points;
        EXPECT_EQ(kit.build().geometry.vertices.size(), segments * kLine);
    }
    // On the kit's floor (y 0) the route is drawn 30 above it whatever the
    // guard's height; off the floor at the guard's own height.
    g.patrol->points = {{{5000, -20000}, 100, 0}, {{9000, -20000}, 100, 0}, {{90000, -20000}, 100, 0}};
    // The third point, at x 90000, is off the floor, so it takes the guard's height: 30 above -600
    // is -630, since up is negative y. The other two stay at -30 in spite of the guard's height.
    g.position.y = -600;
    Builder want(kit.tools.matrix(kit.game, kAspect), kAspect, false);
    const debug::overlay::Colour route{0.95f, 0.55f, 0.9f};
    const Vec3 a{5000, -30, -20000}, b{9000, -30, -20000}, c{90000, -630, -20000};
    want.line(a, b, route);
    want.line(b, c, route);
    want.line(c, a, route);
    EXPECT_EQ(kit.build().geometry.vertices, want.vertices());
}

// Both ranges scale with the percentage: 10000 and 16000 standing, 7000 and 12000 sneaking. A
// short range draws its middle layer alone and a longer one all three; the change lies between
// 2880 and 3040. At 19 % the ranges are 1900 and 3040, which gives 1 + 3 = 4 layers, while at 18 %
// both are short and give 2.
TEST(DravelOverlay, SightLayersByStanceAndRange) {
    struct {
        uint16_t percent;
        uint8_t stance;
        size_t layers;
    } cases[] = {
        {100, 1, 6},  // 10000 and 16000: three layers each
        {18, 1, 2},   // 1800 and 2880: the middle layers only
        {19, 1, 4},   // 1900 and 3040
        {40, 2, 4},   // sneaking: 2800 and 4800
        {0, 1, 0},
        {900, 1, 6},  // capped at 400 %
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        Kit kit;
        kit.only_guard_watches();
        kit.tools.sight = true;
        kit.tools.sight_percent = c.percent;
        kit.tools.sight_stance = c.stance;
        // Occluders set beforehand are kept by the build, so the stage's own walls do not cut any
        // line and each layer has its full 66 lines.
        kit.tools.occluders = sight::Occluders::create({});  // nothing hides
        EXPECT_EQ(kit.build().geometry.vertices.size(), c.layers * kLayer);
    }
    // The player's own stance: sneaking in states 11 and 12.
    for (const auto& [state, layers] : {std::pair{11, 4u}, std::pair{12, 4u}, std::pair{0, 6u}}) {
        Kit kit;
        kit.only_guard_watches();
        kit.tools.sight = true;
        // sight_stance stays 0 here, so the player's state decides. 40 % is chosen so that the
        // stances differ: standing gives 4000 and 6400, six layers, and sneaking 2800 and 4800,
        // four. At 100 % both would give six.
        kit.tools.sight_percent = 40;
        kit.tools.occluders = sight::Occluders::create({});
        // The state number sits in the high byte of the motion value, so state 11 is passed as
        // 0x0b00. The check below makes sure it arrived before any layers are counted.
        kit.game.player_actor().status = morvek_core::actor::state::State::from_motion(int16_t(state << 8));
        ASSERT_EQ(kit.game.player_actor().status.number(), state);
        EXPECT_EQ(kit.build().geometry.vertices.size(), layers * kLayer) << state;
    }
}

TEST(DravelOverlay, OnlyAwakeWatchingLivingGuardsGetSightAndTheOccludersAreBuiltOnce) {
    using morvek_core::actor::kDormant;
    using morvek_core::actor::kSightOn;
    // Each entry takes away one condition for watching, and no other actor may watch, so nothing
    // is left to draw. The occluders must then stay unset too, as they are built when a guard's
    // sight first needs them.
    const std::function<void(Kit&)> cases[] = {
        [](Kit& k) { k.game.roster.get_mut(k.guard)->attribute |= kDormant; },
        [](Kit& k) { k.game.roster.get_mut(k.guard)->attribute &= uint16_t(~kSightOn); },
        [](Kit& k) { k.game.roster.get_mut(k.guard)->health = 0; },
        // The player never watches, even when it could.
        [](Kit& k) {
            k.game.roster.get_mut(k.guard)->attribute &= uint16_t(~kSightOn);
            k.game.player_actor().attribute |= kSightOn;
            k.game.player_actor().attribute &= uint16_t(~kDormant);
        },
    };
    for (const auto& c : cases) {
        Kit kit;
        kit.only_guard_watches();
        kit.tools.sight = true;
        c(kit);
        EXPECT_TRUE(kit.build().geometry.vertices.empty());
        EXPECT_FALSE(kit.tools.occluders);
    }
    Kit kit;
    kit.only_guard_watches();
    kit.tools.sight = true;
    // The stage may now hide parts of the layers, so the count has an upper limit of six full
    // layers and no exact value. The second build uses the occluders already there and must draw
    // the same amount.
    const size_t drawn = kit.build().geometry.vertices.size();
    ASSERT_TRUE(kit.tools.occluders);
    EXPECT_FALSE(kit.tools.occluders->surfaces.nodes.empty()) << "the kit's stage";
    EXPECT_GT(drawn, 0u);
    EXPECT_LE(drawn, 6 * kLayer);
    EXPECT_EQ(kit.build().geometry.vertices.size(), drawn);
}

TEST(DravelOverlay, HitboxesLeaveOutSuspendedOwnersOnly) {
    namespace collision = morvek_core::collision;
    Kit kit;
    kit.tools.hitboxes = true;
    auto& boxes = kit.game.collision;
    // The guard must own at least one box, or making it dormant would change nothing and the
    // comparison below would prove nothing. A free slot is needed as well for the volume added
    // next.
    size_t owned_by_guard = 0;
    for (size_t i = 0; i < boxes.used; ++i)
        if (const auto* o = boxes.slots[i].owner ? std::get_if<collision::owner::Actor>(&*boxes.slots[i].owner) : nullptr;
            o && o->index == kit.guard)
            ++owned_by_guard;
    ASSERT_GT(owned_by_guard, 0u);
    ASSERT_LT(boxes.used, boxes.slots.size());
    // A free-standing attack volume after the others.
    collision::Slot& loose = boxes.slots[boxes.used++];
    // Boxes are drawn in slot order, so this one, in the last used slot, supplies the final
    // vertices. Its colour at the end of the list shows that it was drawn. It has no owner, so the
    // guard's dormant flag must not hide it.
    loose = collision::Slot{};
    loose.position = {20000, -500, -20000};
    loose.extent = {100, 100, 100};
    loose.kind = collision::kKindAttack;
    // Lines out of view are culled, so the counts compare awake and dormant.
    const Drawn awake = kit.build();
    ASSERT_GT(awake.geometry.vertices.size(), 0u);
    EXPECT_EQ(awake.geometry.vertices.size() % kLine, 0u);
    EXPECT_EQ(awake.geometry.vertices.back().color, (std::array<float, 3>{1.0f, 0.7f, 0.15f}));
    EXPECT_TRUE(std::any_of(awake.geometry.vertices.begin(), awake.geometry.vertices.end(),
                            [](const auto& v) { return v.color == std::array<float, 3>{0.25f, 0.9f, 1.0f}; }));
    kit.game.roster.get_mut(kit.guard)->attribute |= morvek_core::actor::kDormant;
    const Drawn dormant = kit.build();
    // The guard's boxes are gone, while the last vertex still has the attack colour of the box
    // without an owner.
    EXPECT_LT(dormant.geometry.vertices.size(), awake.geometry.vertices.size());
    EXPECT_EQ(dormant.geometry.vertices.back().color, (std::array<float, 3>{1.0f, 0.7f, 0.15f}));
}

// Seven events are set up and five must be drawn. Mode 1 gives a box in cells and mode 6 a box of
// 2000 to each side of an actor, where 255 means the player and other values name a kind. Kind 200
// finds nobody, and the event with mode 5 has no region to draw.
TEST(DravelOverlay, EventRegionsInCellsOrAroundAnActor) {
    using morvek_assets::script::Event;
    Kit kit;
    kit.tools.events = true;
    const auto& player = kit.game.player_actor().position;
    const auto& guard = kit.game.roster.get(kit.guard)->position;
    const int16_t guard_kind = kit.game.roster.get(kit.guard)->script_kind.value_or(kit.game.roster.get(kit.guard)->kind);
    // The same cell span is used for all three axes, so each region is a cube.
    const auto cell = [](uint8_t id, uint8_t cva, int16_t lo, int16_t hi) {
        Event e;
        e.id = id;
        e.param = cva;
        e.mode = 1;
        e.x = e.y = e.z = {lo, hi};
        return e;
    };
    const auto around = [](uint8_t id, uint8_t cva, uint8_t actor) {
        Event e;
        e.id = id;
        e.param = cva;
        e.mode = 6;
        e.actor = actor;
        return e;
    };
    Event other = cell(9, 9, 0, 0);
    other.mode = 5;
    kit.game.assets.scripts.edit().events = {cell(4, 12, 0, 0),  cell(5, 13, -1, -1), cell(6, 0, 2, 3),
                                      around(7, 1, 255), around(8, 2, uint8_t(guard_kind)),
                                      around(9, 3, 200),  other};
    const debug::overlay::Colour region{0.9f, 0.35f, 0.95f};
    Builder want(kit.tools.matrix(kit.game, kAspect), kAspect, false);
    const auto box = [&](const Vec3& lo, const Vec3& hi, const std::string& text) {
        want.box_at(lo, hi, region);
        // The label belongs at the middle of the box, and its text gives the event's id and param.
        want.label_at({(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2}, text, region);
    };
    // A cell is a coordinate divided by 1000 with the fraction dropped. Cell 0 therefore reaches
    // from -999 to 999, cell -1 from -1999 to -1000, and cells 2 to 3 from 2000 to 3999. Cell 0 is
    // nearly twice as wide as the others.
    box({-999, -999, -999}, {999, 999, 999}, "Event 4 CVA 12");
    box({-1999, -1999, -1999}, {-1000, -1000, -1000}, "Event 5 CVA 13");
    box({2000, 2000, 2000}, {3999, 3999, 3999}, "Event 6 CVA 0");
    const auto near = [&](const auto& p, const std::string& text) {
        box({float(p.x - 2000), float(p.y - 2000), float(p.z - 2000)},
            {float(p.x + 2000), float(p.y + 2000), float(p.z + 2000)}, text);
    };
    near(player, "Event 7 CVA 1");
    near(guard, "Event 8 CVA 2");
    const Drawn got = kit.build();
    EXPECT_EQ(got.geometry.vertices, want.vertices());
    std::vector<Label> regions;
    for (const Label& l : got.labels)
        if (l.anchor == debug::overlay::kNormalized) regions.push_back(l);
    EXPECT_EQ(regions, want.labels());
    EXPECT_EQ(regions.size(), 5u) << "each centre projects";
}

// Each value set here appears in one of the four state lines, so a swapped field would show. The
// kind, motion action and flags are written in hexadecimal, the last two padded to four digits:
// 0x0702 with count 9 reads 0702:9. Position, yaw and health are decimal.
TEST(DravelOverlay, LabelsAndTheSelectedActorsStateLines) {
    Kit kit;
    kit.tools.labels = true;
    kit.tools.inspect_actor = true;
    kit.tools.selected_actor = kit.guard;
    auto& g = *kit.game.roster.get_mut(kit.guard);
    g.kind = 0x1a;
    g.health = 7;
    g.max_health = 120;
    g.position = {12345, -67, -8901};
    g.rotation[1] = -300;
    g.motion.action = 0x0702;
    g.motion.count = 9;
    g.attribute = 0x0c04;
    g.status = morvek_core::actor::state::State::from_motion(0x0700);
    g.think = {morvek_core::ai::programs::Idle::Watch, morvek_core::ai::programs::Notice::None,
               morvek_core::ai::programs::Combat::Chase, morvek_core::ai::programs::Search::Pursue};
    // A restored state's gameplay list naming an empty slot is passed over.
    kit.game.roster.slots.emplace_back();
    kit.game.roster.live.push_back(kit.game.roster.slots.size() - 1);
    const Drawn d = kit.build();
    std::vector<std::string> top;
    size_t actor_labels = 0;
    for (const Label& l : d.labels) {
        if (l.anchor == debug::overlay::kTopLeft) top.push_back(l.text);
        if (l.anchor == debug::overlay::kNormalized) ++actor_labels;
    }
    // Every live entry gets one label at its projected place except the one that names the empty
    // slot.
    EXPECT_EQ(actor_labels, kit.game.roster.live.size() - 1);
    const std::string index = std::to_string(kit.guard);
    EXPECT_EQ(top, (std::vector<std::string>{
                       "#" + index + " kind 1a HP 7/120",
                       "XYZ 12345 -67 -8901",
                       "Yaw -300 motion 0702:9",
                       "State " + g.status.name() + " flags 0c04 AI Watch/None/Chase/Pursue",
                   }));
    kit.tools.selected_actor = kit.game.roster.slots.size() - 1;  // the empty slot
    // With no actor in the selected slot the state lines must be left out altogether, although the
    // inspector is still on.
    for (const Label& l : kit.build().labels) EXPECT_NE(l.anchor, debug::overlay::kTopLeft);
}

// Adds nothing to the shared GPU fixture but gives this test a suite name of its own.
class GlDravelOverlay : public morvek_test::GlTest {};

// The guard's sight and route over the kit's frame.
TEST_F(GlDravelOverlay, TheLayersDrawOverTheKitsFrame) {
    constexpr uint32_t kWidth = 640, kHeight = 480;
    Kit kit;
    kit.tools.free_camera.reset();  // the game's own camera, as the frame draws it
    kit.tools.sight = true;
    kit.tools.patrols = true;
    kit.tools.hitboxes = true;
    kit.tools.labels = true;
    // The aspect must be that of the rendered frame, 640 by 480, or the lines would not lie over
    // the scene they belong to.
    const Drawn drawn = overlay::build(kit.tools, kit.game, float(kWidth) / float(kHeight), kNow);
    ASSERT_FALSE(drawn.geometry.vertices.empty());
    const auto plain = morvek_test::game_frame(adapter(), {kWidth, kHeight}, kit.game);
    // The same game is rendered twice, once without the geometry, so that a pixel that differs can
    // be put down to the overlay.
    const auto pixels = morvek_test::game_frame(adapter(), {kWidth, kHeight}, kit.game, &drawn.geometry);
    pixels.write_png("debug_dravel_overlay");
    // Some pixels take each sight layer's colour: the inner range's green
    // and the outer range's amber.
    const auto count = [&](auto&& near_colour) {
        size_t n = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                if (pixels.rgba(x, y) != plain.rgba(x, y) && near_colour(pixels.rgba(x, y))) ++n;
        return n;
    };
    // Each of the three colour channels may be off by up to 40, which leaves room for blending
    // with the scene behind. Alpha is not compared.
    const auto close = [](const auto& rgba, std::array<int, 3> want) {
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(int(rgba[i]) - want[i]) > 40) return false;
        return true;
    };
    EXPECT_GT(count([&](const auto& p) { return close(p, {89, 255, 77}); }), 50u);
    EXPECT_GT(count([&](const auto& p) { return close(p, {255, 191, 51}); }), 50u);
}

}  // namespace
}  // namespace morvek_pc::debug::dravel::overlay
