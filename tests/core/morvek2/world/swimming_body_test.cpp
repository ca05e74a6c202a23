/*
 * Drives the hero one update at a time through the wading, swimming, diving, kicking, climbing and
 * hook actions and checks what each one asks for next. A test places the hero in an action, sets
 * motion, pad and water by hand, then drives once and compares the request, sounds, velocity or
 * pitch. Since a drive changes the same world the next one reads, tests with several drives either
 * carry on from that state on purpose or place the hero again. Random outcomes are pinned by
 * choosing a seed, and the number of draws is checked as well, because an extra draw would shift
 * later random results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/input.h"
#include "core/morvek2/items/grapple.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {
namespace {

namespace pad = morvek_core::morvek2::input;
namespace draw = morvek_test::draw;
using actor::Actor;
using control::Request;
using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlStep;
using morvek_test::ControlWorld;
using morvek_test::kControlHeroSlot;
using physics::Depth;

// The hero of the stunt world in the middle of its pool, facing 0.
struct SwimmingHero {
    ControlWorld w = morvek_test::stunt_world();
    // Shared by all drives of one hero, so said() returns everything recorded so far. Tests with
    // more than one drive look at the last entry or build a fresh hero for each row.
    ControlRecord sink;

    Actor& hero() { return w.actor(kControlHeroSlot); }
    // Puts the hero into the action anew, so the frame, loops, pad and water a test needs are set
    // after this call.
    void place(uint16_t action, const Vector3<int32_t>& at = {morvek_test::kStuntPoolX, 0, morvek_test::kStuntMiddleZ},
               int16_t yaw = 0) {
        morvek_test::stand(w, kControlHeroSlot, at, yaw, action);
        w.world.tick = 1;  // off the tail's every-30 ripple
    }
    ControlStep drive() { return w.drive(kControlHeroSlot, sink); }
    std::vector<std::string> said() const { return morvek_test::sink_texts(sink); }
};

using SwimSaid = std::vector<std::string>;

TEST(Morvek2SwimmingBody, EachActionAsTheTableSays) {
    // The defaults describe a swimmer in deep water in the middle of a clip that has not yet
    // played through, so a row names only what differs from that.
    struct Case {
        std::string name;
        uint16_t action;
        uint16_t held = 0;
        uint16_t previous = 0;
        std::optional<Depth> depth = Depth::Swimming;
        int32_t height = 2000;
        int16_t frame = 3;
        int16_t loops = 0;
        std::vector<morvek_test::Draw> draws = {};
        Request request = {};  // the action itself with kind 1 when left at 0
        SwimSaid said = {};
        // Random draws made by this one drive, including those of the tail after the action's own
        // code. A bubbling row expects 9: one draw to decide and eight for the trail.
        uint64_t calls = 0;
        // The pitch after the drive, which starts at 100: 100 means untouched, 50 halved and 0
        // levelled.
        int16_t pitch = 100;
    };
    const uint16_t up = pad::kUp, cross = pad::kCross, r1 = pad::kR1;
    // Limits are tested from both sides. With cross, 0x0511 dives at height 2000 but not at 1999;
    // with r1, the stance turns at 1000 but not at 999; a dive goes on at 1001 but surfaces at
    // 1000.
    const std::vector<Case> cases = {
        {.name = "wading on with up and a turn", .action = 0x0500, .held = uint16_t(up | pad::kRight), .depth = Depth::Wading},
        {.name = "wading that releases up recovers in water", .action = 0x0500, .depth = Depth::Wading,
         .request = {0x0000, 2}, .pitch = 0},
        {.name = "wading in the shallows recovers", .action = 0x0500, .held = up, .depth = Depth::Shallow,
         .request = {0x0000, 2}, .pitch = 0},
        {.name = "wading back tests down", .action = 0x0501, .held = up, .depth = Depth::Wading,
         .request = {0x0000, 2}, .pitch = 0},
        // The jump's clip starts at frame 0: its splash and the tail's ripple.
        {.name = "wading with cross jumps forward", .action = 0x0500, .held = uint16_t(up | cross),
         .depth = Depth::Wading, .request = {0x0601, 1}, .said = {"Voice(26)"}, .calls = 2},
        {.name = "wading splashes at half the clip", .action = 0x0500, .held = up, .depth = Depth::Wading,
         .frame = 10, .said = {"Voice(26)"}, .calls = 1},
        {.name = "treading splashes at frame 1", .action = 0x0510, .frame = 1, .said = {"Voice(26)"}, .calls = 1},
        {.name = "treading: one in five ripples and halves the pitch", .action = 0x0510,
         .draws = {draw::r15_multiple(5)}, .calls = 2, .pitch = 50},
        {.name = "treading: four in five keep still", .action = 0x0510, .draws = {draw::r15_multiple(5, false)},
         .calls = 1},
        {.name = "treading played through takes the stance", .action = 0x0510, .loops = 1, .request = {0x0512, 2},
         .pitch = 0},
        {.name = "swimming at the surface with up", .action = 0x0511, .held = up},
        {.name = "swimming let go takes the stance", .action = 0x0511, .request = {0x0512, 2}},
        {.name = "swimming with cross dives in deep water", .action = 0x0511, .held = cross, .request = {0x0521, 2}},
        {.name = "swimming with cross in 1999 stays up", .action = 0x0511, .held = cross, .height = 1999,
         .request = {0x0512, 2}},
        {.name = "the stance turns with r1 over 999", .action = 0x0512, .held = r1, .height = 1000,
         .request = {0x0536, 2}},
        {.name = "the stance keeps r1 in 999", .action = 0x0512, .held = r1, .height = 999},
        {.name = "the stance swims on with up", .action = 0x0512, .held = up, .request = {0x0511, 2}},
        {.name = "the stance dives with cross", .action = 0x0512, .held = cross, .request = {0x0521, 2}},
        {.name = "the stance aims the hook with triangle", .action = 0x0512, .held = pad::kTriangle,
         .request = {0x0514, 2}},
        {.name = "a held triangle is no new press", .action = 0x0512, .held = pad::kTriangle,
         .previous = pad::kTriangle},
        {.name = "the surface turn turns while r1 is held", .action = 0x0536, .held = r1,
         .draws = {draw::r15_multiple(10, false)}, .calls = 1},
        {.name = "the surface turn ends without r1", .action = 0x0536, .draws = {draw::r15_multiple(10)},
         .request = {0x0512, 2}, .calls = 2},
        {.name = "a dive in 1000 surfaces at once", .action = 0x0521, .height = 1000,
         .draws = {draw::r15_multiple(5, false)}, .request = {0x0512, 2}, .calls = 1},
        {.name = "a dive in 1001 keeps diving", .action = 0x0521, .height = 1001,
         .draws = {draw::r15_multiple(5, false)}, .calls = 1},
        {.name = "a dive under the surface makes no splash", .action = 0x0521, .depth = Depth::Submerged,
         .frame = 1},
        {.name = "surfacing played through takes the stance", .action = 0x0522, .loops = 1, .request = {0x0512, 2}},
        {.name = "under water cross kicks", .action = 0x0530, .held = cross, .request = {0x0533, 2}},
        {.name = "under water a direction swims", .action = 0x0530, .held = up, .request = {0x0531, 2}},
        {.name = "under water a draw with bit 16 bubbles at frame 0", .action = 0x0530, .depth = Depth::Submerged, .frame = 0,
         .draws = {draw::bit16()}, .said = {"Voice(27)"}, .calls = 9},  // the bubble trail draws eight
        {.name = "under water without bit 16 at frame 0", .action = 0x0530, .depth = Depth::Submerged, .frame = 0,
         .draws = {draw::bit16(false)}, .calls = 1},
        {.name = "swimming under water let go stops", .action = 0x0531, .request = {0x0530, 2}},
        {.name = "the turnaround halves the pitch", .action = 0x0532, .pitch = 50},
        {.name = "the pause played through", .action = 0x0535, .loops = 1, .request = {0x0530, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwimmingHero s;
        s.place(c.action);
        Actor& a = s.hero();
        a.motion.frame = c.frame;
        a.motion.loops = c.loops;
        a.rotation.x = 100;
        a.pad.held = c.held;
        // A button counts as newly pressed only if it is held now and was not before, so triangle
        // in both fields leaves the stance as it is.
        a.pad.previous = c.previous;
        morvek_test::swim(s.w, c.depth, c.height);
        // The seed is picked so that the coming draws turn out as the row lists. Rows without
        // draws keep the world's own seed and rely only on the number of calls.
        if (!c.draws.empty()) s.w.world.random.seed = morvek_test::seed_where(c.draws);
        const uint64_t before = s.w.world.random.calls;
        const ControlStep step = s.drive();
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        // An action of 0 is a real target when its kind is 2, as in the rows that recover from
        // wading. Only action 0 with kind 1 stands for staying in the row's own action.
        const Request wanted = c.request.action || c.request.kind != 1 ? c.request : Request{c.action, 1};
        EXPECT_EQ(step.request, wanted);
        EXPECT_EQ(s.said(), c.said);
        // Compared as a difference, so draws made while the world was set up do not count.
        EXPECT_EQ(s.w.world.random.calls - before, c.calls);
        EXPECT_EQ(a.rotation.x, c.pitch);
    }
}

TEST(Morvek2SwimmingBody, ClimbsOutOnlyFacingABank) {
    struct Case {
        std::string name;
        int32_t x;
        int16_t yaw;
        Request request;
    };
    // No button is held in these rows, so place and facing alone decide. Both are needed: the
    // second row is at the bank but turned away, the third faces the right way but is too far off,
    // and both fall back to the stance.
    const std::vector<Case> cases = {
        {"at the bank", morvek_test::kStuntBankEdge + 600, morvek_test::kStuntFaceBank, {0x0520, 2}},
        {"turned away from it", morvek_test::kStuntBankEdge + 600, 3072, {0x0512, 2}},
        {"in the middle of the pool", morvek_test::kStuntPoolX, morvek_test::kStuntFaceBank, {0x0512, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwimmingHero s;
        s.place(0x0511, {c.x, 0, morvek_test::kStuntMiddleZ}, c.yaw);
        morvek_test::swim(s.w, Depth::Swimming, 2000);
        const ControlStep step = s.drive();
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(step.request, c.request);
    }

    // The climb pushes out from frame 40, rising while still in water.
    SwimmingHero s;
    s.place(0x0520);
    s.hero().motion.frame = 40;
    morvek_test::swim(s.w, Depth::Wading, 500);
    ASSERT_TRUE(s.drive().status.ok());
    // With yaw 0 the push is 45 in water and 20 on land. Only the water case has a vertical part,
    // and -15 is upwards because y decreases with height.
    const auto in_water = s.w.tables().math.velocity(0, 45, 0);
    EXPECT_EQ(s.hero().velocity, (Vector3<int16_t>{in_water.x, -15, in_water.z}));
    // Cleared so that the speed from the drive in water cannot pass for the result on land.
    s.hero().velocity = {};
    morvek_test::swim(s.w, std::nullopt, 0);
    ASSERT_TRUE(s.drive().status.ok());
    const auto on_land = s.w.tables().math.velocity(0, 20, 0);
    EXPECT_EQ(s.hero().velocity, (Vector3<int16_t>{on_land.x, 0, on_land.z}));
}

TEST(Morvek2SwimmingBody, TheDiveSinksAndGoesUnderWhenPlayed) {
    SwimmingHero s;
    s.place(0x0521);
    Actor& a = s.hero();
    // One finished loop is what ends the dive; the drive then leaves the hero already in 0x0530
    // instead of only asking for it.
    a.motion.loops = 1;
    a.flags |= actor::kWeaponDrawn;
    morvek_test::swim(s.w, Depth::Submerged, 3000);
    ASSERT_TRUE(s.drive().status.ok());
    EXPECT_EQ(a.state, actor::State::Swimming);
    EXPECT_EQ(a.motion.action, 0x0530);
    EXPECT_FALSE(a.flags & actor::kWeaponDrawn);  // sheathed for the dive
    EXPECT_EQ(a.dimensions[1], 100);                // (rig word 0 + 200) / 2
    EXPECT_EQ(a.rotation.x, 0);
}

TEST(Morvek2SwimmingBody, TheLeapOutStartsTheLeapAtItsFifthFrame) {
    SwimmingHero s;
    s.place(0x0513);
    Actor& a = s.hero();
    a.motion.loops = 1;
    a.rotation.x = 300;
    morvek_test::swim(s.w, Depth::Swimming, 2000);
    // Read before the drive, because the leap lifts the hero by 80 within that same update.
    const int32_t y = a.position.y;
    const ControlStep step = s.drive();
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(step.request, (Request{0x0606, 1}));  // played at once: the world changes nothing more
    EXPECT_EQ(a.motion.action, 0x0606);
    EXPECT_EQ(a.motion.frame, 5);
    EXPECT_EQ(a.state, actor::State::Jumping);
    EXPECT_EQ(a.position.y, y - 80);
    EXPECT_EQ(a.rotation.x, 0);
    const auto v = s.w.tables().math.velocity(0, 150, 0);
    EXPECT_EQ(a.velocity.x, v.x);
    EXPECT_EQ(a.velocity.z, v.z);
    EXPECT_EQ(s.said(), (SwimSaid{"Voice(21)", "Voice(11)"}));
}

TEST(Morvek2SwimmingBody, KicksCountCrossInTheHistory) {
    struct Case {
        std::string name;
        uint16_t action;
        int16_t loops;
        int crosses;  // in the seven history entries
        // Compared only where the row stays in its action, so the value given in rows that switch
        // to another action has no effect.
        int16_t loops_after;
        uint16_t request;
    };
    // The loop count doubles as a timer. A clip that has played through sets it to -1, and each
    // waiting update lowers it, as from -3 to -4. Two crosses during the weak kick's wait reset it
    // to 0 and restart that kick, while three move on to the strong one. Once it passes -30 the
    // kick ends, even with three crosses in the history.
    const std::vector<Case> cases = {
        {"three crosses switch to the strong kick", 0x0533, -3, 3, -4, 0x0534},
        {"two restart the kick", 0x0533, -3, 2, 0, 0x0533},
        {"none let it wait", 0x0533, -3, 0, -4, 0x0533},
        {"below -30 it ends", 0x0533, -30, 3, -31, 0x0530},
        {"at 0 nothing", 0x0533, 0, 3, 0, 0x0533},
        {"played through it stops", 0x0533, 2, 3, -1, 0x0533},
        {"the strong kick played twice falls back", 0x0534, 2, 3, 2, 0x0533},
        {"the strong kick restarts with three", 0x0534, 1, 3, 0, 0x0534},
        {"and waits with two", 0x0534, -1, 2, -1, 0x0534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwimmingHero s;
        s.place(c.action);
        Actor& a = s.hero();
        a.motion.loops = c.loops;
        a.pad.history = {};
        // Crosses go into every second entry, so three fill 0, 2 and 4 with gaps between them as
        // separate presses would. More than four would run past the seven entries.
        for (int i = 0; i < c.crosses; ++i) a.pad.history[size_t(2 * i)] = pad::kCross;
        morvek_test::swim(s.w, Depth::Submerged, 3000);
        const ControlStep step = s.drive();
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(step.request.action, c.request);
        if (c.request == c.action) {
            EXPECT_EQ(a.motion.loops, c.loops_after);
        }
    }

    // A kick steers and pitches the body's speed into the vertical.
    SwimmingHero s;
    s.place(0x0533);
    Actor& a = s.hero();
    a.rotation.x = 200;
    a.pad.held = pad::kCross;
    // Cross is held but not newly pressed, so the drive shows the kick under way and not a fresh
    // press.
    a.pad.previous = pad::kCross;
    morvek_test::swim(s.w, Depth::Submerged, 3000);
    ASSERT_TRUE(s.drive().status.ok());
    const auto along = s.w.tables().math.velocity(200, 0, morvek_test::kStuntKickSpeed);
    // The sign is turned because y grows downwards: the part of the speed that the pitch of 200
    // puts along x becomes vertical movement.
    EXPECT_EQ(a.velocity.y, int16_t(-along.x));
    // Adding r1 during the kick asks for the turnaround, although cross is still held.
    a.pad.held = pad::kCross | pad::kR1;
    EXPECT_EQ(s.drive().request, (Request{0x0532, 2}));
}

TEST(Morvek2SwimmingBody, TheBreathingItemIsUsedOnceAndRefillsAtHalfTheClip) {
    SwimmingHero s;
    s.place(0x0530);
    Actor& a = s.hero();
    // The selected item and its count must agree on index 3; a count of 2 leaves one over, so a
    // second use would show up as 0.
    a.inventory.selected = inventory::Item{3};
    a.inventory.counts[3] = 2;
    a.breath = 10;
    a.pad.held = pad::kTriangle;
    morvek_test::swim(s.w, Depth::Submerged, 3000);
    EXPECT_EQ(s.drive().request, (Request{0x0537, 2}));

    // Triangle stays held but is no longer a new press. There is no place call here, so the drives
    // below carry on from the request above.
    a.pad.previous = pad::kTriangle;
    // Several frames before the middle of the clip: the item is taken once over all of them, from
    // 2 to 1, while the breath stays at 10.
    for (int16_t frame : {0, 1, 2, 9}) {
        a.motion.frame = frame;
        ASSERT_TRUE(s.drive().status.ok());
    }
    EXPECT_EQ(a.inventory.counts[3], 1);
    EXPECT_EQ(a.breath, 10);
    // The refill to 100 comes at this frame and takes no second item.
    a.motion.frame = morvek_test::kStuntFrames / 2;
    ASSERT_TRUE(s.drive().status.ok());
    EXPECT_EQ(a.breath, 100);
    EXPECT_EQ(a.inventory.counts[3], 1);
    a.motion.loops = 1;
    EXPECT_EQ(s.drive().request, (Request{0x0530, 2}));

    // None left: triangle does nothing.
    a.inventory.counts[3] = 0;
    morvek_test::stand(s.w, kControlHeroSlot, a.position, 0, 0x0530);
    // Makes triangle a new press again, so the empty count is the only thing that can stop the
    // item from being used.
    a.pad.previous = 0;
    EXPECT_EQ(s.drive().request, (Request{0x0530, 1}));
}

TEST(Morvek2SwimmingBody, AimsAndFiresTheHook) {
    // The aim: mode 20 at frame 1, the camera's mode kept to return to.
    SwimmingHero s;
    s.place(0x0514);
    Actor& a = s.hero();
    a.motion.frame = 1;
    a.pad.held = pad::kTriangle;
    // Any mode other than 20 would do; 4 is what must come back when the aim is called off.
    s.w.world.camera.mode = 4;
    morvek_test::swim(s.w, Depth::Swimming, 2000);
    ControlStep step = s.drive();
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(step.input.mode, 20);
    EXPECT_EQ(s.w.world.controls.previous_camera, 4);
    EXPECT_EQ(s.said(), (SwimSaid{"Voice(32)"}));
    // Square calls it off, back to mode 4; letting triangle go fires.
    a.motion.frame = 2;
    a.pad.held = pad::kTriangle | pad::kSquare;
    step = s.drive();
    EXPECT_EQ(step.request, (Request{0x0512, 2}));
    EXPECT_EQ(step.input.mode, 4);
    EXPECT_EQ(s.said().back(), "Sound(6)");
    // Calling off the aim asked for the stance, so the hero has to be put back into the aim before
    // letting go can be tried.
    s.place(0x0514);
    a.motion.frame = 2;
    a.pad.held = 0;
    EXPECT_EQ(s.drive().request, (Request{0x0515, 2}));

    // The fire at frame 1 launches the hook; with nothing aimed at, it is
    // refused with its sound.
    s.place(0x0515);
    a.motion.frame = 1;
    const ControlStep fired = s.drive();
    ASSERT_TRUE(fired.status.ok()) << fired.status.error();
    EXPECT_TRUE(s.w.world.items.entries.empty());
    // A match at position 0 checks only the start of the text, so the sound's id is compared and
    // its position is not.
    EXPECT_EQ(s.said().back().rfind("SoundPosition { id: 6,", 0), 0u) << s.said().back();

    // Later frames follow the hook: none or released back to the stance,
    // flying waits (no tail), attached climbs the rope.
    struct Case {
        std::string name;
        std::optional<morvek2::items::grapple::State> hook;
        Request request;
        SwimSaid said;
    };
    const std::vector<Case> cases = {
        {"no hook", std::nullopt, {0x0512, 2}, {}},
        {"flying", morvek2::items::grapple::State::Flying, {0x0515, 1}, {}},
        {"attached", morvek2::items::grapple::State::Attached, {0x0804, 2}, {"Voice(22)", "Voice(28)"}},
        {"released", morvek2::items::grapple::State::Released, {0x0512, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwimmingHero t;
        t.place(0x0515);
        t.hero().motion.frame = 0;  // the tail's ripple is due unless the body skips it
        t.w.world.items.aim.direction = {1000, 0, 0};
        t.w.world.controls.previous_camera = 4;
        // Differs from the kept mode 4, so it shows whether the drive returned the camera: only
        // the rows that go back to the stance end in 4, the others stay in 19.
        t.w.world.camera.mode = 19;
        if (c.hook) {
            morvek2::items::grapple::Grapple hook;
            hook.state = *c.hook;
            // The hook is put straight into the item list in the wanted state, so no launch or
            // flight has to be played first.
            ASSERT_TRUE(t.w.world.items.insert(hook, t.w.world.scene.models, t.w.world.collision).ok());
        }
        morvek_test::swim(t.w, Depth::Swimming, 2000);
        const uint64_t before = t.w.world.random.calls;
        const ControlStep run = t.drive();
        ASSERT_TRUE(run.status.ok()) << run.status.error();
        EXPECT_EQ(run.request, c.request);
        EXPECT_EQ(t.said(), c.said);
        if (c.request.action == 0x0804) {
            // The lowest bit of the motion mask is off while the hero starts to climb the rope.
            EXPECT_EQ(t.hero().motion.mask, 0xFFFFFFFEu);
        }
        EXPECT_EQ(run.input.mode, c.request.action == 0x0512 ? 4 : 19);
        // The tail's ripple draws random numbers, so no draws means that the tail was skipped.
        // This must hold for the flying hook and for no other row; an empty hook compares unequal
        // to Flying, so that row has to draw as well.
        EXPECT_EQ(t.w.world.random.calls - before == 0, c.hook == morvek2::items::grapple::State::Flying);
    }
}

TEST(Morvek2SwimmingBody, TheBandageSelectionHidesTriangle) {
    SwimmingHero s;
    s.place(0x0512);
    s.hero().pad.held = pad::kTriangle;
    // This flag alone makes the difference: in the table above, the same stance with the same
    // press of triangle asks for 0x0514.
    s.w.world.controls.hud.bandage_selected = true;
    morvek_test::swim(s.w, Depth::Swimming, 2000);
    EXPECT_EQ(s.drive().request, (Request{0x0512, 1}));
}

TEST(Morvek2SwimmingBody, NeedsTheClipItTimes) {
    SwimmingHero s;
    s.place(0x0500);
    morvek_test::swim(s.w, Depth::Wading, 500);
    // Keeps the hero wading, since letting go of up would recover from 0x0500.
    s.hero().pad.held = pad::kUp;
    s.hero().motion.clip.reset();
    EXPECT_EQ(s.drive().status.error(), "No Morvek 2 swim motion");
    // A clip number is set again, but no motion exists for it, which gives a different error from
    // having no number at all.
    s.hero().motion.clip = 0x7FFF;
    EXPECT_EQ(s.drive().status.error(), "Missing Morvek 2 swim motion");
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
