/*
 * Checks, against small hand-built worlds, how one actor's standing body turns pad input into
 * motion requests and how its events reach the effects, the HUD and a recording sink. Most tests
 * are tables: a row changes a fresh ControlWorld, a Driver or ControlWorld::drive runs on it, and
 * the request, yaw, recorded codes and random draws are compared. Worlds are rebuilt per row, so
 * rows can be reordered or removed freely. The replay tests instead run hundreds of frames and
 * compare encoded bytes, so whatever they run must depend on the saved world and the frame number
 * alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/input.h"
#include "core/morvek2/move_rules/dispatch.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world::controls {
namespace {

namespace pad = morvek_core::morvek2::input;
using actor::Actor;
using control::Request;
using math::Vector3;
using morvek_test::ControlRecord;
using morvek_test::ControlStep;
using morvek_test::ControlWorld;
using morvek_test::kControlGuardSlot;
using morvek_test::kControlHeroSlot;

// The tables state turns as multiples of this step: half, whole or double. In -kTurn / 2 the minus
// binds first, but C++ division truncates toward zero, so it has the same size as kTurn / 2 and
// left and right stay symmetrical.
constexpr int16_t kTurn = morvek_test::kHumanoidTurn;

// Puts the actor into `action` with its clip at `frame`.
void play(ControlWorld& w, size_t slot, uint16_t action, int16_t frame = 5) {
    // The default frame 5 keeps clear of frames 0, 1 and 7, where the tables below expect steps,
    // splashes or voices, so a row that doesn't name a frame gets none of those cues.
    Actor& a = w.actor(slot);
    const auto changed = a.change_motion(int16_t(action), 0, w.tables());
    // A fatal assertion returns from this helper alone; the calling test carries on with the actor
    // half set up, so later failures in the same row may just follow from this one.
    ASSERT_TRUE(changed.ok()) << changed.error();
    // change_motion can succeed and still hold no value, which is why success and presence are
    // checked apart.
    ASSERT_TRUE(changed->has_value()) << "no clip for " << action;
    // Written last so that it replaces whatever frame the motion change left.
    a.motion.frame = frame;
}

// A seed whose next step leaves neither bit 0x10000 nor 0x20000 set, or
// one that leaves one of them set.
uint32_t footstep_seed(bool quiet) {
    // The search has no upper bound and relies on a matching seed turning up. Each candidate gets
    // a fresh generator, so the seed returned is one whose very first step has the wanted
    // property.
    for (uint32_t s = 1;; ++s) {
        random::Random r(s);
        r.next();
        // The test looks at the state after the step, not at the number next() returned. A state
        // of 0x00040000 counts as quiet, since both bits are clear; 0x00010000 does not.
        if (((r.seed & 0x30000u) == 0) == quiet) return s;
    }
}

// Every row runs the standing body as the world update does; the rest of
// the frame stays as ControlWorld::create leaves it.
struct StandingCase {
    // Designated initializers must follow the order of declaration, so a new field has to go where
    // every row can still name its fields in order. The default values let a row mention just what
    // it changes.
    std::string name{};
    size_t slot = kControlHeroSlot;
    uint16_t action = 0x0000;
    int16_t frame = 5;
    uint16_t held = 0;
    uint16_t previous = 0;
    std::array<uint16_t, pad::kHistory> history{};
    int16_t loops = 0;
    uint32_t flags = 0;
    size_t area = 3;
    std::optional<Vector3<int32_t>> position{};
    int32_t rise = 0;  // how far `previous` lies below the position
    // Goes into world.sequence. The rows with gate 93 and 94 sit on the two sides of the limit for
    // actors of kind 0.
    uint16_t gate = 0;
    std::optional<int16_t> kind{};
    std::optional<uint32_t> seed{};
    std::optional<physics::Depth> water{};
    std::function<void(ControlWorld&)> setup{};
    // Expected.
    Request request{};
    // Signed change of yaw over the one step, positive to the right.
    int16_t turned = 0;
    // Codes the sink recorded, in the order of the calls. A voice has its number in the high byte
    // and 2 in the low one, so voice 0x10 reads 0x1002; the codes expected for splashes end in
    // 0x03.
    std::vector<uint32_t> cues{};
    // How many random numbers the step may take. A draw too many or too few would shift each later
    // random result, so the default of 0 is itself a check.
    uint64_t draws = 0;
};

// The motion is set first and the row's fields are written over it, because play changes the
// actor's motion. The setup hook comes last and can therefore override anything before it. A fatal
// failure in here ends this row; the caller's loop goes on to the next.
void run(const StandingCase& c) {
    SCOPED_TRACE(c.name);
    ControlWorld w = ControlWorld::create();
    play(w, c.slot, c.action, c.frame);
    Actor& a = w.actor(c.slot);
    a.pad.held = c.held;
    a.pad.previous = c.previous;
    a.pad.history = c.history;
    a.motion.loops = c.loops;
    a.flags = c.flags;
    if (c.position) a.position = *c.position;
    // With the previous position equal to the current one, a row without a rise has no vertical
    // difference and doesn't count as falling.
    a.previous = a.position;
    // y grows downwards, so adding the rise puts the previous position below the current one. With
    // 1001 the body falls and ignores the pad; with 1000 it still reads the buttons.
    a.previous.y += c.rise;
    if (c.kind) a.kind = *c.kind;
    w.world.area = c.area;
    w.world.sequence = c.gate;
    w.world.water.depth = c.water;
    if (c.seed) w.world.random = random::Random(*c.seed);
    if (c.setup) c.setup(w);
    // Yaw and draw count are sampled after the setup hook and after any new generator, so the
    // comparisons below measure the step alone.
    const int16_t yaw = a.rotation.y;
    const uint64_t calls = w.world.random.calls;

    ControlRecord sink;
    const ControlStep step = w.drive(c.slot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(step.request, c.request);
    // The subtraction is done in int, and the cast brings it back to 16 bits so that a turn across
    // the end of the range still compares right: from 32767 to -32768 gives -65535, which becomes
    // 1.
    EXPECT_EQ(int16_t(a.rotation.y - yaw), c.turned);
    EXPECT_EQ(sink.standing, c.cues);
    EXPECT_EQ(w.world.random.calls - calls, c.draws);
}

// Codes the sink records for calls that aren't voices or splashes. The trigger-surface step is the
// plain step 5 with 0x0100 added, which makes 0x0105.
constexpr uint16_t kStep = 5, kPlayerStep = 0x0105, kRecover = 10, kAttack = 7, kJump = 6, kItem = 8;

// A request is an action and a kind, and kind 1 with the action already playing means nothing
// changes. Limits are tested from both sides, such as frames 6 and 7 of the walk or gates 93 and
// 94. Rows about button priority hold a weaker button as well: r1 with up must crouch, not walk.
// Keep both halves of such a pair when editing, since one alone would pass with the limit or the
// order moved.
TEST(Morvek2Standing, MovesAndRequests) {
    const std::vector<StandingCase> cases = {
        {.name = "standing still keeps the action", .request = {0x0000, 1}},
        {.name = "right and left together turn right", .held = pad::kRight | pad::kLeft, .request = {0x0001, 0}},
        {.name = "left alone turns left", .held = pad::kLeft, .request = {0x0002, 0}},
        {.name = "turning right with both held adds the turn",
         .action = 0x0001,
         .held = pad::kRight | pad::kLeft,
         .request = {0x0001, 1},
         .turned = kTurn},
        {.name = "turning left subtracts it", .action = 0x0002, .held = pad::kLeft, .request = {0x0002, 1},
         .turned = -kTurn},
        {.name = "a released turn stands, voice 0x10 at frame 1",
         .action = 0x0001,
         .frame = 1,
         .request = {0x0000, 2},
         .cues = {0x1002}},
        {.name = "1001 above the last step falls, buttons unread",
         .held = pad::kUp,
         .rise = 1001,
         .request = {0x0703, 1}},
        {.name = "1000 above reads the buttons", .held = pad::kUp, .rise = 1000, .request = {0x0003, 2}},
        {.name = "the player walks turning at half rate",
         .action = 0x0003,
         .held = pad::kUp | pad::kRight,
         .request = {0x0003, 2},
         .turned = kTurn / 2},
        {.name = "a guard walks turning at the whole rate",
         .slot = kControlGuardSlot,
         .action = 0x0003,
         .held = pad::kUp | pad::kLeft,
         .request = {0x0003, 2},
         .turned = -kTurn},
        {.name = "in Ready everyone turns at half rate",
         .slot = kControlGuardSlot,
         .action = 0x0103,
         .held = pad::kUp | pad::kLeft,
         .request = {0x0103, 2},
         .turned = -kTurn / 2},
        {.name = "walking back turns at twice the rate",
         .action = 0x0004,
         .held = pad::kDown | pad::kRight,
         .request = {0x0004, 2},
         .turned = 2 * kTurn},
        {.name = "released walk stands", .action = 0x0003, .request = {0x0000, 2}},
        {.name = "Ready back at frame 1 voices 0x13", .action = 0x0104, .frame = 1, .held = pad::kDown,
         .request = {0x0104, 2}, .cues = {0x1302}},
        // Footsteps: frames 0 and duration / 2 of the 15-frame walk.
        {.name = "the player's step at frame 0", .action = 0x0003, .frame = 0, .held = pad::kUp,
         .request = {0x0003, 2}, .cues = {kStep}},
        {.name = "and at frame 7", .action = 0x0003, .frame = 7, .held = pad::kUp, .request = {0x0003, 2},
         .cues = {kStep}},
        {.name = "none at frame 6", .action = 0x0003, .frame = 6, .held = pad::kUp, .request = {0x0003, 2}},
        {.name = "none high above the floor",
         .action = 0x0003,
         .frame = 0,
         .held = pad::kUp,
         .setup = [](ControlWorld& w) { w.actor(0).terrain.height = morvek_test::kControlHeight + 301; },
         .request = {0x0003, 2}},
        {.name = "a guard's step is voice 0x11",
         .slot = kControlGuardSlot,
         .action = 0x0004,
         .frame = 0,
         .held = pad::kDown,
         .request = {0x0004, 2},
         .cues = {0x1102}},
        {.name = "on a trigger surface the player's step springs it",
         .action = 0x0003,
         .frame = 0,
         .held = pad::kUp,
         .setup = [](ControlWorld& w) { w.actor(0).terrain.material = 0x4405; },
         .request = {0x0003, 2},
         .cues = {kPlayerStep}},
        {.name = "in shallow water a splash",
         .action = 0x0003,
         .frame = 0,
         .held = pad::kUp,
         .setup = [](ControlWorld& w) { w.actor(0).terrain.material = 0x4200; },
         .request = {0x0003, 2},
         .cues = {0x0403}},
        {.name = "area 6: a quiet seed skips the material test, one draw",
         .action = 0x0003,
         .frame = 0,
         .held = pad::kUp,
         .area = 6,
         .seed = footstep_seed(true),
         .setup = [](ControlWorld& w) { w.actor(0).terrain.material = 0x4405; },
         .request = {0x0003, 2},
         .cues = {0x0403},
         .draws = 1},
        {.name = "area 8: another seed voices 0x19, then the material test",
         .action = 0x0003,
         .frame = 0,
         .held = pad::kUp,
         .area = 8,
         .seed = footstep_seed(false),
         .request = {0x0003, 2},
         .cues = {0x1902, kStep},
         .draws = 1},
        // The buttons of the tail, first match wins.
        {.name = "square pressed attacks and, standing, goes on",
         .held = pad::kSquare | pad::kUp,
         .request = {0x0000, 1},
         .cues = {kAttack}},
        {.name = "square held is no press", .held = pad::kSquare | pad::kUp, .previous = pad::kSquare,
         .request = {0x0003, 2}},
        {.name = "circle guards", .held = pad::kCircle | pad::kR1, .request = {0x0110, 2}},
        {.name = "r1 crouches", .held = pad::kR1 | pad::kUp, .request = {0x0200, 2}},
        {.name = "cross pressed jumps", .held = pad::kCross | pad::kUp, .request = {0x0000, 1}, .cues = {kJump}},
        {.name = "triangle uses the item", .held = pad::kTriangle | pad::kDown, .request = {0x0000, 1},
         .cues = {kItem}},
        {.name = "down walks back", .held = pad::kDown, .request = {0x0004, 2}},
        {.name = "Ready: circle twice with the weapon drawn sheathes",
         .action = 0x0100,
         .held = pad::kCircle,
         .history = {pad::kCircle, pad::kCircle},
         .flags = actor::kWeaponDrawn,
         .request = {0x0701, 2}},
        {.name = "Ready: circle twice undrawn guards",
         .action = 0x0100,
         .held = pad::kCircle,
         .history = {pad::kCircle, pad::kCircle},
         .request = {0x0110, 2}},
        {.name = "Ready: square held after a loop sheathes",
         .action = 0x0100,
         .held = pad::kSquare,
         .previous = pad::kSquare,
         .loops = 1,
         .request = {0x0701, 2}},
        {.name = "Ready: kind 0 keeps it below the gate",
         .slot = kControlGuardSlot,
         .action = 0x0100,
         .held = pad::kSquare,
         .previous = pad::kSquare,
         .loops = 1,
         .gate = 93,
         .kind = 0,
         .request = {0x0701, 2}},
        {.name = "Ready: kind 0 withdraws it from the gate on",
         .slot = kControlGuardSlot,
         .action = 0x0100,
         .held = pad::kSquare,
         .previous = pad::kSquare,
         .loops = 1,
         .gate = 94,
         .kind = 0,
         .request = {0x0100, 1}},
        {.name = "Ready: a square press attacks and ends the body",
         .action = 0x0100,
         .frame = 0,
         .held = pad::kSquare,
         .water = physics::Depth::Wading,
         .request = {0x0100, 1},
         .cues = {kAttack}},
        {.name = "in water a splash at frame 0", .frame = 0, .water = physics::Depth::Shallow,
         .request = {0x0000, 1}, .cues = {0x0303}},
        // An AI actor starting a Ready walk sheathes unless aware.
        {.name = "a guard starting a Ready walk sheathes",
         .slot = kControlGuardSlot,
         .action = 0x0103,
         .frame = 0,
         .request = {0x0701, 2},
         .cues = {0x1202}},
        {.name = "an aware guard does not", .slot = kControlGuardSlot, .action = 0x0103, .frame = 0, .flags = 0x2,
         .request = {0x0100, 2}, .cues = {0x1202}},
        {.name = "kind 2 never keeps it",
         .slot = kControlGuardSlot,
         .action = 0x0103,
         .frame = 0,
         .kind = 2,
         .request = {0x0103, 1},
         .cues = {0x1202}},
        {.name = "kind 0 keeps it below the gate",
         .slot = kControlGuardSlot,
         .action = 0x0103,
         .frame = 0,
         .gate = 93,
         .kind = 0,
         .request = {0x0701, 2},
         .cues = {0x1202}},
        {.name = "kind 0 withdraws it at the gate",
         .slot = kControlGuardSlot,
         .action = 0x0103,
         .frame = 0,
         .gate = 94,
         .kind = 0,
         .request = {0x0103, 1},
         .cues = {0x1202}},
        {.name = "a walking ledge walker hands over the grab and goes on when refused",
         .action = 0x0003,
         .held = pad::kUp,
         .flags = 0x8000,
         .request = {0x0003, 2},
         .cues = {9}},
        // The guard and its steps.
        {.name = "guard: circle with r1 crouches", .action = 0x0110, .held = pad::kCircle | pad::kR1 | pad::kUp,
         .request = {0x0200, 2}},
        {.name = "guard: circle with up", .action = 0x0110, .held = pad::kCircle | pad::kUp | pad::kDown,
         .request = {0x0111, 2}},
        {.name = "guard: circle with down", .action = 0x0110, .held = pad::kCircle | pad::kDown | pad::kRight,
         .request = {0x0112, 2}},
        {.name = "guard: circle with right", .action = 0x0110, .held = pad::kCircle | pad::kRight | pad::kLeft,
         .request = {0x0113, 2}},
        {.name = "guard: circle with left", .action = 0x0110, .held = pad::kCircle | pad::kLeft,
         .request = {0x0114, 2}},
        {.name = "guard: circle alone keeps it", .action = 0x0110, .held = pad::kCircle, .request = {0x0110, 2}},
        {.name = "guard: without circle recovers", .action = 0x0110, .held = pad::kUp, .request = {0x0110, 1},
         .cues = {kRecover}},
        {.name = "step: cross pressed jumps; after a loop circle guards again",
         .action = 0x0111,
         .held = pad::kCross | pad::kCircle,
         .loops = 1,
         .request = {0x0110, 2},
         .cues = {kJump}},
        {.name = "step: sideways cross does not jump; after a loop recovers",
         .action = 0x0113,
         .held = pad::kCross,
         .loops = 1,
         .request = {0x0113, 1},
         .cues = {kRecover}},
        {.name = "step: frame 1 dry raises dust and voice 0x13, square drawn attacks",
         .action = 0x0112,
         .frame = 1,
         .held = pad::kSquare,
         .flags = actor::kWeaponDrawn,
         .request = {0x0112, 1},
         .cues = {4, 0x1302, kAttack}},
        {.name = "step: frame 1 wet splashes twice; square undrawn does nothing",
         .action = 0x0114,
         .frame = 1,
         .held = pad::kSquare,
         .water = physics::Depth::Swimming,
         .request = {0x0114, 1},
         .cues = {0x0203, 0x0403}},
        // The carry move 0x0120.
        {.name = "carry: in its blend-in nothing", .action = 0x0120, .frame = -2, .held = pad::kUp,
         .request = {0x0120, 1}},
        {.name = "carry: up walks on and recovers",
         .action = 0x0120,
         .held = pad::kUp | pad::kRight,
         .loops = -1,
         .request = {0x0120, 1},
         .turned = kTurn / 2,
         .cues = {kRecover}},
        {.name = "carry: turning on the spot takes the whole turn",
         .action = 0x0120,
         .held = pad::kLeft,
         .request = {0x0120, 1},
         .turned = -kTurn,
         .cues = {kRecover}},
        {.name = "carry: circle over a finished target ends the body",
         .action = 0x0120,
         .held = pad::kCircle,
         .setup =
             [](ControlWorld& w) {
                 // A target is an actor's slot number. With actor 1 in 0x0B09 the circle button
                 // ends the body early, so this row expects no recover code. The next row stores
                 // 9, which lies past the actors and is treated as no target, and there the
                 // recover code does appear.
                 w.actor(0).target = 1;
                 w.actor(1).motion.action = 0x0B09;
             },
         .request = {0x0120, 1}},
        {.name = "carry: a stored target past the actors is none",
         .action = 0x0120,
         .held = pad::kCircle,
         .setup = [](ControlWorld& w) { w.actor(0).target = 9; },
         .request = {0x0120, 1},
         .cues = {kRecover}},
        {.name = "carry: the hidden carry box of area 12",
         .action = 0x0120,
         .area = 12,
         .position = Vector3<int32_t>{-16500, 0, 78999},
         .request = {0x0120, 1},
         .cues = {12, kRecover}},
        {.name = "stand: the hidden mission box of area 8",
         .loops = 5,
         .area = 8,
         .position = Vector3<int32_t>{34000, -15999, 23999},
         .request = {0x0000, 1},
         .cues = {11}},
        {.name = "stand: not once the story has triggered",
         .loops = 5,
         .area = 8,
         .position = Vector3<int32_t>{34000, -15999, 23999},
         .setup = [](ControlWorld& w) { w.world.controls.story_triggered = true; },
         .request = {0x0000, 1}},
        {.name = "stand: not in Ready", .action = 0x0100, .loops = 5, .area = 8,
         .position = Vector3<int32_t>{34000, -15999, 23999}, .request = {0x0100, 1}},
        // Command patterns.
        {.name = "the standing pattern",
         .held = pad::kUp,
         .history = {pad::kCross, pad::kSquare},
         .request = {morvek_test::kStandingPattern, 2}},
        {.name = "Ready: a ready pattern other than 0x0910 does not count",
         .action = 0x0100,
         .held = pad::kRight,
         .history = {pad::kSquare, pad::kCircle},
         .request = {0x0101, 0}},
        {.name = "Ready: the ready attack",
         .action = 0x0100,
         .history = {pad::kSquare, pad::kSquare},
         .request = {morvek_test::kReadyAttack, 2}},
        {.name = "Normal never reads the ready table", .history = {pad::kSquare, pad::kSquare},
         .request = {0x0000, 1}},
    };
    // Each row builds its own world inside run, so nothing carries over from one to the next.
    for (const StandingCase& c : cases) run(c);
}

// The status is settled before the pad is read, and its code decides whether the pad is read at
// all. The top byte is the kind, 0x00 for the stun and 0xFF where no status holds the actor; bit
// 16 is set in both codes that reach the handler.
TEST(Morvek2Standing, StatusCodesGoToTheHandler) {
    // A stunned guard: kind 0 with the request changed, so the body ends.
    ControlWorld w = ControlWorld::create();
    w.actor(kControlGuardSlot).flags = actor::kStunned;
    // Up is held so that a body which wrongly went on would ask for the walk 0x0003 instead of
    // leaving the stun's request in place.
    w.actor(kControlGuardSlot).pad.held = pad::kUp;
    ControlRecord sink;
    ControlStep step = w.drive(kControlGuardSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(sink.standing, (std::vector<uint32_t>{0x00010000}));
    EXPECT_EQ(step.request, (Request{0x0A10, 2}));

    // A daze that ends: the code 0xFF010000 is handed on and the body goes on.
    uint32_t seed = 1;
    // Looks for a seed whose first draw is divisible by 3 and whose second is even, the
    // combination with which the daze ends at once. Draws of 9 and 4 would do; 9 and 5 would not.
    // The break skips the increment, so seed keeps the matching value.
    for (;; ++seed) {
        random::Random r(seed);
        const int32_t chance = r.next();
        const int32_t duration = r.next();
        if (chance % 3 == 0 && (duration & 1) == 0) break;
    }
    // A new world is needed because the stunned step has already changed the guard. Actors are
    // fetched through w again each time, so no reference into the old world is kept.
    w = ControlWorld::create();
    w.world.random = random::Random(seed);
    w.actor(kControlGuardSlot).flags = actor::kDazed;
    w.actor(kControlGuardSlot).pad.held = pad::kRight;
    // The recorded codes would otherwise pile up, and the exact comparison below would still see
    // the stun's code.
    sink = {};
    step = w.drive(kControlGuardSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(sink.standing, (std::vector<uint32_t>{0xFF010000}));
    // The turn request shows that the body went on to the pad after handing over the code.
    EXPECT_EQ(step.request, (Request{0x0001, 0}));
    // Counts from a fresh generator, so it also confirms that the daze takes exactly the two draws
    // the seed search assumed, and that the turn takes none.
    EXPECT_EQ(w.world.random.calls, 2u);

    // No status: 0xFF000000 calls nothing.
    w = ControlWorld::create();
    w.actor(kControlGuardSlot).pad.held = pad::kRight;
    sink = {};
    step = w.drive(kControlGuardSlot, sink);
    ASSERT_TRUE(step.status.ok());
    EXPECT_TRUE(sink.standing.empty());
    EXPECT_EQ(step.request, (Request{0x0001, 0}));
}

// The body works on a copy of the control record, and a failure must not let that copy reach the
// world. The actor is different: whatever happened to it before the error stays. Action 0x0001 at
// frame 1 with right held is chosen because it turns and voices before the tail needs the clip.
TEST(Morvek2Standing, FailuresLeaveTheRecordUnwritten) {
    struct Case {
        std::string name;
        // Breaks the actor's clip after play has set a valid one. An empty clip and a clip number
        // unknown to the map fail with different messages, so both are tried.
        std::function<void(Actor&)> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no clip", [](Actor& a) { a.motion.clip.reset(); }, "No Morvek 2 movement motion"},
        {"a clip missing from the map", [](Actor& a) { a.motion.clip = 999; }, "Missing Morvek 2 movement motion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = ControlWorld::create();
        play(w, kControlHeroSlot, 0x0001, 1);
        Actor& hero = w.actor(kControlHeroSlot);
        c.spoil(hero);
        hero.pad.held = pad::kRight;
        // These starting values differ from what a touched record ends with in the success test, 7
        // and 0, so a record written back by mistake would show.
        w.world.controls.ledge_check = 2;
        w.world.camera.mode = 19;
        // Has to be a copy; a reference would compare the record with itself.
        const controls::Controls before = w.world.controls;
        ControlRecord sink;
        // Makes the handler change the record it is given. Without this the check on the unwritten
        // record would pass even if the record were written back.
        sink.touch = true;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        EXPECT_EQ(step.status.error(), c.message);
        // The turn and the voice happened before the tail failed.
        EXPECT_EQ(hero.rotation.y, kTurn);
        EXPECT_EQ(sink.standing, (std::vector<uint32_t>{0x1002}));
        EXPECT_EQ(w.world.controls, before);
        // The input returned with the error still has the pad as it was set, not the 0x0101 a
        // touched record yields on success.
        EXPECT_EQ(step.input.held, pad::kRight);
        EXPECT_EQ(step.input.mode, 19);
    }
}

// The counterpart of the failure test, with the same action, frame, ledge check and camera mode
// but a valid clip. The touched row expects the handler's values in the world and the returned
// input; the other row expects the starting values back, which shows that writing back an
// unchanged record loses nothing.
TEST(Morvek2Standing, SuccessWritesTheRecordBack) {
    struct Case {
        std::string name;
        // Whether the handler changes the record; the fields after it are the values expected once
        // the step is done.
        bool touch;
        int16_t ledge_check;
        bool story;
        uint16_t held;
        int16_t mode;
    };
    const std::vector<Case> cases = {
        {"the record as the handler left it; mode 19 reset", true, 7, true, 0x0101, 0},
        {"an untouched record; mode 19 kept when the body began in it", false, 2, false, pad::kRight, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = ControlWorld::create();
        play(w, kControlHeroSlot, 0x0001, 1);
        w.actor(kControlHeroSlot).pad.held = pad::kRight;
        w.world.controls.ledge_check = 2;
        w.world.camera.mode = 19;
        ControlRecord sink;
        sink.touch = c.touch;
        const ControlStep step = w.drive(kControlHeroSlot, sink);
        ASSERT_TRUE(step.status.ok()) << step.status.error();
        EXPECT_EQ(w.world.controls.ledge_check, c.ledge_check);
        EXPECT_EQ(w.world.controls.story_triggered, c.story);
        EXPECT_EQ(step.input.held, c.held);
        EXPECT_EQ(w.world.camera.mode, c.mode);
    }
}

// Three steps on one world, each starting where the last one left the hero. The velocity {7, 7, 7}
// is a marker: if it survives, the motion code didn't touch it. It has to be set again before each
// step.
TEST(Morvek2Driver, MotionChangesOnlyWhatTheRequestAsks) {
    // Left at (action, 1): no change, the velocity stays.
    ControlWorld w = ControlWorld::create();
    Actor& hero = w.actor(kControlHeroSlot);
    hero.velocity = {7, 7, 7};
    ControlRecord sink;
    ControlStep step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok());
    EXPECT_EQ(hero.velocity, (Vector3<int16_t>{7, 7, 7}));
    // Saved so that the second part can count motion changes from here.
    const uint16_t changes = hero.changes;

    // The same action with kind 2 recomputes the velocity from the clip.
    play(w, kControlHeroSlot, 0x0003);
    hero.velocity = {7, 7, 7};
    hero.pad.held = pad::kUp;
    step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(step.request, (Request{0x0003, 2}));
    // The copy is taken after the step, so it has the action, clip and yaw the step ended with.
    // Recomputing its velocity must then give what the hero already has.
    Actor expected = hero;
    ASSERT_TRUE(expected.update_velocity(2, w.tables()).ok());
    EXPECT_EQ(hero.velocity, expected.velocity);
    // Guards the marker itself: if the walk's velocity happened to be {7, 7, 7}, the comparison
    // above would prove nothing.
    EXPECT_NE(hero.velocity, (Vector3<int16_t>{7, 7, 7}));
    // The sum is an int, and the cast wraps it as the counter does, so 65535 + 1 compares as 0.
    EXPECT_EQ(hero.changes, uint16_t(changes + 1));  // the walk itself, not the request

    // A turn requested from standing plays it and stops.
    play(w, kControlHeroSlot, 0x0000);
    hero.velocity = {7, 7, 7};
    hero.pad.held = pad::kRight;
    step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok());
    EXPECT_EQ(hero.motion.action, 0x0001);
    // Stopping clears x and z but leaves y, so a turn on the spot doesn't disturb vertical
    // movement.
    EXPECT_EQ(hero.velocity, (Vector3<int16_t>{0, 7, 0}));
}

// Bit n of attack.contacts stands for joint n of the rig. A striking slot whose bit is clear gets
// the frozen flag, while a body slot is left as it is even with its bit clear, which is joint 5's
// part here.
TEST(Morvek2Driver, MotionFreezesWeaponCollidersWhoseContactBitIsClear) {
    ControlWorld w = ControlWorld::create();
    const rig::Rig& rig = w.world.instances[kControlHeroSlot].rig;
    collision::Collision& slots = w.world.collision;
    for (const size_t joint : {3, 4, 5}) {
        // The pointer is used before the next insert, and the checks look the slots up again with
        // get, so none has to stay valid while the table changes.
        collision::Slot* slot = slots.insert(rig.joints[joint]).value();
        slot->flags = joint == 5 ? collision::kBody : collision::kStriking;
    }
    Actor& hero = w.actor(kControlHeroSlot);
    // Gives 8, with the bit of joint 3 set and those of joints 4 and 5 clear.
    hero.attack.contacts = 1u << 3;
    // Makes the standing body ask for the walk, so the step really goes through a motion change.
    hero.pad.held = pad::kUp;
    ControlRecord sink;
    const ControlStep step = w.drive(kControlHeroSlot, sink);
    ASSERT_TRUE(step.status.ok()) << step.status.error();
    EXPECT_EQ(slots.get(rig.joints[3])->flags, collision::kStriking);
    // Freezing adds its flag to the striking one instead of replacing it, so the slot can still be
    // told apart as a weapon's.
    EXPECT_EQ(slots.get(rig.joints[4])->flags, collision::kStriking | collision::kFrozen);
    EXPECT_EQ(slots.get(rig.joints[5])->flags, collision::kBody);
}

TEST(Morvek2Driver, MotionWithoutARigFails) {
    ControlWorld w = ControlWorld::create();
    // Leaves an instance for slot 0 alone, so the guard still exists as an actor but has no rig.
    // The motion change must report that instead of reading past the end.
    w.world.instances.resize(1);
    w.actor(kControlGuardSlot).pad.held = pad::kUp;
    ControlRecord sink;
    const ControlStep step = w.drive(kControlGuardSlot, sink);
    EXPECT_EQ(step.status.error(), "Missing Morvek 2 rig");
}

TEST(Morvek2Driver, TheContextSearchesFromTheCurrentActor) {
    ControlWorld w = ControlWorld::create();
    // A neutral guard would not be found as the nearest, so its kind is changed first.
    w.actor(kControlGuardSlot).kind = morvek_test::kControlHostile;
    ControlRecord sink;
    auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    const math::Math& math = w.tables().math;
    EXPECT_EQ(driver.context.nearest(w.actor(kControlHeroSlot), math), kControlGuardSlot);
    // Seen from the guard the player is left out.
    auto from_guard = Driver<ControlRecord>::create(w.world, w.assets, kControlGuardSlot, sink, {});
    // The player is made hostile too, so the empty result can't be put down to its kind.
    w.actor(kControlHeroSlot).kind = morvek_test::kControlHostile;
    EXPECT_EQ(from_guard.context.nearest(w.actor(kControlGuardSlot), math), std::nullopt);
    // The target search needs the driver's sight as well as its context and can fail, hence the
    // check before the result is read.
    const auto best = driver.context.select_melee_target(w.actor(kControlHeroSlot), driver.parts.sight(), math);
    ASSERT_TRUE(best.ok()) << best.error();
    EXPECT_EQ(*best, kControlGuardSlot);
}

// The driver's parts and context are wired one by one: each value copied
// from the world or the permissions, each part the world's own, the others
// every agent but the current one.
TEST(Morvek2Driver, TheContextHoldsTheWorldsValuesAndParts) {
    ControlWorld w = ControlWorld::create();
    World& world = w.world;
    // The values set here differ from one another, so two fields wired the wrong way round can't
    // both compare equal.
    world.area = 7;
    world.view_distance = 12345;
    world.ai.damage_escalation = {11, 150};
    world.water.surface = -321;
    world.water.bottom = 654;
    world.sequence = 95;
    world.difficulty = 2;
    world.hidden_scene = true;
    world.script = 0x1234;
    ControlRecord sink;
    struct Case {
        size_t slot;
        Permissions permissions;
    };
    // The permissions alternate between the first two rows, so swapping two neighbouring flags in
    // the wiring fails at least one of them.
    const std::vector<Case> cases = {
        {kControlHeroSlot, {true, false, true}},
        {kControlGuardSlot, {false, true, false}},
        {world.agents.size(), {true, true, true}},  // past the end: every agent is another
    };
    for (const Case& c : cases) {
        auto driver = Driver<ControlRecord>::create(world, w.assets, c.slot, sink, c.permissions);
        const auto& x = driver.context;
        // Comparing addresses proves that the driver refers to the world's own object. An equal
        // copy would pass a comparison by value, but changes made through it would be lost to the
        // world.
        EXPECT_EQ(&driver.random, &world.random);
        EXPECT_EQ(&driver.parts.level, &world.stage_collision);
        EXPECT_EQ(&driver.parts.constants, &w.assets.collision_rules);
        EXPECT_EQ(&driver.parts.cursor, &world.cursor);
        EXPECT_EQ(&driver.parts.probe, &world.probe);
        EXPECT_EQ(&driver.parts.water, &world.water);
        EXPECT_EQ(&driver.parts.options, &world.terrain_options);
        EXPECT_EQ(driver.resources, &w.assets.resources);
        // Counts the agents before the slot and those after it. With three agents, slot 1 gives 1
        // + 1 = 2 and slot 3 gives 3 + 0 = 3. Limiting slot + 1 to the size matters because these
        // are unsigned: 3 - 4 would wrap to a huge number.
        const size_t others = std::min(c.slot, world.agents.size()) +
                              (world.agents.size() - std::min(c.slot + 1, world.agents.size()));
        // The expected length is one more than the number of other agents; with three agents and
        // slot 1 that is 3.
        EXPECT_EQ(x.others.len(), others + 1) << c.slot;
        EXPECT_EQ(x.rigs.size(), world.instances.size());
        EXPECT_EQ(x.index, c.slot);
        EXPECT_EQ(x.player, world.player_id);
        EXPECT_EQ(x.character, w.assets.hero);
        EXPECT_EQ(x.area, 7u);
        EXPECT_EQ(&x.effects, &world.effects);
        EXPECT_EQ(&x.collision, &world.collision);
        EXPECT_EQ(&x.controls, &world.controls);
        EXPECT_EQ(&x.camera, &world.camera);
        EXPECT_EQ(&x.stealth_counter, &world.stealth_counter);
        EXPECT_EQ(&x.statistics, &world.statistics);
        EXPECT_EQ(&x.events, &sink);
        // The fields compared by value from here on are copies of the world's state at creation,
        // so a driver has to be made anew once the world has moved on.
        EXPECT_EQ(x.view_distance, 12345);
        EXPECT_EQ(x.detection, world.ai.damage_escalation);
        EXPECT_EQ(x.water, world.water);
        EXPECT_EQ(x.special_gate, 95);
        EXPECT_EQ(x.difficulty, 2);
        EXPECT_TRUE(x.hidden_scene);
        EXPECT_EQ(x.sheathe_enabled, c.permissions.sheathe_enabled);
        EXPECT_EQ(x.sheathe_request, c.permissions.sheathe_request);
        EXPECT_EQ(x.input_enabled, c.permissions.input_enabled);
        // The phase is the script's value at creation, while x.script below refers to the world's
        // live one.
        EXPECT_EQ(x.phase, 0x1234);
        EXPECT_EQ(&x.items, &world.items);
        EXPECT_EQ(&x.scene, &world.scene);
        EXPECT_EQ(&x.math, &w.assets.resources.math);
        EXPECT_EQ(&x.effect_rules, &w.assets.effect_rules);
        EXPECT_EQ(&x.alert, &world.ai.global.perception.alert);
        EXPECT_EQ(&x.alert_durations, &w.assets.combat_rules.alert_raise);
        EXPECT_EQ(&x.stage, &world.stage_collision);
        EXPECT_EQ(&x.environment, &world.environment);
        EXPECT_EQ(x.environment_events, nullptr);
        EXPECT_EQ(&x.tracking, &world.tracking);
        EXPECT_EQ(&x.script, &world.script);
        EXPECT_EQ(&x.fallback_point, &world.fallback_point);
        EXPECT_EQ(&x.resurrecting, &world.resurrecting);
        EXPECT_TRUE(x.evicted.empty());
    }
}

// --- The player's walking and sheathed locomotion in motion changes -------

TEST(Morvek2Driver, MotionWalksAndScalesOnlyThePlayer) {
    // Two separate effects are told apart by the numbers. The clip shows whether the walk 230
    // replaced the ordinary one, and the speed shows whether the sheathed rate was applied as
    // well: 230 gives -50, and 150% of that is -75. The ordinary clip gives -40 whatever the
    // sheathing settings say, as the last three rows show.
    struct Case {
        size_t slot;
        bool sheathe_enabled;
        bool input_enabled;
        uint16_t script;
        uint8_t kind;
        int16_t clip;   // the walk's clip after the change
        int16_t speed;  // its z speed as applied (the hero is sheathed at 150%)
    };
    const std::vector<Case> cases = {
        {kControlHeroSlot, true, true, 0, 2, 230, -75},
        {kControlHeroSlot, true, false, 0, 2, 230, -50},                  // no input: unscaled
        {kControlHeroSlot, true, true, 0, 1, 230, -50},                   // kept velocity: unscaled
        {kControlHeroSlot, true, true, 3, 2, morvek_test::kControlWalkClip, -40},  // the script bars walking
        {kControlHeroSlot, false, true, 0, 2, morvek_test::kControlWalkClip, -40},
        {kControlGuardSlot, true, true, 0, 2, morvek_test::kControlWalkClip, -40},
    };
    for (const Case& c : cases) {
        ControlWorld w = ControlWorld::create();
        // Set for each row, the guard's included, so a row that keeps the ordinary clip does so
        // because of its slot, permission or script and not because no walk was set.
        w.world.controls.walking = walking::Walking{230, true};
        w.world.script = c.script;
        Actor& a = w.actor(c.slot);
        a.sheathing = sheathing::State{};
        a.sheathing->settings.enabled = true;
        a.sheathing->settings.speed = 150;
        ControlRecord sink;
        auto driver = Driver<ControlRecord>::create(w.world, w.assets, c.slot, sink,
                                                    {c.sheathe_enabled, false, c.input_enabled});
        // Calls the motion change directly, so a row can pick a kind the standing body would not
        // ask for here.
        const auto status = driver.motion(a, 0x0003, c.kind, w.tables());
        ASSERT_TRUE(status.ok()) << status.error();
        EXPECT_EQ(a.motion.clip, c.clip) << c.slot << " " << c.script;
        // The expectation is built on a copy with x speed 0 and the row's z speed, so a row needs
        // one number instead of a whole velocity.
        Actor expected = a;
        expected.set_horizontal_velocity(0, c.speed, w.tables().math);
        EXPECT_EQ(a.velocity, expected.velocity) << c.slot << " " << c.script << " " << int(c.kind);
    }
}

// --- Events ---------------------------------------------------------------

TEST(Morvek2Events, RoutingBetweenSimulationAndSink) {
    using control::sequence::Projectile;
    // An event can end in the world, in the effects pool or at the sink, and a row says which by
    // what it leaves empty. Nocking an arrow does two things: it moves an attachment and is heard
    // as voice 3.
    struct Case {
        Event event;
        std::vector<std::string> sink;  // debug texts reaching the sink
        std::string message;            // the failure, if any
        uint64_t draws = 0;             // taken by the effects spawned
    };
    // Item 4 reaches the sink when used without a direction; thrown, or used with one, it leaves
    // the hand and the sink sees nothing. Item 5 still reaches the sink when thrown. The kunai row
    // fails because the fresh hero has no target.
    const std::vector<Case> cases = {
        {event::HeldItem{9}, {}, ""},
        {event::Voice{28}, {"Voice(28)"}, ""},
        {event::Pickup{3}, {"Pickup(3)"}, ""},
        {event::ShowHealth{}, {"ShowHealth"}, ""},
        {event::NockArrow{}, {"Voice(3)"}, ""},
        {event::UseItem{{4}, std::nullopt}, {"UseItem { item: Item(4), direction: None }"}, ""},
        {event::ThrowItem{{5}, {1, 2, 3}},
         {"ThrowItem { item: Item(5), direction: Vector3 { x: 1, y: 2, z: 3 } }"}, ""},
        {event::Fire{Projectile::Arrow}, {"Fire(Arrow)"}, ""},
        // Spawned in the pool, never heard.
        {event::Dust{}, {}, "", 24},
        {event::DustTrail{}, {}, "", 16},
        {event::Bubbles{}, {}, "", 8},
        {event::WaterRipple{{5, -300, 7}, 900}, {}, "", 240},
        {event::Blood{{5, -300, 7}, 1024}, {}, "", 19},
        {event::Burn{}, {}, ""},
        {event::Heal{}, {}, "", 60},
        {event::Medicine{2}, {}, "", 60},
        // Thrown from the hand, never heard; a kunai needs a target.
        {event::Fire{Projectile::KunaiFan}, {}, "Morvek 2 kunai throw has no target"},
        {event::ThrowItem{{4}, {1, 2, 3}}, {}, ""},
        {event::UseItem{{4}, Vector3<int32_t>{1, 0, 0}}, {}, ""},
        {event::Throw{1000, {}, {}}, {}, "Missing Morvek 2 status-cloud joint"},
    };
    for (const Case& c : cases) {
        ControlWorld w = ControlWorld::create();
        // The listener follows the camera's actor, not the one emitting. With the guard as camera
        // and the hero as source, mixing up the two would show in each recorded call.
        w.world.controls.camera_actor = kControlGuardSlot;
        // A negative distance also checks the rounding: the listener is expected to hold -3 for
        // it.
        w.world.view_distance = -40;
        w.world.instances[kControlHeroSlot].rig.attachments[4] = 17;
        ControlRecord sink;
        auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
        const uint32_t calls = w.world.random.calls;
        const auto status = driver.context.emit(w.actor(kControlHeroSlot), c.event, w.world.random);
        // error() is read just when the status failed; a success is turned into an empty text so
        // that one comparison covers both outcomes.
        EXPECT_EQ(status.ok() ? std::string() : status.error(), c.message) << debug_text(c.event);
        std::vector<std::string> texts;
        for (const auto& call : sink.calls) {
            texts.push_back(call.what);
            const Actor& guard = w.actor(kControlGuardSlot);
            EXPECT_EQ(call.listener, (audio::Listener{guard.position, -3, guard.rotation.y}));
            EXPECT_EQ(call.listener_actor, kControlGuardSlot);
            EXPECT_EQ(call.index, kControlHeroSlot);
            EXPECT_EQ(call.voice, w.world.instances[kControlHeroSlot].cast_slot);
        }
        EXPECT_EQ(texts, c.sink) << debug_text(c.event);
        EXPECT_EQ(w.world.random.calls - calls, c.draws) << debug_text(c.event);
        if (std::holds_alternative<event::HeldItem>(c.event)) {
            EXPECT_EQ(w.world.items.held, 9);
        }
        if (std::holds_alternative<event::NockArrow>(c.event)) {
            // Nocking copies attachment 4, set to 17 above, into attachment 2.
            EXPECT_EQ(w.world.instances[kControlHeroSlot].rig.attachments[2], 17u);
        }
    }
    // The HUD saw the notices before the sink.
    ControlWorld w = ControlWorld::create();
    ControlRecord sink;
    auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    ASSERT_TRUE(driver.context.emit(w.actor(kControlHeroSlot), event::Pickup{3}, w.world.random).ok());
    // The table checks what the sink hears, so the HUD's share of a pickup is checked here on a
    // new world.
    EXPECT_EQ(w.world.controls.hud.pickups[0], (hud::Pickup{3, 60}));
}

// Slots that name no agent must end in an error, with a different message for a missing target
// actor than for a missing listener.
TEST(Morvek2Events, ActorsPastTheEnd) {
    ControlWorld w = ControlWorld::create();
    ControlRecord sink;
    auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlHeroSlot, sink, {});
    // The first slot number that is out of range.
    const size_t past = w.world.agents.size();
    EXPECT_EQ(driver.context.emit_other(w.actor(kControlHeroSlot), past, event::Voice{1}, w.world.random).error(),
              "Missing Morvek 2 event actor");
    ASSERT_TRUE(driver.context.emit_other(w.actor(kControlHeroSlot), kControlGuardSlot, event::ShowHealth{},
                                          w.world.random)
                    .ok());
    // The failed call before must have recorded nothing. The assertion is fatal because the next
    // line indexes the list.
    ASSERT_EQ(sink.calls.size(), 1u);
    // The event is recorded under the other actor's slot, although the hero's context emitted it.
    EXPECT_EQ(sink.calls[0].index, kControlGuardSlot);
    EXPECT_EQ(w.world.controls.hud.enemies[0]->actor, kControlGuardSlot);
    // Without a camera actor there is no place to hear from, so any voice fails, whether for the
    // actor itself or for another.
    w.world.controls.camera_actor = past;
    EXPECT_EQ(driver.context.emit(w.actor(kControlHeroSlot), event::Voice{1}, w.world.random).error(),
              "Missing Morvek 2 sound listener");
    EXPECT_EQ(driver.context.emit_other(w.actor(kControlHeroSlot), kControlGuardSlot, event::Voice{1},
                                        w.world.random)
                  .error(),
              "Missing Morvek 2 sound listener");
}

TEST(Morvek2Events, StatusReports) {
    // The report's three flags lead, in this order, to the death sound and count, the health
    // display and the knockdown rumble, and the sink receives them in the same order.
    struct Case {
        size_t slot;
        int16_t kind;
        // When set, this kind decides whether the death is counted, in place of the current one.
        // Kind 0x20 counts and 0x60 does not, so 0x60 replaced from 0x20 counts 1, while 0x20
        // replaced from 0x70 counts 0.
        std::optional<int16_t> replaced;
        bool death_music;
        StatusReport report;
        uint8_t killed;
        std::vector<std::string> sink;
    };
    const std::string knockdown = "Rumble { action: Knockdown, kind: 4, strength: 1 }";
    const std::vector<Case> cases = {
        {kControlHeroSlot, 0x00, std::nullopt, true, {true, false, false}, 0, {"DeathMusic"}},
        {kControlHeroSlot, 0x00, std::nullopt, false, {true, false, false}, 0, {"Voice(15)"}},
        {kControlGuardSlot, 0x60, std::nullopt, false, {true, true, true}, 0, {"Voice(15)", "ShowHealth", knockdown}},
        {kControlGuardSlot, 0x20, std::nullopt, false, {true, false, false}, 1, {"Voice(15)"}},
        {kControlGuardSlot, 0x20, 0x70, false, {true, false, false}, 0, {"Voice(15)"}},  // counted as replaced
        {kControlGuardSlot, 0x60, 0x20, false, {true, false, false}, 1, {"Voice(15)"}},
        {kControlGuardSlot, 0x20, std::nullopt, false, {false, false, true}, 0, {knockdown}},
    };
    for (const Case& c : cases) {
        ControlWorld w = ControlWorld::create();
        w.world.controls.death_music = c.death_music;
        Actor& a = w.actor(c.slot);
        a.kind = c.kind;
        a.replaced_kind = c.replaced;
        ControlRecord sink;
        auto driver = Driver<ControlRecord>::create(w.world, w.assets, c.slot, sink, {});
        ASSERT_TRUE(driver.context.status(a, c.report, w.world.random).ok());
        std::vector<std::string> texts;
        for (const auto& call : sink.calls) texts.push_back(call.what);
        EXPECT_EQ(texts, c.sink) << c.slot << " " << c.kind;
        EXPECT_EQ(w.world.statistics.killed, c.killed) << c.slot << " " << c.kind;
    }
}

// The growth of a ripple grown from the n-th draw (1 first) after `seed`.
int32_t growth_of(uint32_t seed, uint64_t n) {
    // Skips n - 1 draws so that the next one is the n-th; n must be at least 1, or the unsigned
    // subtraction wraps. A draw of 37 gives 40 + 17 = 57.
    random::Random r(seed);
    r.advance(n - 1);
    return 40 + r.next() % 20;
}

// A seed whose first draw after `skip` is a multiple of 10, or one whose
// draw there is not.
uint32_t ripple_seed(bool multiple, uint64_t skip = 0) {
    // Skipping first lets the test aim at a draw that comes after those the splash itself takes.
    // With skip 240 it is the 241st draw that has to be divisible by 10, or not.
    for (uint32_t s = 1;; ++s) {
        random::Random r(s);
        r.advance(skip);
        if ((r.next() % 10 == 0) == multiple) return s;
    }
}

// Each row fixes the seed and the exact number of draws, because a ripple's growth depends on
// which draw it gets. If the splash ever takes a different number, kSplashDraws has to follow, or
// the seeds found for kind 4 aim at the wrong draw.
TEST(Morvek2Events, Splashes) {
    using morvek_test::flood;
    using morvek_test::kWaterSurface;
    // The height expected for a ripple when there is neither water nor a floor to put it on.
    constexpr int32_t kNoLevel = std::numeric_limits<int32_t>::min();
    // What the pool's splash takes and adds.
    constexpr uint64_t kSplashDraws = 240;
    constexpr size_t kSplashEntries = 9;
    struct Ripple {
        int32_t y;
        uint64_t draw;  // the draw its growth comes from
    };
    struct Case {
        std::string name;
        size_t slot = kControlHeroSlot;
        uint8_t kind = 0;
        // Whether the world is flooded before the event.
        bool water = true;
        std::optional<int32_t> floor = 0;
        std::function<void(ControlWorld&)> setup{};
        uint32_t seed = 0x1234;
        // Expected.
        std::vector<std::string> sink{};
        // Expected ripples in pool order, each with the draw its growth is recomputed from.
        std::vector<Ripple> ripples{};
        int16_t alert = 0;
        uint64_t draws = 0;
        size_t before = 0;  // entries ahead of the ripples: a splash's nine, the bubbles' one
        std::string message{};
    };
    // The inner lambda captures by value because it is stored in the table and runs long after the
    // outer call and its parameter are gone.
    const auto difficulty = [](uint8_t d) { return [d](ControlWorld& w) { w.world.difficulty = d; }; };
    // Used on both sides of a limit: breathing needs joint 2, so three joints are enough and two
    // fail, before any voice or draw.
    const auto trimmed = [](size_t joints) {
        return [joints](ControlWorld& w) { morvek_test::trim_rig(w, kControlHeroSlot, joints); };
    };
    // Half of the alert table's entry is raised: difficulty 3 gives 800 / 2 = 400, and the first
    // entry gives 400 / 2 = 200. Difficulty 0 has no entry and fails, but by then the splash and
    // the voice have already happened. Kind 4 takes one draw after the splash's 240; if it is a
    // multiple of 10, the 242nd draw sets the ripple's growth.
    const std::vector<Case> cases = {
        {.name = "a guard entering the water alerts nobody",
         .slot = kControlGuardSlot,
         .sink = {"Voice(28)"},
         .draws = kSplashDraws,
         .before = kSplashEntries},
        {.name = "the player entering it raises half the alert",
         .sink = {"Voice(28)"},
         .alert = 200,
         .draws = kSplashDraws,
         .before = kSplashEntries},
        {.name = "a deep entry at difficulty 3",
         .kind = 1,
         .setup = difficulty(3),
         .sink = {"Voice(28)"},
         .alert = 400,
         .draws = kSplashDraws,
         .before = kSplashEntries},
        {.name = "surfacing alerts nobody",
         .setup = [](ControlWorld& w) { w.actor(kControlHeroSlot).motion.action = 0x0513; },
         .sink = {"Voice(28)"},
         .draws = kSplashDraws,
         .before = kSplashEntries},
        {.name = "the alert's failure comes after the voice",
         .setup = difficulty(0),
         .sink = {"Voice(28)"},
         .draws = kSplashDraws,
         .before = kSplashEntries,
         .message = "Invalid Morvek 2 alert difficulty"},
        {.name = "kind 2 cries, then ripples on the surface",
         .kind = 2,
         .sink = {"Voice(26)"},
         .ripples = {{kWaterSurface, 1}},
         .draws = 1},
        {.name = "kind 3 out of water ripples on the floor",
         .kind = 3,
         .water = false,
         .floor = 250,
         .ripples = {{250, 1}},
         .draws = 1},
        {.name = "kind 3 with neither water nor floor",
         .kind = 3,
         .water = false,
         .floor = std::nullopt,
         .ripples = {{kNoLevel, 1}},
         .draws = 1},
        {.name = "kind 4 with one draw after the splash",
         .kind = 4,
         .seed = ripple_seed(false, kSplashDraws),
         .sink = {"Voice(25)"},
         .draws = kSplashDraws + 1,
         .before = kSplashEntries},
        {.name = "kind 4 with a second draw for a ripple",
         .kind = 4,
         .seed = ripple_seed(true, kSplashDraws),
         .sink = {"Voice(25)"},
         .ripples = {{kWaterSurface, kSplashDraws + 2}},
         .draws = kSplashDraws + 2,
         .before = kSplashEntries},
        {.name = "kind 5 breathes from joint 2", .kind = 5, .sink = {"Voice(27)"}, .draws = 8, .before = 1},
        {.name = "kind 5 with three joints",
         .kind = 5,
         .setup = trimmed(3),
         .sink = {"Voice(27)"},
         .draws = 8,
         .before = 1},
        {.name = "kind 5 with two joints",
         .kind = 5,
         .setup = trimmed(2),
         .message = "Missing Morvek 2 breathing joint"},
        {.name = "kind 6", .kind = 6, .message = "Unknown Morvek 2 splash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlWorld w = ControlWorld::create();
        w.assets.combat_rules.alert_raise = {400, 600, 800};
        if (c.water) flood(w);
        w.actor(c.slot).terrain.floor = c.floor;
        // A new generator counts from 0, so the draw count can be compared directly further down.
        w.world.random = random::Random(c.seed);
        // Runs after the flood, the floor and the seed, so that a row can still change any of
        // them.
        if (c.setup) c.setup(w);
        ControlRecord sink;
        auto driver = Driver<ControlRecord>::create(w.world, w.assets, c.slot, sink, {});
        const auto status = driver.context.emit(w.actor(c.slot), event::Splash{c.kind}, w.world.random);
        EXPECT_EQ(status.ok() ? std::string() : status.error(), c.message);
        std::vector<std::string> texts;
        for (const auto& call : sink.calls) texts.push_back(call.what);
        EXPECT_EQ(texts, c.sink);
        EXPECT_EQ(w.world.random.calls, c.draws);
        EXPECT_EQ(w.world.ai.global.perception.alert.remaining, c.alert);
        // Fatal, because the loop below indexes the pool by the expected number of ripples.
        ASSERT_EQ(w.world.effects.effects.size(), c.ripples.size() + c.before);
        for (size_t i = 0; i < c.ripples.size(); ++i) {
            // Ripples come after the entries of the splash or the bubbles. std::get throws if
            // another kind of effect sits there.
            const auto& ripple = std::get<effects::water::Ripple>(w.world.effects.effects[c.before + i]);
            const Vector3<int32_t> at = w.actor(c.slot).position;
            // A ripple takes x and z from the actor and its height from the water or the floor, so
            // the row states the height alone.
            EXPECT_EQ(ripple, (effects::water::Ripple{std::nullopt, {{1, 1}, {0, 0}}, {at.x, c.ripples[i].y, at.z},
                                                      growth_of(c.seed, c.ripples[i].draw), 0, 32}));
        }
    }
}

TEST(Morvek2Events, SparksAreOneShortSprite) {
    // A parried blow and a plain one differ in sprite number and in the two sizes; the place and
    // the remaining settings are the same.
    struct Case {
        bool parried;
        uint8_t sprite;
        std::array<std::array<int16_t, 2>, 2> size;
    };
    for (const Case& c : {Case{true, 16, {{{2048, 2048}, {512, 512}}}}, Case{false, 18, {{{1536, 1536}, {256, 256}}}}}) {
        ControlWorld w = ControlWorld::create();
        ControlRecord sink;
        auto driver = Driver<ControlRecord>::create(w.world, w.assets, kControlGuardSlot, sink, {});
        const Vector3<int32_t> at{-40, -700, 90};
        ASSERT_TRUE(driver.context.emit(w.actor(kControlGuardSlot), event::Sparks{at, c.parried}, w.world.random).ok());
        ASSERT_EQ(w.world.effects.effects.size(), 1u);
        effects::sprites::Sprites expected = effects::sprites::Sprites::create(c.sprite, at, 1, 4);
        expected.size = c.size;
        EXPECT_EQ(std::get<effects::sprites::Sprites>(w.world.effects.effects[0]), expected) << c.parried;
        EXPECT_TRUE(sink.calls.empty());
        // Sparks take no random numbers, so adding them to a scene leaves the later draws where
        // they were.
        EXPECT_EQ(w.world.random.calls, 0u);
    }
}

// --- Determinism ----------------------------------------------------------

// The hero and the guard walk, turn, guard and step from a scripted pad.
std::vector<uint16_t> script(uint32_t t) {
    // The hero's entries last 23 frames and the guard's 17, so the two lists repeat after 230 and
    // 119 frames and their pairing not before 27370. At t = 100 the hero has entry 4, circle, and
    // the guard entry 5, up. The third actor's pad stays empty. The result depends on t alone,
    // which lets a restored run pick up the script in the middle.
    static const std::array<uint16_t, 10> hero = {pad::kUp,
                                                  pad::kUp | pad::kRight,
                                                  0,
                                                  pad::kLeft,
                                                  pad::kCircle,
                                                  pad::kCircle | pad::kUp,
                                                  pad::kCircle | pad::kLeft,
                                                  pad::kDown,
                                                  pad::kDown | pad::kLeft,
                                                  pad::kRight};
    static const std::array<uint16_t, 7> guard = {pad::kUp | pad::kLeft, pad::kCircle, pad::kCircle | pad::kDown,
                                                  0, pad::kRight, pad::kUp, pad::kCircle | pad::kRight};
    return {hero[(t / 23) % hero.size()], guard[(t / 17) % guard.size()], 0};
}

// Owns its world and sink, so several runs can stand side by side without sharing state.
struct ScriptedRun {
    ControlWorld w = ControlWorld::create();
    ControlRecord sink;

    // The end is excluded, so 0 to 300 followed by 300 to 600 plays the same frames as 0 to 600,
    // with none missed or doubled.
    void frames(uint32_t from, uint32_t to) {
        for (uint32_t t = from; t < to; ++t) {
            const auto done = w.frame(script(t), sink);
            ASSERT_TRUE(done.ok()) << "frame " << t << ": " << done.error();
        }
    }
    // Encodes the agents and not the whole world, so the tests compare the generator separately.
    std::vector<uint8_t> bytes() const { return morvek_assets::codec::encode(w.world.agents); }
};

TEST(Morvek2Driver, ScriptedPadsReplayExactly) {
    // Area 6 is one where the player's footsteps draw a random number, which ties the replay to
    // the generator. Each run must be started the same way before its first frame.
    auto start = [](ScriptedRun& r) {
        r.w.world.area = 6;
        r.w.world.random = random::Random(77);
    };
    ScriptedRun first, second;
    start(first);
    start(second);
    first.frames(0, 600);
    second.frames(0, 600);
    EXPECT_EQ(first.bytes(), second.bytes());
    EXPECT_EQ(first.w.world.random, second.w.world.random);
    EXPECT_EQ(first.sink.standing, second.sink.standing);
    // Equal runs would prove little if nothing random had happened; this and the position check
    // below rule out an idle replay.
    EXPECT_GT(first.w.world.random.calls, 0u);
    // The actors went somewhere.
    EXPECT_NE(first.w.actor(kControlHeroSlot).position, (Vector3<int32_t>{0, 0, 0}));

    // Saved at 300 and continued gives the bytes of the unbroken run.
    ScriptedRun resumed;
    start(resumed);
    resumed.frames(0, 300);
    const auto saved = morvek_assets::codec::encode(resumed.w.world);
    auto restored = morvek_assets::codec::decode<World>(saved);
    ASSERT_TRUE(restored.ok()) << restored.error();
    // The world is replaced but the assets stay, since they aren't part of the saved state.
    // Anything the simulation needs from one frame to the next must therefore be encoded with the
    // world, or the second half drifts away from the unbroken run.
    resumed.w.world = std::move(*restored);
    resumed.frames(300, 600);
    EXPECT_EQ(resumed.bytes(), first.bytes());
    EXPECT_EQ(resumed.w.world.random, first.w.world.random);
}

// One scripted event per frame from the actor of slot t mod 3, with the
// splashes of every kind, notices, sounds, sparks, blood and status reports
// between them; the water comes and goes.
struct EventScript {
    ControlWorld w = ControlWorld::create();
    ControlRecord sink;

    EventScript() {
        // Set before the first frame because splashes from the player read it when raising the
        // alert.
        w.assets.combat_rules.alert_raise = {400, 600, 800};
        w.world.random = random::Random(91);
    }

    // Nine is a multiple of three, so each case belongs to one slot: cases 0, 3 and 6 to slot 0,
    // cases 1, 4 and 7 to slot 1, the others to slot 2. Changing either number changes who emits
    // what, and the alert check below needs slot 0 to splash.
    static Event at(uint32_t t) {
        const int32_t x = int32_t(t) * 37 - 500;
        switch (t % 9) {
            // Goes through splash kinds 0 to 5, one every nine frames and all six within 54.
            case 0: return event::Splash{uint8_t((t / 9) % 6)};
            case 1: return event::Sparks{{x, -200, 40}, t % 2 == 0};
            case 2: return event::Pickup{t % 23};
            case 3: return event::Splash{4};
            case 4: return event::Voice{uint8_t(t % 16)};
            case 5: return event::Splash{3};
            // The cast keeps the low eight bits, so frame 258 holds item 2.
            case 6: return event::HeldItem{uint8_t(t)};
            case 7: return event::NockArrow{};
            default: return event::Blood{{x, 0, 0}, int16_t(t * 64)};
        }
    }

    void frames(uint32_t from, uint32_t to) {
        for (uint32_t t = from; t < to; ++t) {
            // Gives 20 dry frames and then 20 flooded ones, so splashes happen both in and out of
            // water. The surface moves with t: -20 at frame 20, -60 at frame 60. The cast comes
            // before the minus because t is unsigned.
            if (t % 40 == 0) w.world.water.depth.reset();
            if (t % 40 == 20) morvek_test::flood(w, -int32_t(t));
            const size_t slot = t % 3;
            Actor& a = w.actor(slot);
            // Moves each actor a little on its turn, so effects spawned later don't all sit in the
            // same spot.
            a.position.x += 13;
            // A driver is bound to one slot and refers into the world, so each frame makes its
            // own. That also keeps any from outliving the world when it is replaced by a restored
            // one.
            auto driver = Driver<ControlRecord>::create(w.world, w.assets, slot, sink, {});
            ASSERT_TRUE(driver.context.emit(a, at(t), w.world.random).ok()) << "frame " << t;
            if (t % 7 == 0) {
                // The next slot, with slot 2 going back to 0.
                const size_t other = (slot + 1) % 3;
                ASSERT_TRUE(driver.context.emit_other(a, other, event::ShowHealth{}, w.world.random).ok());
            }
            if (t % 11 == 0) {
                // The first flag is set on every second report, at frames 0, 22, 44 and so on. The
                // three kinds of call in a frame share one generator, so their order is part of
                // what the replay checks.
                ASSERT_TRUE(driver.context.status(a, {t % 22 == 0, true, true}, w.world.random).ok());
            }
        }
    }
    // Encodes the whole world, including the effects, the HUD and the alert that the events
    // change.
    std::vector<uint8_t> bytes() const { return morvek_assets::codec::encode(w.world); }
};

TEST(Morvek2Events, ScriptedEventsReplayExactly) {
    EventScript first, second;
    first.frames(0, 360);
    second.frames(0, 360);
    EXPECT_EQ(first.bytes(), second.bytes());
    EXPECT_EQ(first.sink.calls, second.sink.calls);
    EXPECT_EQ(first.w.world.random, second.w.world.random);
    // Something of every kind happened.
    EXPECT_GT(first.w.world.random.calls, 60u);
    EXPECT_FALSE(first.w.world.effects.effects.empty());
    EXPECT_TRUE(first.w.world.controls.hud.pickups[0].has_value());
    EXPECT_GT(first.w.world.ai.global.perception.alert.remaining, 0);

    // Saved at 170 and continued gives the bytes of the unbroken run.
    EventScript resumed;
    // Frame 170 falls in a dry stretch that began at 160, and the next flood comes at 180, so the
    // restored run depends on the saved water state for its first ten frames.
    resumed.frames(0, 170);
    auto restored = morvek_assets::codec::decode<World>(resumed.bytes());
    ASSERT_TRUE(restored.ok()) << restored.error();
    resumed.w.world = std::move(*restored);
    resumed.frames(170, 360);
    EXPECT_EQ(resumed.bytes(), first.bytes());
    // The sink isn't restored; it still holds the calls of the first 170 frames, so the whole list
    // must match, not just the second half.
    EXPECT_EQ(resumed.sink.calls, first.sink.calls);
}

TEST(Morvek2Driver, RefreshContactsFreezesTheStrikingSlotsOfJointsWithoutTheirBit) {
    // Joints 0 and 2 share model 40: bit 0 set, bit 2 clear, so its slot is
    // frozen; model 41 (joint 1, bit set) stays; a striking slot on no joint,
    // a removed one and a plain body slot are left alone.
    rig::Rig rig;
    rig.joints = {40, 41, 40, 43};
    collision::Collision table;
    // Slots take their index from the order of these calls, and the checks below read table.slots
    // by that index.
    const auto add = [&](size_t model, uint16_t flags) { table.insert(model).value()->flags = flags; };
    add(40, collision::kStriking);
    add(41, collision::kStriking);
    add(42, collision::kStriking);
    add(43, collision::kStriking | collision::kRemoved);
    add(44, collision::kBody);
    Actor a;
    // Sets the bits of joints 0 and 1. The clear bit of joint 2 is enough to freeze the slot it
    // shares with joint 0, and joint 3's bit is clear too, yet its removed slot stays as it was.
    a.attack.contacts = 0b0011;
    refresh_contacts(a, rig, table);
    EXPECT_EQ(table.slots[0].flags, collision::kStriking | collision::kFrozen);
    EXPECT_EQ(table.slots[1].flags, collision::kStriking);
    EXPECT_EQ(table.slots[2].flags, collision::kStriking);
    EXPECT_EQ(table.slots[3].flags, collision::kStriking | collision::kRemoved);
    EXPECT_EQ(table.slots[4].flags, collision::kBody);
}

TEST(Morvek2Driver, RefreshContactsSeesASlotThatStrikesAfterACallThatFoundNone) {
    // A call over bodies alone finds nothing striking; a weapon slot opened
    // since, through either door of the table, is refreshed by the next.
    rig::Rig rig;
    rig.joints = {40, 41, 42};
    Actor a;
    a.attack.contacts = 0b001;
    // Runs once with the weapon slot inserted after the first call and once with an existing body
    // slot turned into a weapon. Anything remembered from the first call must be renewed on both
    // routes.
    for (const bool inserted : {true, false}) {
        SCOPED_TRACE(inserted ? "inserted" : "changed");
        collision::Collision table;
        table.insert(40).value()->flags = collision::kBody;
        table.insert(50).value()->flags = collision::kBody;
        if (!inserted) table.insert(41).value()->flags = collision::kBody;
        refresh_contacts(a, rig, table);
        // Confirms that the first call really found nothing striking; otherwise the second would
        // not be testing the change.
        ASSERT_EQ(table.first_striking(), std::nullopt);
        if (inserted) {
            table.insert(41).value()->flags = collision::kStriking;
        } else {
            // Goes through get_mut, the table's route for changing a slot that already exists.
            table.get_mut(41)->flags = collision::kStriking;
        }
        refresh_contacts(a, rig, table);
        // Joint 1 has model 41 and its bit is clear, so the new weapon slot must end up frozen,
        // while model 40 stays a plain body.
        EXPECT_EQ(table.get(41)->flags, collision::kStriking | collision::kFrozen);
        EXPECT_EQ(table.get(40)->flags, collision::kBody);
    }
}

}  // namespace
}  // namespace morvek_core::morvek2::world::controls
