/*
 * Checks the stored form of the combat record, then drives melee attacks in a small world of a
 * hero and guards. Arena spawns the hero and calls its attack handlers directly: input() asks
 * which attack a button press starts, and attack_at() runs one update of an attack at a chosen
 * count. Melee gives each test its own Arena, and Duel takes two armed actors through whole world
 * steps. Motion, collision slots and scene models persist between calls, so several tests must
 * play their counts in order.
 */
#include "core/actor/combat.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/actor_world.h"
#include "tests/support/codec_checks.h"
#include "tests/support/printers.h"

namespace morvek_core::actor::combat {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

// No cry, no requests, options off.
const Bytes kNewGame = {0, 0, 4, 4, 50, 50, 0, 4, 50, 50, 0, 4, 0, 0, 0, 0};

TEST(CombatRecord, StoredForm) {
    // Byte 0 is the death_voice presence, bytes 1 to 11 are the dismemberment settings with
    // head_rest last, byte 12 is the request count and bytes 13 to 15 are three booleans. The
    // refusal test relies on these offsets.
    EXPECT_EQ(codec::encode(Combat{}), kNewGame);

    Combat c;
    c.death_voice = 200;
    c.dismemberment.enabled = true;
    c.dismemberment.head_rest = game::dismemberment::HeadRest::FaceUp;
    // The actor is stored unsigned, so 3 stays 3. Health values are zig-zag, so -1 becomes 1 and
    // 120 becomes 240, stored as 0xF0 0x01.
    c.request_life(3, -1, 120);
    c.armor = true;
    c.attack_assist = true;
    const Bytes expected = {1, 0xC8, 0x01,                       // the cry is due for actor 200
                            1, 4, 4, 50, 50, 0, 4, 50, 50, 0, 1,  // dismemberment on, heads face up
                            1, 3, 1, 0xF0, 0x01,                 // one request: actor 3, health -1 of 120
                            1, 0, 1};
    EXPECT_EQ(codec::encode(c), expected);
    EXPECT_EQ(codec::decode<Combat>(expected).value(), c);
}

TEST(CombatRecord, StoredFormRefusals) {
    morvek_test::expect_refused<Combat>(kNewGame, {
        {"death_voice presence 2", 0, 2, "Invalid option byte 2"},
        {"a dismemberment boolean 2", 1, 2, "Invalid bool byte 2"},
        {"head_rest 5", 11, 5, "Unknown variant index 5"},
        {"armor 2", 13, 2, "Invalid bool byte 2"},
        {"attack_assist 2", 15, 2, "Invalid bool byte 2"},
    });
    // A request whose health does not fit 16 bits.
    Bytes wide = kNewGame;
    // One request is announced and then put in behind its count: actor 0, a health of 0x80 0x80
    // 0x04 and a maximum of 0. That health is 4 * 16,384 = 65,536, one more than 16 bits can hold.
    wide[12] = 1;
    wide.insert(wide.begin() + 13, {0, 0x80, 0x80, 0x04, 0});
    EXPECT_EQ(codec::decode<Combat>(wide).error(), "Variable-length integer exceeds 16 bits");
    morvek_test::expect_truncations_end_early<Combat>(kNewGame);
}

// Nothing is merged: actor 5 keeps both its 80 and its later 0, so applying the list in order ends
// at 0.
TEST(CombatRecord, RequestsForOneActorAreAllKeptInOrder) {
    Combat c;
    c.request_life(5, 80, 100);
    c.request_life(5, 0, 100);
    c.request_life(2, 30, 40);
    EXPECT_EQ(c.life_requests, (std::vector<LifeRequest>{{5, 80, 100}, {5, 0, 100}, {2, 30, 40}}));
}

}  // namespace
}  // namespace morvek_core::actor::combat

// ---------------------------------------------------------------------------
// Melee

namespace morvek_core::actor {
namespace {

using morvek_test::ActorWorld;
namespace t = morvek_test;
namespace clip = morvek_test::clip;
using namespace button;

using morvek_test::kHeroSpot;

int16_t wrap16(int v) { return int16_t(uint16_t(v)); }

// The hero (the player, facing -z) and helpers that run its handlers
// directly on a latched pad.
struct Arena {
    ActorWorld world;
    // world has to be declared above hero, whose initialiser spawns into it. The comma operator
    // reserves eight slots before the first spawn, so a roster that grows within them does not
    // move its actors and references from a() stay usable.
    size_t hero = (world.roster.slots.reserve(8), world.spawn(t::kHeroKind, kHeroSpot).value());

    Arena() {
        // Flat ground under the hero, as the contact step finds it.
        h().map.walls = h().map.lower = h().map.higher = 0;
    }
    Actor& a(size_t id) { return world.actor(id); }
    Actor& h() { return a(hero); }
    // A guard `ahead` units in front of the hero, facing `yaw`, with no
    // behaviour bits.
    size_t guard(int32_t ahead, int16_t yaw = 0, int32_t side = 0) {
        // The hero looks along -z, so ahead is subtracted. Clearing the attribute matters to the
        // stealth-kill tests, since an alerted victim prevents the kill.
        const size_t g = world.spawn(t::kGuardKind, {kHeroSpot.x + side, 0, kHeroSpot.z - ahead}, yaw).value();
        a(g).attribute = 0;
        return g;
    }
    void press(uint16_t held, uint16_t trigger) {
        h().pad.held = held;
        h().pad.trigger = trigger;
    }
    Result<Answer> input(uint16_t held, uint16_t trigger, uint16_t p = 0, uint8_t e = 1) {
        press(held, trigger);
        auto ctx = world.context();
        auto actx = world.action_context();
        return h().attack_input(ctx, actx, held, p, e);
    }
    // ASSERT in a helper ends only the helper; the calling test runs on with the failure recorded.
    void enter(size_t id, uint16_t action) {
        auto ctx = world.context();
        ASSERT_TRUE(a(id).enter(ctx, action, 1).value()) << std::hex << action;
    }
    // One Attack-state update of the hero at count c.
    Result<Answer> attack_at(int16_t c, uint16_t held = 0, uint16_t trigger = 0) {
        // The count is set, not advanced, so a test can skip, repeat or go back within an attack.
        // What earlier updates left, such as collision slots and trails, is still there.
        h().motion.count = c;
        press(held, trigger);
        auto ctx = world.context();
        auto actx = world.action_context();
        return h().attack_control(ctx, actx, held);
    }
    bool has_slot(size_t model) const { return world.scene.models.at(model).slot.has_value(); }
    size_t smoke() const {
        size_t n = 0;
        for (const auto& s : world.effects.slots) n += s && std::holds_alternative<effects::smoke::Smoke>(*s);
        return n;
    }
};

// Loops whose cases kill a victim or change statistics build a further Arena for each case.
struct Melee : ::testing::Test, Arena {};

// The form depends on how far the victim's yaw is from the direction back to the hero: under 1000
// is face to face (1), over 1000 is from behind (0) and exactly 1000 is form 2. A hero of kind 1
// adds 3.
TEST_F(Melee, StealthKillForms) {
    // The victim stands 500 ahead; the angle from it back to the hero.
    const int16_t back = world.math.atan2(0, -500).value();
    struct Case {
        const char* name;
        int16_t victim_yaw;
        int16_t kind;
        // Added to both base actions, 0x0714 for the hero and 0x1109 for the victim: form 5 gives
        // 0x0719 and 0x110E.
        uint16_t form;
    } cases[] = {
        {"from behind", 0, t::kHeroKind, 0},
        {"turned 1001 away", wrap16(back - 1001), t::kHeroKind, 0},
        {"face to face", back, t::kHeroKind, 1},
        {"turned 999 away", wrap16(back - 999), t::kHeroKind, 1},
        {"turned exactly 1000 away", wrap16(back - 1000), t::kHeroKind, 2},
        {"kind 1 from behind", 0, 1, 3},
        {"kind 1 face to face", back, 1, 4},
        {"kind 1 at 1000", wrap16(back - 1000), 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arena m;
        m.h().kind = c.kind;
        m.h().rotation[1] = 0;
        const size_t g = m.guard(500, c.victim_yaw);
        const size_t waist = m.a(g).models[0];
        ASSERT_TRUE(m.has_slot(waist));
        EXPECT_EQ(m.input(0, kSquare).value(), (Answer{uint16_t(0x0714 + c.form), 1}));
        const Actor& v = m.a(g);
        EXPECT_EQ(v.health, 0);
        // The victim is put on the hero's x and z and turned to its yaw. Its root model is moved
        // in the same call, not in a later update.
        EXPECT_EQ(v.position.x, m.h().position.x);
        EXPECT_EQ(v.position.z, m.h().position.z);
        EXPECT_EQ(v.rotation[1], m.h().rotation[1]);
        EXPECT_EQ(code(v.motion.action), 0x1109 + c.form);
        EXPECT_FALSE(m.has_slot(waist));
        EXPECT_EQ(m.world.scene.models[v.root_model].local.translation, v.position);
        EXPECT_EQ(m.h().target_model, v.root_model);
        EXPECT_EQ(m.world.statistics.criticals, 1);
    }
}

TEST_F(Melee, NoStealthKillOffLevelGround) {
    // Each case starts from the geometry of the kill from behind and breaks one condition. Heights
    // must match exactly: a single unit is enough to leave the ordinary attack 0x0700.
    struct Case {
        const char* name;
        int32_t victim_y;
        uint8_t lower;
        uint16_t victim_attribute;
    } cases[] = {
        {"one unit lower", 1, 0, 0},
        {"a slope under the attacker", 0, 1, 0},
        {"the victim is alerted", 0, 0, 0x0002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arena m;
        const size_t g = m.guard(500);
        m.a(g).position.y = c.victim_y;
        m.a(g).attribute = c.victim_attribute;
        m.h().map.lower = c.lower;
        EXPECT_EQ(m.input(0, kSquare).value(), (Answer{0x0700, 1}));
        EXPECT_EQ(m.a(g).health, 60);
        EXPECT_EQ(m.world.statistics.criticals, 0);
    }
}

TEST_F(Melee, ChoosingAnAttack) {
    struct Case {
        const char* name;
        uint16_t current;
        // Matters for the dash 0x0607: at 10 an attack can still start, at 11 the dash goes on.
        int16_t count;
        uint16_t held;
        // With e, the proposed answer. It comes back unchanged when down has no 0x0711 clip or
        // crouch no 0x070C clip, while a dash without its 0x070D clip falls back to 0x0700.
        uint16_t p;
        uint8_t e;
        Answer expected;
    } cases[] = {
        {"no direction", 0x0501, 5, 0, 0x0501, 2, {0x0700, 1}},
        {"up", 0x0501, 5, kUp | kRight, 0x0501, 2, {0x0700, 1}},
        {"right", 0x0501, 5, kRight, 0x0501, 2, {0x0706, 1}},
        {"left", 0x0501, 5, kLeft, 0x0501, 2, {0x0709, 1}},
        {"down without a 0x0711 clip", 0x0501, 5, kDown, 0x0600, 1, {0x0600, 1}},
        {"dash after its 10th update", 0x0607, 11, 0, 0x0607, 2, {0x0607, 2}},
        {"dash without a 0x070D clip", 0x0607, 10, 0, 0x0607, 2, {0x0700, 1}},
        {"the proposal names the dash", 0x0501, 11, 0, 0x0607, 1, {0x0607, 1}},
        {"crouch without a 0x070C clip", 0x0501, 5, 0, 0x0B00, 1, {0x0B00, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h().motion.action = int16_t(c.current);
        h().motion.count = c.count;
        EXPECT_EQ(input(c.held, kSquare, c.p, c.e).value(), c.expected);
    }
}

TEST_F(Melee, ASheathedPlayerDrawsFirst) {
    game::sheathing::State s;
    s.settings.unarmed = false;
    h().sheathing = s;
    // With sheathing present and the drawn bit clear, the press starts 0x080E instead of an
    // attack. Setting the bit is enough to get 0x0700.
    h().attribute &= uint16_t(~kWeaponDrawn);
    EXPECT_EQ(input(0, kSquare).value(), (Answer{0x080E, 1}));
    h().attribute |= kWeaponDrawn;
    EXPECT_EQ(input(0, kSquare).value(), (Answer{0x0700, 1}));
}

TEST_F(Melee, TheGuardSchemeChoosesTheDashAttacks) {
    // 0x0604 counts as a dash under the Guard scheme. Under Crouch the held direction decides, so
    // left gives 0x0709.
    world.intelligence.circle_action = input::CircleAction::Guard;
    h().motion.action = 0x0604;
    // No 0x0712 clip: the first attack instead.
    EXPECT_EQ(input(0, kSquare, 0x0604, 2).value(), (Answer{0x0700, 1}));
    world.intelligence.circle_action = input::CircleAction::Crouch;
    EXPECT_EQ(input(kLeft, kSquare, 0x0604, 2).value(), (Answer{0x0709, 1}));
}

TEST_F(Melee, TargetTest) {
    const size_t g = guard(1000);
    auto ctx = world.context();
    const auto ahead = h().melee_target(ctx, a(g)).value();
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->model, a(g).root_model);
    EXPECT_NEAR(ahead->distance, 1000, 1);  // the table square root
    EXPECT_EQ(ahead->angle, 0);

    // Each change alone disqualifies the guard. 2999 by 2999 is inside 3000 on each axis but about
    // 4241 away. Negative y is up, so -1201 is above.
    struct Case {
        const char* name;
        void (*change)(Actor& hero, Actor& guard);
    } cases[] = {
        {"dead", [](Actor&, Actor& b) { b.status = state::State::Dead; }},
        {"no health", [](Actor&, Actor& b) { b.health = 0; }},
        {"bit 0x0080", [](Actor&, Actor& b) { b.attribute = 0x0080; }},
        {"class 0x90", [](Actor&, Actor& b) { b.kind = 0x91; }},
        {"scripted", [](Actor&, Actor& b) { b.scripted = true; }},
        {"1201 above", [](Actor&, Actor& b) { b.position.y = -1201; }},
        {"3000 ahead", [](Actor&, Actor& b) { b.position.z = kHeroSpot.z - 3000; }},
        {"2999 by 2999", [](Actor&, Actor& b) { b.position = {kHeroSpot.x - 2999, 0, kHeroSpot.z - 2999}; }},
        {"behind", [](Actor&, Actor& b) { b.position.z = kHeroSpot.z + 1000; }},
        {"the attacker in the air", [](Actor& a, Actor&) { a.map.height = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Actor hero = h(), other = a(g);
        c.change(hero, other);
        EXPECT_FALSE(hero.melee_target(ctx, other).value());
    }
    // Beyond the front arc: the turn toward it is 683 or more.
    Actor other = a(g);
    // 682 is the last turn that still counts as ahead; 683 fails with either sign.
    for (int16_t yaw : {683, -683, 682}) {
        Actor hero = h();
        hero.rotation[1] = yaw;
        const auto found = hero.melee_target(ctx, other).value();
        EXPECT_EQ(found.has_value(), yaw == 682) << yaw;
    }
}

TEST_F(Melee, AssistedTargetScoresDistanceAndAngle) {
    world.combat.attack_assist = true;
    const size_t far = guard(2999);
    // 1000 away, 680 angle units to the right of straight ahead.
    const auto [s, c] = world.math.pair(680);
    // The sine and cosine have 4096 as one, so >> 12 returns to world units. 680 stays inside the
    // front arc, which ends at 682.
    const size_t near = guard((c * 1000) >> 12, 0, -((s * 1000) >> 12));
    // Alerted guards: no stealth kill.
    a(far).attribute = a(near).attribute = kCombatMode;
    auto ctx = world.context();
    const auto side = h().melee_target(ctx, a(near)).value();
    ASSERT_TRUE(side);
    // The score is the distance plus three times the angle: 1000 + 3 * 680 = 3040, so the nearer
    // guard loses to the one 2999 straight ahead.
    EXPECT_GT(side->distance + 3 * std::abs(side->angle), 2999);
    EXPECT_EQ(input(0, kSquare).value(), (Answer{0x0700, 1}));
    EXPECT_EQ(h().target_model, a(far).root_model);

    // Through a combo the current target is kept while it qualifies.
    h().target_model = a(near).root_model;
    EXPECT_EQ(h().select_melee_target(ctx, world.roster, true).value(), a(near).root_model);
    EXPECT_EQ(h().select_melee_target(ctx, world.roster, false).value(), a(far).root_model);
}

TEST_F(Melee, WithoutAssistTheNearestWithin3000) {
    // 2500 ahead and 1000 aside is about 2693 away. At 2900 ahead it is about 3068, out of range,
    // and the earlier target is cleared rather than kept.
    const size_t g = guard(2500, 0, 1000);
    EXPECT_EQ(input(0, kSquare).value(), (Answer{0x0700, 1}));
    EXPECT_EQ(h().target_model, a(g).root_model);
    a(g).position.z = kHeroSpot.z - 2900;
    EXPECT_EQ(input(0, kSquare).value(), (Answer{0x0700, 1}));
    EXPECT_FALSE(h().target_model);
}

TEST_F(Melee, TheFoldedAngleSteersAssistedAttacks) {
    // 4096 is a full turn, so 3500 folds to 4096 - 3500 = 596. The fold drops the sign, and so
    // both yaws below are turned the same way, by +136.
    EXPECT_EQ(math::fold(3500), 596);
    EXPECT_EQ(math::fold(-3500), 596);
    world.combat.attack_assist = true;
    const size_t g = guard(1000);
    for (int16_t yaw : {int16_t(-3500), int16_t(3500)}) {
        SCOPED_TRACE(yaw);
        enter(hero, 0x0700);
        h().rotation[1] = yaw;
        h().target_model = a(g).root_model;
        ASSERT_TRUE(attack_at(1).ok());
        EXPECT_EQ(h().rotation[1], yaw + 136);
    }
}

TEST_F(Melee, ClassicSteeringTurns100OutsideTheTurn) {
    const size_t g = guard(1000, 0, -300);  // about 300 units to the right
    enter(hero, 0x0700);
    h().target_model = a(g).root_model;
    // The target is stored as a scene model, so that model is given the guard's root placement
    // before the hero steers toward it.
    world.scene.models[a(g).root_model].set_local(a(g).root(world.math));
    ASSERT_TRUE(attack_at(1).ok());
    EXPECT_EQ(std::abs(h().rotation[1]), 100);
    // Within the turn step of the facing: no turn.
    const int16_t toward = world.math.atan2(-(-300), 1000).value();
    // An error of exactly kTurnStep counts as within the turn, so the yaw is left alone.
    h().rotation[1] = wrap16(toward + t::kTurnStep);
    ASSERT_TRUE(attack_at(2).ok());
    EXPECT_EQ(h().rotation[1], wrap16(toward + t::kTurnStep));
    // No steering from the row's steering frame on.
    h().rotation[1] = 0;
    ASSERT_TRUE(attack_at(6).ok());
    EXPECT_EQ(h().rotation[1], 0);
}

TEST_F(Melee, HitVolumesAndTrailsFollowTheRow) {
    enter(hero, 0x0700);
    const size_t right = h().models[13], left = h().models[14];
    std::vector<bool> present, trail;
    // The counts run in order, since the volume placed at 3 remains through the next updates until
    // it goes at 8. The trail shows at 5 and 6. Element i of both lists is count i + 1.
    for (int16_t c = 1; c <= 10; ++c) {
        ASSERT_TRUE(attack_at(c).ok()) << c;
        present.push_back(has_slot(right));
        trail.push_back(h().trails[0].has_value());
    }
    EXPECT_EQ(h().attack, 1u);
    //                          1      2      3     4     5     6     7     8      9      10
    EXPECT_EQ(present, (std::vector<bool>{false, false, true, true, true, true, true, false, false, false}));
    EXPECT_EQ(trail, (std::vector<bool>{false, false, false, false, true, true, false, false, false, false}));

    // The slot as placed.
    ASSERT_TRUE(attack_at(3).ok());
    const auto& slot = world.collision.slots[*world.scene.models[right].slot];
    EXPECT_EQ(slot.owner, (collision::Owner{collision::owner::Actor{hero}}));
    EXPECT_EQ(slot.kind, 1);
    EXPECT_EQ(slot.tag, 0);
    EXPECT_EQ(slot.extent, (std::array<int16_t, 3>{80, 80, 80}));
    EXPECT_EQ(slot.offset, (std::array<int16_t, 3>{0, 400, 0}));
    EXPECT_FALSE(has_slot(left));  // the hero carries one blade
    world.combat.multi_target_attacks = true;
    // Count 3 is played again so that the volume is placed with the option on, which then shows in
    // the slot's tag.
    ASSERT_TRUE(attack_at(3).ok());
    EXPECT_EQ(world.collision.slots[*world.scene.models[right].slot].tag, collision::kTagMultiTarget);

    // A row starting at 0 places nothing.
    auto rows = world.assets.weapons.attacks;
    world.assets.weapons.attacks[1].start = 0;
    auto ctx = world.context();
    // Takes away the volume left by count 3, so a slot seen in the loop could only be a new one.
    ASSERT_TRUE(h().clear_attack(ctx, 3).ok());
    for (int16_t c = 0; c <= 10; ++c) {
        ASSERT_TRUE(attack_at(c).ok());
        EXPECT_FALSE(has_slot(right)) << c;
    }
}

TEST_F(Melee, InterruptedAttacksLeaveNoVolumeOrTrail) {
    enter(hero, 0x0700);
    ASSERT_TRUE(attack_at(1).ok());
    ASSERT_TRUE(attack_at(3).ok());
    ASSERT_TRUE(attack_at(5).ok());
    ASSERT_TRUE(has_slot(h().models[13]));
    ASSERT_TRUE(h().trails[0]);
    auto ctx = world.context();
    ASSERT_TRUE(h().clear_attack(ctx, 3).ok());
    EXPECT_FALSE(has_slot(h().models[13]));
    EXPECT_FALSE(h().trails[0]);
    EXPECT_FALSE(h().trails[1]);
    EXPECT_EQ(h().motion.mask, 0x7FFFu);
    // The waist keeps its body slot.
    EXPECT_TRUE(has_slot(h().models[0]));
}

TEST_F(Melee, StoredIndicesOutsideTheTables) {
    enter(hero, 0x0700);
    h().attack = 99;
    EXPECT_EQ(attack_at(2).error(), "Attack index outside the attack table");

    // Clips without bone tracks at the end of an attack.
    enter(hero, 0x0700);
    // Row 1 is valid again, so the error now comes from the clip. loops = 1 makes the update end
    // the attack, which selects the stance clip.
    h().attack = 1;
    auto clips = world.assets.clips();
    clips[t::clip_index(world.assets, clip::kStance)].bones.clear();
    world.assets.motions = std::make_shared<const morvek_assets::stage::Clips>(clips);
    h().motion.loops = 1;
    EXPECT_EQ(attack_at(0).error(), "Selected motion has no model parts");

    // One bone with an empty track gets past the check for missing parts and is caught by the next
    // one.
    clips[t::clip_index(world.assets, clip::kStance)].bones = {{}};
    world.assets.motions = std::make_shared<const morvek_assets::stage::Clips>(clips);
    enter(hero, 0x0700);
    h().motion.loops = 1;
    EXPECT_EQ(attack_at(0).error(), "Empty animation track");
}

TEST_F(Melee, TheEndOfAnAttack) {
    enter(hero, 0x0700);
    ASSERT_TRUE(attack_at(1).ok());
    h().rotation[1] = 300;
    h().motion.loops = 1;
    h().pad.time = 9;
    // The handler enters the stance 0x0501 itself and returns keep(), so the caller has no action
    // left to switch to.
    EXPECT_EQ(attack_at(0).value(), Answer::keep());
    EXPECT_EQ(code(h().motion.action), 0x0501);
    // The stance clip's root yaw is 0: the facing stays.
    EXPECT_EQ(h().rotation[1], 300);
    EXPECT_EQ(h().pad.time, 0);
}

TEST_F(Melee, TheComboWindow) {
    // The window is 9 to 15 with both ends included. Each count starts from a new 0x0700, because
    // a follow-up replaces the action.
    for (int16_t c = 7; c <= 17; ++c) {
        SCOPED_TRACE(c);
        enter(hero, 0x0700);
        ASSERT_TRUE(attack_at(1).ok());
        ASSERT_TRUE(attack_at(c, 0, kSquare).ok());
        const bool inside = c >= 9 && c <= 15;
        EXPECT_EQ(code(h().motion.action), inside ? 0x0701 : 0x0700);
    }
    // Without a clip for the follow-up nothing switches.
    enter(hero, 0x0700);
    // 12 lies inside the window, so it is the missing clip that stops the switch.
    ASSERT_TRUE(attack_at(12, kRight, kSquare).ok());
    EXPECT_EQ(code(h().motion.action), 0x0700);
}

TEST_F(Melee, JumpAttack) {
    // Landing at once.
    enter(hero, 0x070F);
    h().attribute |= kMetFloor;
    world.intelligence.voices.clear();
    EXPECT_EQ(attack_at(1).value(), (Answer{0x0710, 0}));
    EXPECT_EQ(smoke(), 10u);
    ASSERT_FALSE(world.intelligence.voices.empty());
    EXPECT_EQ(world.intelligence.voices.back().sound, 26);

    // In the air the countdown settles at -1.
    enter(hero, 0x0710);
    enter(hero, 0x070F);
    h().attribute &= uint16_t(~kMetFloor);
    // A finished loop turns into -1 and stays there over further updates, so waiting in the air
    // does not count down to the fall at -30.
    h().motion.loops = 1;
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(attack_at(0).value(), Answer::keep());
        EXPECT_EQ(h().motion.loops, -1);
    }
    // After a clash: a recovery of -30 (power 86) falls, -29 (power 85) does not.
    h().motion.loops = -29;
    EXPECT_EQ(attack_at(0).value(), Answer::keep());
    h().motion.loops = -30;
    EXPECT_EQ(attack_at(0).value(), (Answer{0x0803, 0}));
}

TEST_F(Melee, WeaponClash) {
    const size_t g = guard(200);
    enter(hero, 0x0700);
    ASSERT_TRUE(attack_at(1).ok());
    ASSERT_TRUE(attack_at(3).ok());
    const size_t hand = h().models[13];
    ASSERT_TRUE(world.collision.compute(world.scene).ok());
    // A foreign attack volume of the guard over the hero's blade.
    const size_t blade = world.scene.add(0, Matrix::identity());
    Matrix at = Matrix::identity();
    // The new volume sits where the hero's blade slot is, so the two overlap, and it is given to
    // the guard to make it foreign. compute() has to run again before the touch flag can show it.
    at.translation = world.collision.slots[*world.scene.models[hand].slot].position;
    world.scene.models[blade].set_local(at);
    const size_t k = world.collision.insert(world.scene, blade).value();
    auto& other = world.collision.slots[k];
    other.kind = 1;
    other.extent = {50, 50, 50};
    other.owner = collision::owner::Actor{g};
    ASSERT_TRUE(world.collision.compute(world.scene).ok());
    ASSERT_TRUE(world.scene.models[hand].flags & scene::kTouched);

    // Slot k stands for attack row k, which this table lacks.
    const auto saved = world.collision;
    const auto scene = world.scene;
    EXPECT_EQ(attack_at(4).error(), "Clash collision index exceeds loaded BattleDB");

    world.collision = saved;
    world.scene = scene;
    world.effects = {};
    auto& rows = world.assets.weapons.attacks;
    // New rows go in before the last one, so that one stays last. With 3 rows and k = 5 the count
    // is 6 - 2 = 4, which fills indices 2 to 5, so k names a row.
    rows.insert(rows.end() - 1, k + 1 - (rows.size() - 1), morvek_assets::weapon::Attack{999, 5});
    rows[k].power = 30;
    const uint64_t calls = world.random.calls;
    ASSERT_TRUE(attack_at(4).ok());
    // These draws go with the ten sparks counted below. A different number would shift the random
    // sequence for whatever draws next.
    EXPECT_EQ(world.random.calls - calls, 40u);
    // The recovery counts back from the next update on.
    EXPECT_EQ(h().motion.loops, -11);
    const auto back = world.math.velocity(0, -30, 0);
    EXPECT_EQ(h().velocity[0], back.x);
    EXPECT_EQ(h().velocity[2], back.z);
    EXPECT_EQ(a(g).velocity[2], world.math.velocity(0, -30, 0).z);
    EXPECT_FALSE(world.scene.models[hand].flags & scene::kHasSlot);
    size_t sparks = 0;
    for (const auto& s : world.effects.slots)
        if (s && std::holds_alternative<effects::blood::Bleed>(*s)) {
            ++sparks;
            const auto& b = std::get<effects::blood::Bleed>(*s);
            EXPECT_EQ(b.position, other.position);
            EXPECT_GE(b.life, 20);
            EXPECT_LT(b.life, 40);
        }
    EXPECT_EQ(sparks, 10u);
    ASSERT_FALSE(world.effects.rumbles.empty());
    EXPECT_EQ(world.effects.rumbles.back().action, effects::RumbleAction::WeaponClash);
}

TEST_F(Melee, TwinBladeSwap) {
    camera::Camera camera;
    auto actx = world.action_context();
    h().weapons = {};
    h().weapons[0] = weapon::Weapon{9, 1};
    h().weapons[3] = weapon::Weapon{4, 2};
    h().motion.count = 42;
    // At the first count, 42, the blade in slot 3 moves to slot 0 and the one from slot 0 to slot
    // 2. At the second, 6, both go back, so the two calls restore the start.
    ASSERT_TRUE(h().twin_blade(camera, actx, 42, 6).ok());
    EXPECT_EQ(h().weapons[0]->number, 4);
    EXPECT_EQ(h().weapons[2]->number, 9);
    EXPECT_FALSE(h().weapons[3]);
    h().motion.count = 6;
    ASSERT_TRUE(h().twin_blade(camera, actx, 42, 6).ok());
    EXPECT_EQ(h().weapons[0]->number, 9);
    EXPECT_EQ(h().weapons[3]->number, 4);
    EXPECT_FALSE(h().weapons[2]);
}

TEST_F(Melee, HandsByStyle) {
    const auto& assets = world.assets;
    EXPECT_EQ(h().hands(assets).value(), (std::array<std::optional<size_t>, 2>{h().models[13], h().models[14]}));
    Actor short_of_hands = h();
    // The hands are models 13 and 14. Thirteen entries end at index 12, so the first hand is
    // missing; one more entry leaves just the second missing.
    short_of_hands.models.resize(13);
    EXPECT_EQ(short_of_hands.hands(assets).error(), "Missing primary attack part");
    short_of_hands.models.resize(14, 0);
    EXPECT_EQ(short_of_hands.hands(assets).error(), "Missing secondary attack part");
}

TEST_F(Melee, AssistanceByStyle) {
    auto ctx = world.context();
    // The edges matter: 0x0700 and 0x070D are assisted, 0x06FF and 0x070E are not, and style 54 is
    // assisted while 53 is not.
    struct Case {
        uint16_t style;
        uint16_t action;
        bool assisted;
    } cases[] = {{22, 0x0700, true}, {22, 0x06FF, false}, {22, 0x070E, false}, {0, 0x0700, false},
                 {3, 0x0700, false}, {53, 0x0700, false}, {54, 0x0700, true}, {9, 0x070D, true}};
    for (const auto& c : cases) {
        world.assets.characters.edit()[0].parameters[0] = int16_t(c.style);
        EXPECT_EQ(h().assisted_melee(ctx, c.action).value(), c.assisted) << c.style << " " << c.action;
    }
}

// The player against one guard, both armed, driven by a pad script.
struct Duel : Arena {
    size_t g = 0;
    int attacking = 0;  // updates an actor ended in the Attack state
    Duel() {
        // Every slot number below 80 names an attack row.
        auto& rows = world.assets.weapons.attacks;
        // A clash reads the attack row that has the other slot's number, so a table without these
        // rows could end the duel with an error.
        rows.insert(rows.end() - 1, 80, morvek_assets::weapon::Attack{999, 40});
        // 2048 is half a turn, so the guard faces the hero.
        g = guard(700, 2048);
        a(g).attribute = kCombatMode;  // an alerted guard cannot be killed unseen
        for (size_t id : {hero, g}) {
            a(id).attribute |= kWeaponDrawn;
            enter(id, 0x0501);
        }
    }
    morvek_assets::Status run(uint32_t updates) {
        for (uint32_t n = 0; n < updates; ++n) {
            // The pad depends on the update counter alone, so a restored world goes on with the
            // same script. The first match wins: at update 0 each of the hero's tests holds, and
            // square is pressed.
            const uint32_t u = world.update;
            const uint16_t hm = u % 37 < 2 ? kSquare : u % 50 < 12 ? kUp : u % 90 < 6 ? kRight : u % 23 < 3 ? kDown : 0;
            const uint16_t gm = u % 41 < 2 ? kSquare : u % 70 < 9 ? kUp : u % 60 < 5 ? kLeft : 0;
            MORVEK_TRY(world.step({{hero, hm}, {g, gm}}));
            for (size_t id : {hero, g}) attacking += a(id).status == state::State::Attack;
        }
        return {};
    }
};

TEST(MeleeDuel, RepeatsExactlyAndAcrossSaveAndRestore) {
    Duel first, second, resumed;
    ASSERT_TRUE(first.run(450).ok());
    // first is saved halfway and goes on, second runs straight through and resumed starts from the
    // save. Equal ends show that saving does not disturb a run and that the save holds what the
    // next 450 updates depend on.
    const auto midpoint = first.world.save();
    ASSERT_TRUE(first.run(450).ok());
    ASSERT_TRUE(second.run(900).ok());
    EXPECT_EQ(first.world.save(), second.world.save());
    ASSERT_TRUE(resumed.world.restore(midpoint).ok());
    ASSERT_TRUE(resumed.run(450).ok());
    EXPECT_EQ(resumed.world.save(), first.world.save());
    // Runs without real fighting could agree too easily.
    EXPECT_GT(second.attacking, 50);
}

}  // namespace
}  // namespace morvek_core::actor
