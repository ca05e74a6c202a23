// The standing and crouched action handlers on the ledge and trigger
// stage: ledge grabs, trigger steps and traps, jumps, carries and returns
// to idle, with the events both sinks receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/move_rules/ledge.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
using m2::control::Request;
using m2::control::dispatch::CrouchCue;
using m2::control::dispatch::StandingCue;
using Strings = std::vector<std::string>;

// --- Ledge grabs -------------------------------------------------------------

TEST(LedgeGrab, GrabsOnlyWhereTheEdgeQualifies) {
    // The fields up to kind set the scene and the rest are expected results. turned, advanced and
    // hung are read only after a grab, so rows that expect a refusal leave them 0.
    struct Case {
        const char* name;
        LedgeSite site;
        int16_t yaw;
        int32_t y;  // the feet, the floor being at 0
        int16_t kind;
        bool grabbed;
        int16_t turned;      // the yaw after a grab
        // The approach meets the edge at 350 and the body moves 150, so it comes to hang 200 short
        // of that point.
        int32_t advanced;    // how far the grab moved the actor along its new facing (the face is 300
                             // ahead, its edge outside the top: the approach meets it at 350)
        int32_t hung;        // the y after a grab
    };
    // y grows downward. With the top at -2210, feet at -10 are 2200 below it, the greatest height
    // still grabbed, and feet at -9 are 2201 below it and refused. A hanging body has its feet one
    // body height under the edge, hence top plus kControlHeight.
    const Case cases[] = {
        {"axis-aligned 1800 up", LedgeSite::Axis, 0, -1, kControlHero, true, 0, 150, -1800 + kControlHeight},
        {"top exactly reach + 400 up", LedgeSite::High, 0, -10, kControlHero, true, 0, 150, -2210 + kControlHeight},
        {"top reach + 401 up", LedgeSite::High, 0, -9, kControlHero, false, 0, 0, 0},
        {"under a low ceiling", LedgeSite::LowCeiling, 0, -1, kControlHero, false, 0, 0, 0},
        {"diagonal retries along the axis", LedgeSite::Diagonal, 0x200, -1, kControlHero, true, 0x400, 150,
         -1800 + kControlHeight},
        {"diagonal retry with disagreeing sides", LedgeSite::Uneven, 0x200, -1, kControlHero, false, 0, 0, 0},
        {"kind 17", LedgeSite::Axis, 0, -1, 17, false, 0, 0, 0},
        {"kind 26", LedgeSite::Axis, 0, -1, 26, false, 0, 0, 0},
        {"kind 0x7x", LedgeSite::Axis, 0, -1, 0x73, false, 0, 0, 0},
        {"facing away", LedgeSite::Axis, 0x800, -1, kControlHero, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerWorld h = HandlerWorld::create();
        h.place(c.site, c.yaw);
        auto& a = h.actor();
        a.kind = c.kind;
        a.position.y = c.y;
        const auto before = a.position;
        // A refusal must hand this request back as it is, so that the caller can go on as if no
        // ledge had been tried.
        Request request{0x0003, 1};
        const auto grabbed = h.standing(StandingCue::of(StandingCue::LedgeGrab), request);
        ASSERT_TRUE(grabbed.ok()) << grabbed.error();
        EXPECT_EQ(*grabbed, c.grabbed);
        if (!c.grabbed) {
            // The row with disagreeing sides gets here after a retry along the axis, so this also
            // shows that a failed retry does not move the actor.
            EXPECT_EQ(a.position, before);
            EXPECT_EQ(request, (Request{0x0003, 1}));
            EXPECT_TRUE(h.events.events.empty());
            continue;
        }
        const auto [s, co] = h.control.tables().math.pair(c.turned);
        EXPECT_EQ(a.rotation.y, c.turned);
        // Sine and cosine are scaled by 4096, which the shift takes out after the product. At yaw
        // 0 forward is toward negative z: 4096 * 150 >> 12 lowers z by 150 and leaves x alone. The
        // diagonal case ends at 0x400 and moves along x instead.
        EXPECT_EQ(a.position.x, before.x + ((-s * c.advanced) >> 12));
        EXPECT_EQ(a.position.z, before.z + ((-co * c.advanced) >> 12));
        EXPECT_EQ(a.position.y, c.hung);
        // The grab starts the ledge motion itself and also puts it in the request, with kind 0, so
        // the two agree.
        EXPECT_EQ(request, (Request{0x0400, 0}));
        EXPECT_EQ(a.motion.action, 0x0400);
        EXPECT_EQ(h.events.events, (Strings{"Voice(20)", "Rumble { action: LedgeGrab, kind: 2, strength: 1 }"}));
    }
}

TEST(LedgeGrab, RefusesALedgeNoHigherThanTheBody) {
    // A body taller than the ledge: its top lies within the body's height.
    HandlerWorld h = HandlerWorld::create();
    h.place(LedgeSite::Axis);
    // The ordinary body grabs this same site in the test above. Here the body's height equals the
    // rise of the ledge, 1800, and that is already too tall.
    h.actor().dimensions[1] = 1800;
    h.actor().terrain.height = 1800;
    Request request{0x0003, 1};
    const auto grabbed = h.standing(StandingCue::of(StandingCue::LedgeGrab), request);
    ASSERT_TRUE(grabbed.ok()) << grabbed.error();
    EXPECT_FALSE(*grabbed);
    EXPECT_TRUE(h.events.events.empty());
}

TEST(LedgeGrab, HoldingOnInLedgeNeitherEmitsNorChangesTheMotion) {
    HandlerWorld h = HandlerWorld::create();
    h.place(LedgeSite::Axis);
    auto& a = h.actor();
    // This motion change brings the actor into the Ledge state, which makes the calls below a
    // check of an existing hold and not a first grab.
    ASSERT_TRUE(a.change_motion(0x0400, 0, h.control.tables()).ok());
    ASSERT_EQ(a.state, m2::actor::State::Ledge);
    const auto motion = a.motion;
    Request request{0x0400, 1};
    // 5 steps ahead (250) lies short of the face at 300: no edge.
    auto held = h.standing(StandingCue::of(StandingCue::LedgeGrab), request);
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(*held);
    // From 100 nearer the face the edge is 5 steps ahead.
    a.position.z -= 100;
    // At 200 from the face, the fifth step of 50 reaches 250 and so lies over the top.
    held = h.standing(StandingCue::of(StandingCue::LedgeGrab), request);
    ASSERT_TRUE(held.ok());
    EXPECT_TRUE(*held);
    EXPECT_EQ(a.position.y, -1800 + kControlHeight);
    // A hold corrects the height only: z stays where the test put it, without the 150 advance of a
    // first grab.
    EXPECT_EQ(a.position.z, kLedgeSiteZ - 100);
    EXPECT_EQ(a.motion, motion);
    EXPECT_EQ(request, (Request{0x0400, 1}));
    EXPECT_TRUE(h.events.events.empty());
}

TEST(LedgeGrab, AreaTwentyThreeRaisesTheHiddenMissionOnce) {
    const Strings grab = {"Voice(20)", "Rumble { action: LedgeGrab, kind: 2, strength: 1 }"};
    for (const bool already : {false, true}) {
        SCOPED_TRACE(already);
        HandlerWorld h = HandlerWorld::create();
        h.world().area = 23;
        // The flag is preset in one round to show that the event is tied to the flag going up, not
        // to each grab in area 23. The event follows the grab's own two.
        h.record.story_triggered = already;
        h.place(LedgeSite::Axis);
        Request request{0x0003, 1};
        ASSERT_TRUE(h.standing(StandingCue::of(StandingCue::LedgeGrab), request).value());
        EXPECT_TRUE(h.record.story_triggered);
        Strings expected = grab;
        if (!already) expected.push_back("HiddenMission");
        EXPECT_EQ(h.events.events, expected);
    }
}

TEST(LedgeSurface, ASavedCursorOutsideTheGridIsAMessage) {
    const auto stage = ledge_stage();
    // A surface is a cell and an index within it. Cell 5 is the last of the stage and cell 0 has
    // two surfaces, so {6, 0} and {0, 2} below are each one past the end.
    const auto plain = m2::control::ledge::special_surface(stage, {0, 1});
    const auto trigger = m2::control::ledge::special_surface(stage, {5, 0});
    ASSERT_TRUE(plain.ok() && trigger.ok());
    EXPECT_FALSE(*plain);
    EXPECT_TRUE(*trigger);
    // A cursor read from a save can hold such values, so they must give a message and not an
    // access outside the grid.
    for (const m2::terrain::Surface bad : {m2::terrain::Surface{6, 0}, m2::terrain::Surface{0, 2}}) {
        const auto r = m2::control::ledge::special_surface(stage, bad);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Invalid Morvek 2 surface index");
    }
    EXPECT_EQ(m2::control::ledge::empty_jump_surface().message, "Empty Morvek 2 jump surface");
}

// --- Trigger steps -----------------------------------------------------------

TEST(TriggerStep, SpringsEachKindFamilyOnce) {
    namespace env = m2::environment;
    const Strings step = {"SoundVolume { id: 18, volume: 42 }"};
    // The defaults describe a healthy hero on the trigger's floor with a fresh trigger, so a row
    // names only what it changes. springs stays true in rows that start spent, because it speaks
    // of the trigger's clock at the end.
    struct Case {
        const char* name;
        size_t trigger;
        uint8_t argument = 1;
        bool spent = false;
        size_t slot = kControlHeroSlot;
        int16_t health = 100;
        uint32_t flags = 0;
        int32_t y = 0;
        bool hidden = false;
        bool springs = true;  // the trigger ends spent; what else changes the checks below tell
    };
    // Kind 0 needs a nonzero step argument, health, feet on the floor, a scene that is not hidden,
    // and either the hero or a guard with flag 0x100000; each false row of that kind takes away
    // one of these. Kinds 18 and 19 act without spending their clock, so their rows are false too.
    const Case cases[] = {
        {.name = "a plain step", .trigger = 0, .argument = 0, .springs = false},
        {.name = "kind 0", .trigger = 0},
        {.name = "kind 0 spent", .trigger = 0, .spent = true},
        {.name = "kind 0 by a guard", .trigger = 0, .slot = kControlGuardSlot, .springs = false},
        {.name = "kind 0 by a guard with the carrier flag", .trigger = 0, .slot = kControlGuardSlot,
         .flags = 0x100000},
        {.name = "kind 0 at 0 health", .trigger = 0, .health = 0, .springs = false},
        {.name = "kind 0 off its floor", .trigger = 0, .y = -10, .springs = false},
        {.name = "kind 0 in a hidden scene", .trigger = 0, .hidden = true, .springs = false},
        {.name = "kind 6", .trigger = 1},
        {.name = "kind 6 spent, by the camera actor", .trigger = 1, .spent = true},
        {.name = "kind 9", .trigger = 2},
        {.name = "kind 10", .trigger = 3},
        {.name = "kind 10 spent", .trigger = 3, .spent = true},
        {.name = "kind 12", .trigger = 4},
        {.name = "kind 14", .trigger = 5},
        {.name = "kind 18", .trigger = 6, .springs = false},
        {.name = "kind 19 alive", .trigger = 7, .springs = false},
        {.name = "kind 19 dead", .trigger = 7, .health = 0, .springs = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerWorld h = HandlerWorld::create();
        h.place(LedgeSite::Triggers, 0, c.slot);
        auto& a = h.actor(c.slot);
        a.position.y = c.y;
        a.health = c.health;
        a.flags |= c.flags;
        // The step reads the floor from the actor's terrain, so height and material are written
        // here by hand. The bits under 0x0400 give the trigger's index: 0x0402 stands for trigger
        // 2.
        a.terrain.height = 0;
        a.terrain.material = uint16_t(0x0400 | c.trigger);
        h.world().hidden_scene = c.hidden;
        auto& environment = h.world().environment;
        auto& trigger = environment.triggers[c.trigger];
        if (c.spent) trigger.clock = 0x8000;
        // trigger and environment are references into the world that the handler changes, so the
        // expected values need copies taken before the call.
        const env::Trigger before = trigger;
        const auto objects = environment.objects;
        const int16_t kind = trigger.kind;
        const auto math = h.control.tables().math;

        Request request{0x0003, 1};
        const auto r = h.standing(StandingCue::of(StandingCue::Step, c.argument), request, 0, c.slot);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_FALSE(*r);

        EXPECT_EQ(trigger.clock, c.springs || c.spent ? 0x8000 : 0);
        // A trigger that was already spent still lets the step sound play but does not fire its
        // effect again, apart from the kind 6 case below.
        const bool fresh = c.springs && !c.spent;
        // Objects: kinds 6 and 7 start theirs, also when spent for the camera actor.
        auto changed = objects;
        if (kind == 6 && c.springs) {
            // In this stage the started object has the same index as its trigger. It also records
            // which actor set it off.
            changed[c.trigger].param = 1;
            changed[c.trigger].actor = c.slot;
        }
        EXPECT_EQ(environment.objects, changed);
        // Kind 9 rewrites its floor and moves to -200 x the object's facing.
        const auto& floor = (*h.world().stage_collision.cells)[5].surfaces[0];
        EXPECT_EQ(floor.attributes, kind == 9 && fresh ? 0x0408 : 0x0402);
        if (kind == 9 && fresh) {
            const auto [s, co] = math.pair(objects[2].angle);
            // The shift comes before the product, so a facing along an axis moves the trigger by
            // the full step: 4096 gives 1 * -200, while 2896, an eighth of a turn, gives 0.
            EXPECT_EQ(trigger.position, (morvek_core::math::Vector3<int32_t>{(s >> 12) * -200, 0, (co >> 12) * -200}));
        } else {
            EXPECT_EQ(trigger.position, before.position);
        }
        // Traps shoot.
        std::vector<env::Event> shots;
        const auto p = before.position;
        // The trigger's angle has 256 steps to the turn and the table 4096, so 64 becomes 1024, a
        // quarter turn.
        const auto [s, co] = math.pair(int16_t(before.angle * 16));
        if (fresh && (kind == 10 || kind == 11)) {
            // At full scale 4096 >> 7 is 32, times 1000 is 32000, and >> 5 leaves a speed of 1000.
            // The spear flies against the sine and cosine, the smoke below along them at 32 * 5 >>
            // 4 = 10.
            shots = {env::event::Sound{p, 63},
                     env::event::Shoot{env::Shot::Spear, p, {((-s >> 7) * 1000) >> 5, 0, ((-co >> 7) * 1000) >> 5}}};
        } else if (fresh && kind == 12) {
            // The arrow is the one shot aimed at the actor: its vector runs from the trap to the
            // middle of a body whose feet are at y 0, and as up is negative, that middle is at
            // minus half the height.
            shots = {env::event::Sound{p, 61},
                     env::event::Shoot{env::Shot::Arrow, p,
                                       {a.position.x - p.x, -kControlHeight / 2 - p.y, a.position.z - p.z}}};
        } else if (fresh && kind == 14) {
            shots = {env::event::Shoot{env::Shot::Smoke, p, {((s >> 7) * 5) >> 4, 0, ((co >> 7) * 5) >> 4}}};
        }
        EXPECT_EQ(h.environment.events, shots);
        // The alarm takes the step sound; the latch only for a dead camera actor.
        const bool alarm = kind == 18;
        // Kind 18 sets the alert position to where the actor stands; in all other rows the alert
        // must stay empty.
        EXPECT_EQ(h.world().ai.global.perception.alert.position,
                  alarm ? std::optional{a.position} : std::optional<morvek_core::math::Vector3<int32_t>>{});
        EXPECT_EQ(h.events.events,
                  alarm ? Strings{"SoundPosition { id: 3, position: Vector3 { x: 50000, y: 0, z: -112300 } }"} : step);
        EXPECT_EQ(environment.latch, kind == 19 && c.health == 0 ? 1 : 0);
    }
}

TEST(TriggerStep, ATargetPastTheObjectsIsAMessage) {
    for (const size_t trigger : {0u, 1u, 2u}) {
        SCOPED_TRACE(trigger);
        HandlerWorld h = HandlerWorld::create();
        h.place(LedgeSite::Triggers);
        h.actor().terrain.height = 0;
        h.actor().position.y = 0;
        h.actor().terrain.material = uint16_t(0x0400 | trigger);
        // Triggers 0, 1 and 2 are kinds 0, 6 and 9, which look up an object through target. The
        // failed lookup must come before the step sound, or the event list would not be empty.
        h.world().environment.triggers[trigger].target = 8;
        Request request{0x0003, 1};
        const auto r = h.standing(StandingCue::of(StandingCue::Step, 1), request);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Missing Morvek 2 trigger object");
        EXPECT_TRUE(h.events.events.empty());
    }
}

TEST(TriggerStep, WithoutAnEnvironmentSinkATrapIsAMessage) {
    HandlerWorld h = HandlerWorld::create();
    h.place(LedgeSite::Triggers);
    h.actor().terrain.height = 0;
    h.actor().position.y = 0;
    // Trigger 3 is the kind 10 trap, which has to report its sound and spear through the
    // environment sink.
    h.actor().terrain.material = 0x0403;
    auto d = h.driver();
    d.context.environment_events = nullptr;
    Request request{0x0003, 1};
    // The dispatcher is called directly so that this driver, with its sink taken away, is the one
    // used.
    const auto r = m2::control::dispatch::standing_action(d.context, d.parts, h.control.tables(), 0, h.record,
                                                          h.actor(), request, h.events, d.random,
                                                          StandingCue::of(StandingCue::Step, 1));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Missing Morvek 2 environment sink");
}

// --- Jumps -------------------------------------------------------------------

TEST(Jump, ChoosesLaunchesAndSoundsTheJump) {
    namespace b = m2::input;
    // request and played are kept apart because they can differ: the request names the jump that
    // was chosen, the motion what could be played.
    struct Case {
        const char* name;
        uint16_t entry;  // the request's action on entry
        uint16_t held;
        size_t slot = kControlHeroSlot;
        bool leap_clip = true;
        uint32_t flags = 0;
        int32_t height = 0;
        uint16_t request;  // after
        int16_t played;    // the motion's action after
        int16_t vx, vz;
        Strings events;
    };
    // From entry 0x0111 the jump is a leap at speed 150, with or without up held; otherwise the
    // pad picks the jump, at 100. Voice(12) joins the leap only for the hero. In water, Voice(28)
    // sounds up to a depth of exactly kControlHeight.
    const Case cases[] = {
        {"in place", 0x0000, 0, kControlHeroSlot, true, 0, 0, 0x0600, 0x0600, 0, 0, {}},
        {"up is tested before right", 0x0000, b::kUp | b::kRight, kControlHeroSlot, true, 0, 0, 0x0601, 0x0601, 0,
         -100, {}},
        {"right without its clip plays in place at its speed", 0x0000, b::kRight, kControlHeroSlot, true, 0, 0,
         0x0603, 0x0600, -100, 0, {}},
        {"the player's leap", 0x0111, b::kUp, kControlHeroSlot, true, 0, 0, 0x0606, 0x0606, 0, -150,
         {"Voice(21)", "Voice(12)"}},
        {"a guard's leap", 0x0111, 0, kControlGuardSlot, true, 0, 0, 0x0606, 0x0606, 0, -150, {"Voice(21)"}},
        {"a leap without its clip stays on the ground", 0x0111, 0, kControlHeroSlot, false, 0, 0, 0x0111, 0x0000, 0,
         0, {}},
        {"in shallow water", 0x0000, 0, kControlHeroSlot, true, 0x2000, kControlHeight, 0x0600, 0x0600, 0, 0,
         {"Voice(28)"}},
        {"in deep water", 0x0000, 0, kControlHeroSlot, true, 0x2000, kControlHeight + 1, 0x0600, 0x0600, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerWorld h = HandlerWorld::create();
        // The clip goes from all definitions, so the leap finds none whichever definition the
        // actor uses. It must be gone before the handler runs, since that is when the jump is
        // chosen.
        if (!c.leap_clip)
            for (auto& definition : h.control.assets.resources.registry.actors)
                std::erase_if(definition.motions, [](const auto& r) { return r.motion == 0x0606; });
        auto& a = h.actor(c.slot);
        a.flags |= c.flags;
        a.terrain.height = c.height;
        Request request{c.entry, 2};
        const auto r = h.standing(StandingCue::of(StandingCue::Jump), request, c.held, c.slot);
        ASSERT_TRUE(r.ok()) << r.error();
        // A jump returns false even when it launches, unlike a grab; the request and the motion
        // tell what happened.
        EXPECT_FALSE(*r);
        EXPECT_EQ(request.action, c.request);
        EXPECT_EQ(a.motion.action, c.played);
        EXPECT_EQ(a.velocity.x, c.vx);
        EXPECT_EQ(a.velocity.z, c.vz);
        EXPECT_EQ(h.events.events, c.events);
    }
}

TEST(JumpEffects, EmitsVoicesThenSplashThenWallJump) {
    HandlerWorld h = HandlerWorld::create();
    auto d = h.driver();
    // The two voices keep their given order and come before WallJump; the flag left false adds no
    // event.
    m2::world::controls::JumpEffects effects{{21, 12}, false, true};
    ASSERT_TRUE(d.context.jump_effects(h.actor(), std::move(effects), d.random).ok());
    EXPECT_EQ(h.events.events, (Strings{"Voice(21)", "Voice(12)", "WallJump"}));
}

// --- Carry, recovery and the crouched codes -------------------------------------

TEST(Carry, PicksUpOnlyACorpseNearThePlayer) {
    struct Case {
        const char* name;
        size_t carrier;
        bool corpse;
        int32_t distance;
        bool carried;
    };
    // The reach lies between 1400 and 1600; the rows bracket it and do not fix its exact value. A
    // guard gets nothing even with a corpse in range.
    const Case cases[] = {
        {"a corpse within reach", kControlHeroSlot, true, 1400, true},
        {"a living guard", kControlHeroSlot, false, 1400, false},
        {"a corpse out of reach", kControlHeroSlot, true, 1600, false},
        {"a guard carrying", kControlGuardSlot, true, 1400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerWorld h = HandlerWorld::create();
        // The body on offer is whichever of the pair is not carrying.
        const size_t other = c.carrier == kControlHeroSlot ? kControlGuardSlot : kControlHeroSlot;
        auto& body = h.actor(other);
        body.position = {0, 0, -c.distance};
        h.actor(c.carrier).position = {0, 0, 0};
        // Moved far away so that the civilian cannot come within reach in any row.
        h.actor(kControlCivilianSlot).position = {20000, 0, 0};
        if (c.corpse) {
            // A corpse is set up by all three fields together; the living row leaves them alone
            // and must not be picked up.
            body.health = 0;
            body.state = m2::actor::State::Dead;
            body.motion.loops = -32768;
        }
        Request request{0x0200, 1};
        ASSERT_TRUE(h.crouched({CrouchCue::Carry}, request, 0, c.carrier).ok());
        if (c.carried) {
            // The link runs both ways, each actor holding the other's slot, so code that ends a
            // carry has two ends to think of.
            EXPECT_EQ(h.actor(c.carrier).target, other);
            EXPECT_EQ(body.target, c.carrier);
            EXPECT_EQ(request, (Request{0x0120, 2}));
            EXPECT_EQ(h.events.events, (Strings{"Rumble { action: Carry, kind: 2, strength: 1 }"}));
        } else {
            EXPECT_EQ(h.actor(c.carrier).target, std::nullopt);
            EXPECT_EQ(request, (Request{0x0200, 1}));
            EXPECT_TRUE(h.events.events.empty());
        }
    }
}

TEST(Recover, ReturnsToTheIdleOfTheCircumstance) {
    namespace b = m2::input;
    struct Case {
        const char* name;
        int16_t health;
        uint16_t held;
        int32_t height;
        uint32_t flags;
        uint16_t action;
    };
    // The overlaps show the precedence: death wins over R1 and a drawn weapon, and R1 wins over a
    // drawn weapon. R1 crouches at a terrain height of exactly kControlHeight, but one more gives
    // the standing idle.
    const Case cases[] = {
        {"dead", 0, b::kR1, 0, m2::actor::kWeaponDrawn, 0x0B00},
        {"crouching", 100, b::kR1, kControlHeight, m2::actor::kWeaponDrawn, 0x0200},
        {"R1 in deep water", 100, b::kR1, kControlHeight + 1, 0, 0x0000},
        {"drawn", 100, 0, 0, m2::actor::kWeaponDrawn, 0x0100},
        {"sheathed", 100, 0, 0, 0, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandlerWorld h = HandlerWorld::create();
        auto& a = h.actor();
        a.health = c.health;
        a.terrain.height = c.height;
        // The bit is cleared first so that a row without it is sheathed whatever the world started
        // with.
        a.flags = (a.flags & ~m2::actor::kWeaponDrawn) | c.flags;
        a.position = {123, 0, 456};
        a.rotation = {5, 6, 7};
        a.motion.mask = 0x3;
        // Normal takes its x and z from the rig's root.
        const auto root = h.world().instances[kControlHeroSlot].rig.root_position(a, h.world().scene);
        ASSERT_TRUE(root.ok());
        // The root is read before the call, which moves the actor and resets its motion. It must
        // differ from the actor's x, or the position check below could pass without any move.
        ASSERT_NE(root->x, a.position.x);
        Request request{0x0110, 1};
        ASSERT_TRUE(h.crouched({CrouchCue::Recover}, request, c.held).ok());
        EXPECT_EQ(request, (Request{c.action, 2}));
        // All mask bits come back, and the rotation about x and z drops to 0 while the yaw of 6 is
        // kept.
        EXPECT_EQ(a.motion.mask, 0xFFFFFFFFu);
        EXPECT_EQ(a.rotation, (morvek_core::math::Vector3<int16_t>{0, 6, 0}));
        EXPECT_EQ(a.position.x, root->x);
        EXPECT_EQ(a.position.z, root->z);
    }
}

TEST(CrouchCues, EmitTheirEventsAndRefuseUnbuiltActions) {
    HandlerWorld h = HandlerWorld::create();
    Request request{0x0200, 1};
    // The pickup number is 2^32 + 2, so a payload cut to 32 bits would print as Pickup(2).
    for (const CrouchCue cue : {CrouchCue{CrouchCue::Voice, 7}, CrouchCue{CrouchCue::Sound, 9},
                                CrouchCue{CrouchCue::Pickup, 0x1'0000'0002}})
        ASSERT_TRUE(h.crouched(cue, request).ok());
    EXPECT_EQ(h.events.events, (Strings{"Voice(7)", "Sound(9)", "Pickup(4294967298)"}));
    // The attack start: sheathed, the draw move.
    ASSERT_TRUE(h.crouched({CrouchCue::Attack}, request).ok());
    EXPECT_EQ(request, (Request{0x0700, 2}));
    // The item press: nothing in stock.
    h.actor().pad.previous = 0;
    // Triangle has to be a new press: with previous at 0 it was not held on the update before.
    ASSERT_TRUE(h.standing(StandingCue::of(StandingCue::Item), request, morvek_core::morvek2::input::kTriangle).ok());
    EXPECT_EQ(h.events.events.back(), "ItemSound(EmptyInventory)");
}

TEST(StandingCues, HiddenCodesSetTheStoryFlag) {
    // Both codes raise the same flag, so the event is what tells them apart.
    for (const auto variant : {StandingCue::HiddenMission, StandingCue::HiddenCarry}) {
        HandlerWorld h = HandlerWorld::create();
        Request request{0x0000, 1};
        ASSERT_TRUE(h.standing(StandingCue::of(variant), request).ok());
        EXPECT_TRUE(h.record.story_triggered);
        EXPECT_EQ(h.events.events,
                  (Strings{variant == StandingCue::HiddenMission ? "HiddenMission" : "HiddenCarry"}));
    }
}

// --- Determinism ---------------------------------------------------------------

// Steps over the stage: springs triggers 2, 0 and 3, jumps, then grabs the
// axis ledge. Steps [from, to) run.
void handler_steps(HandlerWorld& h, size_t from, size_t to) {
    // i alone decides what a step does, so a run split between two steps does the same as an
    // unbroken one. A failed ASSERT in here returns from this function only; the calling test goes
    // on.
    for (size_t i = from; i < to; ++i) {
        Request request{0x0003, 1};
        if (i < 3) {
            h.place(LedgeSite::Triggers);
            h.actor().position.y = 0;
            h.actor().terrain.height = 0;
            h.actor().terrain.material = uint16_t(0x0400 | std::array<size_t, 3>{2, 0, 3}[i]);
            ASSERT_TRUE(h.standing(StandingCue::of(StandingCue::Step, 1), request).ok());
        } else if (i == 3) {
            // Flag 0x2000 marks water. The terrain height is still 0 from the step before, which
            // counts as shallow, so the jump is heard as Voice(28). Step 4 clears the flag again
            // before the grab.
            h.actor().flags |= 0x2000;
            ASSERT_TRUE(h.standing(StandingCue::of(StandingCue::Jump), request, m2::input::kUp).ok());
        } else {
            h.actor().flags &= ~0x2000u;
            // The jump left its own motion behind; the standing motion has to be back before the
            // ledge handler is tried.
            ASSERT_TRUE(h.actor().change_motion(0x0003, 0, h.control.tables()).ok());
            h.place(LedgeSite::Axis);
            ASSERT_TRUE(h.standing(StandingCue::of(StandingCue::LedgeGrab), request).value());
        }
    }
}

TEST(HandlerRun, RunsTwiceAndAcrossASaveAlike) {
    namespace codec = morvek_assets::codec;
    HandlerWorld first = HandlerWorld::create(), second = HandlerWorld::create();
    handler_steps(first, 0, 5);
    handler_steps(second, 0, 5);
    // Encoding compares the whole saved state at once. The recorded events lie outside the world,
    // so they are compared on their own.
    EXPECT_EQ(codec::encode(first.world()), codec::encode(second.world()));
    EXPECT_EQ(first.events.events, second.events.events);
    // The handlers draw nothing themselves; the jump out of the water splashes
    // (size 1024), whose burst and sprays take 240 draws.
    EXPECT_EQ(first.world().random.calls, 240u);
    EXPECT_EQ(first.events.events,
              (Strings{"SoundVolume { id: 18, volume: 42 }", "SoundVolume { id: 18, volume: 42 }",
                       "SoundVolume { id: 18, volume: 42 }", "Voice(28)", "Voice(20)",
                       "Rumble { action: LedgeGrab, kind: 2, strength: 1 }"}));
    EXPECT_EQ(first.environment.events.size(), 2u);  // the trap's sound and spear

    HandlerWorld resumed = HandlerWorld::create();
    // The break after two steps falls behind trigger 2, whose floor was rewritten, and before the
    // trap and the jump. The save must therefore carry both the changed stage and the random state
    // that the splash draws from.
    handler_steps(resumed, 0, 2);
    auto restored = codec::decode<m2::world::World>(codec::encode(resumed.world()));
    ASSERT_TRUE(restored.ok()) << restored.error();
    // Only the world is replaced. The recorded events stay in resumed, so its lists cover both
    // halves.
    resumed.world() = std::move(*restored);
    handler_steps(resumed, 2, 5);
    EXPECT_EQ(codec::encode(resumed.world()), codec::encode(first.world()));
    EXPECT_EQ(resumed.events.events, first.events.events);
    // The rewritten trigger floor went through the save.
    EXPECT_EQ((*resumed.world().stage_collision.cells)[5].surfaces[0].attributes, 0x0408);
}

// Four hundred updates of the hero's handlers and bodies: in every stretch of
// 50 it steps on the eight trigger floors in turn, jumps, flies and lands
// through the jumping body's frames, grabs the ledge and hangs, shimmies and
// lets go through the ledge body's. `frames` hears the frames' events.
void handler_run(HandlerWorld& h, size_t from, size_t to, ControlRecord& frames) {
    namespace pad = m2::input;
    // The choices come from i, through its phase, so a run may stop and go on at any update.
    // Direct handler calls are heard by h's own sinks, the frames by the recorder.
    for (size_t i = from; i < to; ++i) {
        const size_t phase = i % 50;
        Request request{0x0003, 1};
        if (phase < kHandlerTriggers.size()) {
            h.place(LedgeSite::Triggers);
            h.actor().position.y = 0;
            h.actor().terrain.height = 0;
            h.actor().terrain.material = uint16_t(0x0400 | phase);
            ASSERT_TRUE(h.standing(StandingCue::of(StandingCue::Step, 1), request).ok()) << i;
        } else if (phase == 8) {
            h.place(LedgeSite::Axis, 0);
            ASSERT_TRUE(h.actor().change_motion(0x0003, 0, h.control.tables()).ok()) << i;
            ASSERT_TRUE(h.standing(StandingCue::of(StandingCue::Jump), request, pad::kUp).ok()) << i;
            // The jump's outcome sits in the request, and is made the actor's motion here so that
            // the frames after it continue the flight.
            ASSERT_TRUE(h.actor().change_motion(request.action, request.kind, h.control.tables()).ok()) << i;
        } else if (phase == 30) {
            // Whatever motion the flight ended in, the grab is to start from the standing one, at
            // a fresh place before the ledge.
            ASSERT_TRUE(h.actor().change_motion(0x0003, 0, h.control.tables()).ok()) << i;
            h.place(LedgeSite::Axis);
            // Only the status is checked, not whether it grabbed; the test counts Voice(20)
            // afterwards to be sure that grabs happened.
            ASSERT_TRUE(h.standing(StandingCue::of(StandingCue::LedgeGrab), request).ok()) << i;
        } else {
            // Up while flying; left, then right, then down while hanging.
            const uint16_t held = phase < 30 ? pad::kUp : phase < 38 ? pad::kLeft : phase < 44 ? pad::kRight : pad::kDown;
            // Each agent has a button word and the others stay at 0, so only the hero has pad
            // input: up in phases 9 to 29, left in 31 to 37, right in 38 to 43 and down in 44 to
            // 49.
            std::vector<uint16_t> buttons(h.world().agents.size(), 0);
            buttons[kControlHeroSlot] = held;
            const morvek_assets::Status status = h.control.frame(buttons, frames);
            ASSERT_TRUE(status.ok()) << i << ": " << status.error();
        }
    }
}

TEST(HandlerRun, FourHundredUpdatesRunTwiceAndAcrossASaveAlike) {
    namespace codec = morvek_assets::codec;
    // Keeps a world with its own frame recorder, so that no run hears another's events.
    struct Run {
        HandlerWorld h = HandlerWorld::create();
        ControlRecord frames;
    };
    Run first, second;
    handler_run(first.h, 0, 400, first.frames);
    handler_run(second.h, 0, 400, second.frames);
    const std::vector<uint8_t> bytes = codec::encode(first.h.world());
    EXPECT_EQ(codec::encode(second.h.world()), bytes);
    EXPECT_EQ(second.h.events.events, first.h.events.events);
    EXPECT_EQ(second.h.environment.events, first.h.environment.events);
    EXPECT_EQ(sink_texts(second.frames), sink_texts(first.frames));
    // What the script means to reach: spent triggers and traps heard,
    // grabs, and the alert call of the kind-18 trigger.
    EXPECT_FALSE(first.h.environment.events.empty());
    EXPECT_GT(std::count(first.h.events.events.begin(), first.h.events.events.end(), "Voice(20)"), 1);
    EXPECT_TRUE(std::any_of(first.h.events.events.begin(), first.h.events.events.end(), [](const std::string& e) {
        // rfind with position 0 matches only at the start of the text, so the coordinates behind
        // the id do not matter.
        return e.rfind("SoundPosition { id: 3,", 0) == 0;
    }));

    Run resumed;
    // 200 is the end of the fourth stretch of 50, just after the updates that hold down to let go
    // of the ledge.
    handler_run(resumed.h, 0, 200, resumed.frames);
    auto restored = codec::decode<m2::world::World>(codec::encode(resumed.h.world()));
    ASSERT_TRUE(restored.ok()) << restored.error();
    resumed.h.world() = std::move(*restored);
    handler_run(resumed.h, 200, 400, resumed.frames);
    EXPECT_EQ(codec::encode(resumed.h.world()), bytes);
    EXPECT_EQ(resumed.h.events.events, first.h.events.events);
    EXPECT_EQ(resumed.h.environment.events, first.h.environment.events);
    EXPECT_EQ(sink_texts(resumed.frames), sink_texts(first.frames));
}

}  // namespace
