/*
 * Checks what an actor takes on when it enters an action: the clip, the action code actually
 * stored, the velocity, and the weapon or attack state. The fixture holds one guard, and its tests
 * change the asset tables, sheathing or attributes before calling enter(), then read the actor
 * back. Several tests ask motion_id() the same question, which answers with a clip id and follows
 * mostly, but not wholly, the same choice. The last tests cover playing a pose and queueing a
 * voice.
 */
#include <gtest/gtest.h>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::actor {
namespace {

using morvek_test::ActorWorld;
namespace t = morvek_test;
namespace clip = morvek_test::clip;


// The members depend on their order: the guard is spawned into world, and a and ctx are taken from
// it afterwards. The reserve keeps a usable when a test spawns another actor.
struct Entry : ::testing::Test {
    ActorWorld world;
    size_t id = (world.roster.slots.reserve(8), world.spawn(t::kGuardKind, t::kFloorSpot).value());
    Actor& a = world.actor(id);
    Context ctx = world.context();

    // Tests name clips by id, while motion.clip holds an index into the loaded clips, so ids have
    // to be converted before comparing.
    size_t index(int16_t clip_id) const { return t::clip_index(world.assets, clip_id); }
    void sheathe() {
        game::sheathing::State s;
        s.motions = {index(clip::kSheathedIdle), index(clip::kTurn), index(clip::kDraw), index(clip::kSheathe)};
        // The single unarmed attack. Actions without a row here are what UnarmedAttacksByStyle
        // uses to show a replacement and a refusal.
        s.attacks = {{0x0709, index(clip::kPunch), {}}};
        s.loaded_style = game::sheathing::UnarmedStyle::Brennomar;
        a.sheathing = s;
    }
};

TEST_F(Entry, SelectingAClipWrapsThePoseAngles) {
    // Angles beyond half a turn come back by 4096: 3000 becomes -1096 and -3000 becomes 1096. Both
    // 2048 and -2048 are kept as they are.
    const int16_t stored[] = {3000, -3000, 2048, -2048};
    const int16_t wrapped[] = {-1096, 1096, 2048, -2048};
    for (size_t i = 0; i < 4; ++i) a.motion.pose.rotations[i] = {stored[i], 0, 0};
    ASSERT_TRUE(a.enter(ctx, 0x0200, 0).value());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(a.motion.pose.rotations[i].x, wrapped[i]) << stored[i];
    EXPECT_EQ(a.status, state::State::Walk);
    EXPECT_EQ(a.motion.clip, index(clip::kRun));
}

TEST_F(Entry, ClipVelocityAlongTheFacing) {
    const auto& table = world.math.tables().sin_cos;
    constexpr int32_t f = 60;  // the run's forward speed
    for (int16_t facing : {int16_t(0), int16_t(-1), int16_t(700), int16_t(-2500)}) {
        SCOPED_TRACE(facing);
        // Entering the current action does nothing, so without this reset the second pass would
        // read the velocity of the first.
        a.motion.action = 0;
        a.rotation[1] = facing;
        ASSERT_TRUE(a.enter(ctx, 0x0200, 1).value());
        // The table is read by the size of the angle, and the sign is put back on the sine part
        // below. The cosine part needs none.
        const auto& e = table[size_t(std::abs(int32_t(facing)) & 0xFFF)];
        const int32_t lo = e[0], hi = e[1];
        const int32_t s = facing < 0 ? lo : -lo;
        // The shift drops 12 fraction bits and rounds down, so small negative products give -1 and
        // not 0. The expected value has to use the same arithmetic.
        EXPECT_EQ(a.velocity[0], int16_t((s * f) >> 12));
        EXPECT_EQ(a.velocity[2], int16_t((-hi * f) >> 12));
    }
    a.velocity = {1, 2, 3};
    a.motion.action = 0;
    ASSERT_TRUE(a.enter(ctx, 0x0200, 0).value());
    EXPECT_EQ(a.velocity, (std::array<int16_t, 3>{1, 2, 3})) << "variant 0 keeps the velocity";
}

TEST_F(Entry, SheathedWalkAndSpeed) {
    sheathe();
    // While holstered the stored action changes along with the clip: 0x0202 turns into 0x0607.
    ASSERT_TRUE(a.enter(ctx, 0x0202, 0).value());
    EXPECT_EQ(code(a.motion.action), 0x0607);
    EXPECT_EQ(a.motion.clip, index(clip::kSheathedStep));

    // A pair of the motion table wins over the walking table.
    a.motion_table = {{0x0203, index(clip::kGuard)}};
    // With a pair of its own the action keeps its code and is not turned into a sheathed one.
    ASSERT_TRUE(a.enter(ctx, 0x0203, 0).value());
    EXPECT_EQ(code(a.motion.action), 0x0203);
    EXPECT_EQ(a.motion.clip, index(clip::kGuard));

    // The sheathed walk runs at the settings' speed while holstered.
    a.sheathing->settings.speed = 50;
    a.rotation[1] = 0;
    ASSERT_TRUE(a.enter(ctx, 0x0200, 1).value());
    EXPECT_EQ(code(a.motion.action), 0x0600);
    const int32_t hi = world.math.tables().sin_cos[0][1];
    // The clip's forward speed of 40 is scaled by 50 percent to 20 before the facing is applied.
    EXPECT_EQ(a.velocity[2], int16_t((-hi * (40 * 50 / 100)) >> 12));
}

TEST_F(Entry, SheathingClips) {
    sheathe();
    struct Case {
        uint16_t action;
        int16_t clip;
    };
    // Consecutive cases differ in action, so each entry really selects a clip. The last one,
    // 0x0506, stays current for the check after the loop.
    for (const Case c : {Case{0x0001, clip::kTurn}, Case{0x080E, clip::kDraw}, Case{0x080F, clip::kSheathe},
                         Case{0x0000, clip::kSheathedIdle}, Case{0x0506, clip::kGuard}}) {
        SCOPED_TRACE(c.action);
        ASSERT_TRUE(a.enter(ctx, c.action, 0).value());
        EXPECT_EQ(code(a.motion.action), c.action);
        EXPECT_EQ(a.motion.clip, index(c.clip));
        EXPECT_EQ(a.motion_id(ctx, c.action).value(), c.clip);
    }
    // Entering the current action again restarts nothing.
    a.motion.count = 7;
    ASSERT_TRUE(a.enter(ctx, 0x0506, 0).value());
    EXPECT_EQ(a.motion.count, 7);
}

TEST_F(Entry, UnarmedAttacksByStyle) {
    sheathe();
    // With the unarmed setting off and no unarmed attack running, the
    // definition's clip plays.
    ASSERT_TRUE(a.enter(ctx, 0x070B, 0).value());
    EXPECT_EQ(a.motion.clip, index(clip::kSlash));
    EXPECT_EQ(a.attribute & 0x40, 0x40) << "attacking draws";

    // Clears what the armed attack left behind. With 0x070B still current, the next entry would
    // change nothing.
    a.attribute = 0;
    a.motion.action = 0;
    a.status = state::State::Normal;
    a.sheathing->settings.unarmed = true;
    ASSERT_TRUE(a.enter(ctx, 0x070B, 0).value());
    // There is no unarmed row for 0x070B, so the attack becomes 0x0709, the one that has a motion.
    EXPECT_EQ(code(a.motion.action), 0x0709);
    EXPECT_EQ(a.motion.clip, index(clip::kPunch));
    EXPECT_EQ(a.attribute & 0x40, 0) << "an unarmed attack stays holstered";
    EXPECT_EQ(a.motion_id(ctx, 0x070A).value(), clip::kPunch);

    EXPECT_FALSE(a.enter(ctx, 0x0700, 0).value()) << "no unarmed motion for 0x0700";
    EXPECT_EQ(a.motion_id(ctx, 0x0700).value(), -1);
    // The refused entry left the running attack alone.
    EXPECT_EQ(code(a.motion.action), 0x0709);
}

TEST_F(Entry, AFinishedDeathRefusesEverything) {
    a.status = state::State::Dead;
    a.motion.loops = -1;
    const Actor before = a;
    // Refusal is a successful result holding false, not an error, which is why value() can be
    // called.
    EXPECT_FALSE(a.enter(ctx, 0x0000, 1).value());
    EXPECT_FALSE(a.enter_cinematic(ctx, 0x0200).value());
    EXPECT_EQ(a, before);
}

TEST_F(Entry, MotionIdsAndTheImportedMap) {
    EXPECT_EQ(a.motion_id(ctx, 0x0200).value(), clip::kRun);
    world.assets.registrations.push_back({0x0D00, clip::kIdle});
    EXPECT_EQ(a.motion_id(ctx, 0x0D00).value(), -1) << "registrations do not answer";
    EXPECT_TRUE(a.enter(ctx, 0x0D00, 0).value()) << "though they play";
    EXPECT_EQ(a.motion_id(ctx, 0x0999).value(), -1);

    auto& def = world.assets.characters.edit()[a.definition];
    // The id is a key into the imported motions set up below, where it stands for 0x3010. Ids
    // without such a key are returned unchanged.
    def.motions.insert(def.motions.begin(), {0x0210, -32760});
    morvek_assets::stage::ImportedModels imported;
    imported[a.mesh_kind].motions = {{-32760, 0x3010}};
    world.assets.imported_models = std::make_shared<const morvek_assets::stage::ImportedModels>(imported);
    EXPECT_EQ(a.motion_id(ctx, 0x0210).value(), 0x3010);
    EXPECT_EQ(a.motion_id(ctx, 0x0200).value(), clip::kRun) << "ids without a key stand";

    // The stance without a pair answers the idle action's id.
    def.motions.erase(std::remove_if(def.motions.begin(), def.motions.end(),
                                     [](const auto& r) { return r.action == 0x0506; }),
                      def.motions.end());
    EXPECT_EQ(a.motion_id(ctx, 0x0506).value(), clip::kIdle);
    // With the weapon drawn the missing pair falls back to the stance clip instead of idle.
    a.attribute |= kWeaponDrawn;
    EXPECT_EQ(a.motion_id(ctx, 0x0506).value(), clip::kStance);
}

TEST_F(Entry, ImportedAttacksNameTheirRow) {
    world.assets.weapons.imported_attacks[clip::kSlash] = {};
    // The run clip gets an imported entry as well, to show that walking still names the
    // terminator, the last row, and not an attack.
    world.assets.weapons.imported_attacks[clip::kRun] = {};
    ASSERT_TRUE(a.enter(ctx, 0x070B, 0).value());
    EXPECT_EQ(a.attack, 0u);
    ASSERT_TRUE(a.enter(ctx, 0x0200, 0).value());
    EXPECT_EQ(a.attack, world.assets.weapons.attacks.size() - 1) << "the terminator";
}

TEST_F(Entry, HeldPosesSwapInsideTheWindow) {
    ASSERT_TRUE(a.enter(ctx, 0x070B, 0).value());
    // The window includes its first frame and excludes its last: frames 2 to 4 are swapped, 5 is
    // not.
    world.assets.weapons.imported_attacks[clip::kSlash].swap_frames = std::pair<int16_t, int16_t>{2, 5};
    a.weapons[2] = weapon::Weapon{30, 0, Matrix::identity(), 2};
    const auto blade = a.weapons[0];
    struct Case {
        int16_t count;
        bool swapped;
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{4, true}, Case{5, false}}) {
        SCOPED_TRACE(c.count);
        a.motion.count = c.count;
        ASSERT_TRUE(a.play_pose(ctx).ok());
        EXPECT_EQ(a.pose_swap, c.swapped);
        // Slots 0 and 2 trade places on entering the window and trade back on leaving it. Frame 4
        // follows 2 with the swap already made, so it must not be made again.
        EXPECT_EQ(a.weapons[c.swapped ? 2 : 0], blade);
        // The window is judged by the count before this step: at 4 the pose is swapped although
        // the count ends at 5.
        EXPECT_EQ(a.motion.count, c.count + 1);
    }
    // One past the last clip, which must give an error and not an access outside the list.
    a.motion.clip = world.assets.clips().size();
    EXPECT_EQ(a.play_pose(ctx).error(), "Motion not selected");
}

TEST_F(Entry, VoicesCarryTheListener) {
    const size_t other = world.spawn(t::kCitizenKind, {t::kFloorX, 0, 5000}, 300).value();
    // The listener is whoever the player is, not the actor that speaks, so a second actor is
    // needed to tell them apart.
    world.player = other;
    auto actx = world.action_context();
    world.actor(other).rotation[1] = 300;
    ASSERT_TRUE(actx.voice(a, world.camera, a.id, 16).ok());
    ASSERT_EQ(world.intelligence.voices.size(), 1u);
    const audio::Voice& v = world.intelligence.voices[0];
    EXPECT_EQ(v.actor, a.id);
    EXPECT_EQ(v.sound, 16);
    EXPECT_EQ(v.position, a.position);
    EXPECT_EQ(v.listener.position, world.actor(other).position);
    EXPECT_EQ(v.listener.heading, 300);
    EXPECT_EQ(actx.voice(a, world.camera, 40, 16).error(), "Actor no longer exists");
    // The failed call queued nothing.
    EXPECT_EQ(world.intelligence.voices.size(), 1u);
}

}  // namespace
}  // namespace morvek_core::actor
