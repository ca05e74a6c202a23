/*
 * Runs an actor's ranged attack and item handlers one frame at a time and checks what each call
 * leaves behind. A test builds a Range, writes the frame, target or inventory straight into an
 * actor, and calls one handler through the fixture, which supplies both contexts. The effects are
 * then read back from the shared world: voices, sounds, items, random draws, drawing bytes and the
 * scene. No animation plays between calls, so the frame number is whatever the test wrote last.
 */
#include <gtest/gtest.h>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/packets.h"
#include "tests/support/actor_world.h"
#include "tests/support/printers.h"

namespace morvek_core::actor {
namespace {

using items::ItemRequest;
using items::kind::Kind;
using morvek_test::ActorWorld;
using state::State;
namespace t = morvek_test;

// The shooter is spawned at z 8000 on the same x and faces -z, so the hero stands 3000 straight
// ahead of it.
constexpr Vector3<int32_t> kRangedSpot{t::kFloorX, 0, 5000};

// The hero (the player, facing -z) and one ranged actor, whose handlers the
// cases run directly.
struct Range {
    ActorWorld world;
    // Members initialise in declaration order, so the world exists before either spawn and the
    // hero comes first. The comma operator reserves the slots before that first spawn and then
    // yields the spawn's id.
    size_t hero = (world.roster.slots.reserve(8), world.spawn(t::kHeroKind, kRangedSpot).value());
    size_t shooter = world.spawn(t::kArcherKind, {t::kFloorX, 0, 8000}).value();

    Actor& a(size_t id) { return world.actor(id); }
    Actor& s() { return a(shooter); }
    Actor& h() { return a(hero); }

    std::vector<int16_t> voices() const {
        std::vector<int16_t> out;
        for (const auto& v : world.intelligence.voices) out.push_back(v.sound);
        return out;
    }
    std::vector<int16_t> sounds() const {
        std::vector<int16_t> out;
        for (const auto& [at, number] : world.effects.sounds) out.push_back(number);
        return out;
    }
    template <class F>
    auto run(size_t id, F f) {
        // Both contexts are locals of this call, so a field set on actx, such as selected_item,
        // lasts for one handler call. The result of f must not point into them.
        auto ctx = world.context();
        auto actx = world.action_context();
        return f(a(id), ctx, actx);
    }
    Result<ItemRequest> aim(size_t id, Kind kind, const Vector3<int32_t>& origin) {
        return run(id, [&](Actor& x, Context& ctx, ActionContext& actx) { return x.aim(ctx, actx, kind, origin); });
    }
    Vector3<int32_t> world_of(size_t model) { return world.scene.world(model).value().translation; }
    // The arrow ornament on the shooter's carried slot 2, on a model of its own.
    void string_arrow(int16_t number = t::kArrowModel) {
        // models[13] must still exist here, so a test that shortens the model list has to string
        // the arrow first.
        const size_t model = world.scene.add(s().models[13], Matrix::identity());
        s().weapons[2] = weapon::Weapon{number, model, Matrix::identity(), 0};
    }
};

TEST(Ranged, TargetIsTheTargetModelOrFarAheadOfThePlayer) {
    Range r;
    r.h().target_model = r.s().root_model;
    const Vector3<int32_t> target = r.world_of(r.s().root_model);
    const Vector3<int32_t> origin{100, -700, 200};
    auto ctx = r.world.context();
    EXPECT_EQ(r.h().ranged_target(ctx.math, ctx.scene, r.hero, origin).value(), target);

    // Without a target: 12,000 ahead of the origin along the facing.
    r.h().target_model.reset();
    // With rotation 0 the facing is -z: 200 - 12,000 = -11,800, while x and y stay those of the
    // origin.
    EXPECT_EQ(r.h().ranged_target(ctx.math, ctx.scene, r.hero, origin).value(), (Vector3<int32_t>{100, -700, -11800}));
    r.h().rotation[1] = 1024;  // facing -x
    EXPECT_EQ(r.h().ranged_target(ctx.math, ctx.scene, r.hero, origin).value(), (Vector3<int32_t>{-11900, -700, 200}));
    // The third argument is the player's id. The shooter is not the player and has no target, so
    // the far-ahead fallback does not apply to it.
    EXPECT_EQ(r.s().ranged_target(ctx.math, ctx.scene, r.hero, origin).error(), "Ranged actor has no target");
}

// The target gives the horizontal distance, at least 1000, and the height; the direction is the
// shooter's facing. In the third case offsets of 1200 and 1600 make 2000, so z ends at 6000.
// Counting the 500 of height as well would make about 2062, outside the tolerance.
TEST(Ranged, ShotsGoAlongTheFacingAsFarAsTheTargetAtItsHeight) {
    Range r;
    // The shooter faces -z; its target stands off to the side, higher up.
    const size_t mark = r.world.scene.add(0, Matrix::identity());
    r.s().target_model = mark;
    const Vector3<int32_t> origin{t::kFloorX, -1500, 8000};
    struct Case {
        Vector3<int32_t> target;
        int32_t expected_z;  // the distance counts, the side offset does not steer
    } cases[] = {
        {{t::kFloorX + 300, -2000, 8000 - 400}, 8000 - 1000},  // 500 away: aimed as if 1000 away
        {{t::kFloorX + 600, -2000, 8000 - 800}, 8000 - 1000},  // exactly 1000
        {{t::kFloorX + 1200, -2000, 8000 - 1600}, 8000 - 2000},
    };
    for (const auto& c : cases) {
        // One mark is moved for each case: the actor keeps the model's index, and the aim reads
        // the position it has at the time of the call.
        Matrix m;
        m.translation = c.target;
        r.world.scene.models[mark].set_local(m);
        const ItemRequest shot = r.aim(r.shooter, Kind::Gun, origin).value();
        EXPECT_EQ(shot.position, origin);
        EXPECT_EQ(shot.kind, Kind::Gun);
        EXPECT_EQ(shot.target.x, origin.x);
        EXPECT_EQ(shot.target.y, -2000);
        EXPECT_NEAR(shot.target.z, c.expected_z, 2) << c.target.z;
    }
    EXPECT_EQ(r.world.random.calls, 0u);
}

// An arrow goes to the target's height when its draw is a multiple of the odds, otherwise 1000
// higher, up being negative y. A draw of 9 is true on Normal, as 9 % 3 is 0, and misses on Easy,
// as 9 % 4 is 1.
TEST(Ranged, ArrowsMissHighUnlessTheirDrawDividesByFourLessTheDifficulty) {
    for (const auto& [difficulty, odds] : {std::pair{ai::Difficulty::Easy, 4}, std::pair{ai::Difficulty::Normal, 3},
                                          std::pair{ai::Difficulty::Hard, 2}}) {
        int hits = 0, misses = 0;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Range r;
            r.world.random = random::Random(seed * 7919);
            r.world.intelligence.difficulty = difficulty;
            r.s().target_model = r.h().root_model;
            // Copied before the shot, so the copy's next number is the one the aim will draw, and
            // the copy, one step on, is the state the world's generator must reach.
            random::Random expected = r.world.random;
            const int32_t roll = expected.next();
            const ItemRequest shot = r.aim(r.shooter, Kind::Arrow, {t::kFloorX, -1500, 8000}).value();
            EXPECT_EQ(r.world.random, expected);  // one draw
            const bool true_shot = roll % odds == 0;
            EXPECT_EQ(shot.target.y, true_shot ? 0 : -1000) << roll;
            (true_shot ? hits : misses)++;
        }
        // Both outcomes must turn up among the forty seeds, or one side of the height check was
        // never exercised.
        EXPECT_GT(hits, 0);
        EXPECT_GT(misses, 0);
    }
}

// With a last argument of 0 the window is frames 10 to 19. The arrow is drawn on those ten frames,
// and frame 20 shoots without drawing. The loop runs past both ends, so frames 9 and 21 are seen
// to do neither.
TEST(Ranged, BowDrawsTheArrowOverItsWindowAndShootsAtItsEnd) {
    Range r;
    r.string_arrow();
    r.s().target_model = r.h().root_model;
    const auto& geometry = r.world.assets.weapons.models->at(t::kArrowModel).front();
    for (int16_t count = 1; count <= 22; ++count) {
        r.s().motion.count = count;
        // The world is kept across all frames, so these values are taken before the call and the
        // checks below measure what this one frame added.
        const uint32_t bytes = r.world.drawing.bytes;
        const size_t drawn = r.world.items.bow_models.size();
        const uint64_t calls = r.world.random.calls;
        const size_t voices = r.world.intelligence.voices.size();
        ASSERT_TRUE(r.run(r.shooter, [](Actor& x, Context& ctx, ActionContext& actx) {
                         return x.bow_control(ctx, actx, 0);
                     }).ok());
        const bool in_window = count >= 10 && count < 20;
        EXPECT_EQ(r.world.items.bow_models.size(), drawn + (in_window ? 1 : 0)) << count;
        // The aim's draw and the arrow's rise.
        EXPECT_EQ(r.world.random.calls, calls + (count == 20 ? 2 : 0)) << count;
        EXPECT_EQ(r.world.intelligence.voices.size(), voices + (count == 1 || count == 20 ? 1 : 0)) << count;
        if (in_window) {
            const auto& [number, world] = r.world.items.bow_models.back();
            EXPECT_EQ(number, t::kArrowModel);
            EXPECT_EQ(world, r.world.scene.world(r.s().weapons[2]->model).value());
            EXPECT_EQ(world.rotation, Matrix::identity().rotation);
            // Encoding the same mesh with the same matrix and far value gives the expected size,
            // so a second copy or any other drawing on this frame would show as extra bytes.
            const uint32_t cost =
                packets::draw_tmd(geometry, Matrix::compose(r.world.camera.view, world), r.world.drawing.far).value();
            EXPECT_EQ(r.world.drawing.bytes, bytes + cost);
        } else {
            EXPECT_EQ(r.world.drawing.bytes, bytes);
        }
    }
    EXPECT_EQ(r.voices(), (std::vector<int16_t>{2, 3}));
}

TEST(Ranged, BowWindowWhoseFirstFrameIsItsEndShootsWithoutDrawing) {
    Range r;
    r.string_arrow();
    r.s().target_model = r.h().root_model;
    // With a last argument of 1, frame 15 is both the window's first frame and its end. The end
    // wins: the shot's two draws and voice 3 appear, but no bow model.
    r.s().motion.count = 15;
    ASSERT_TRUE(r.run(r.shooter, [](Actor& x, Context& ctx, ActionContext& actx) {
                     return x.bow_control(ctx, actx, 1);
                 }).ok());
    EXPECT_TRUE(r.world.items.bow_models.empty());
    EXPECT_EQ(r.world.drawing.bytes, 0u);
    EXPECT_EQ(r.world.random.calls, 2u);
    EXPECT_EQ(r.voices(), std::vector<int16_t>{3});
    // The arrow flies from the bow toward the aim.
    size_t arrows = 0;
    for (const auto& item : r.world.items.items)
        arrows += item.behavior.get<items::state::Used<items::state::Arrow>>() != nullptr;
    EXPECT_EQ(arrows, 1u);
}

TEST(Ranged, BowWithoutAUsableArrowOrnamentIsRefused) {
    for (const bool present : {false, true}) {
        Range r;
        r.s().weapons[2].reset();
        if (present) r.string_arrow(77);  // a weapon the mission has no model of
        // Frame 12 lies inside the drawing window of 10 to 19, so the ornament is needed although
        // no shot is due yet.
        r.s().motion.count = 12;
        // Taken after string_arrow, which adds a model itself. From here on a refused call must
        // leave the whole scene as it was.
        const auto before = r.world.scene;
        EXPECT_EQ(r.run(r.shooter, [](Actor& x, Context& ctx, ActionContext& actx) {
                       return x.bow_control(ctx, actx, 0);
                   }).error(),
                  "Bow has no arrow ornament");
        EXPECT_TRUE(r.world.items.bow_models.empty());
        EXPECT_EQ(r.world.scene, before);
    }
}

TEST(Ranged, AttacksFromMissingBodyPartsAreRefused) {
    Range r;
    r.string_arrow();
    r.s().target_model = r.h().root_model;
    // Thirteen entries are indices 0 to 12, so part 13 is the first one missing. The arrow is
    // already strung, so the bow fails on the hand and not on the ornament.
    r.s().models.resize(13);  // no hand
    const auto count = [&](int16_t c) { r.s().motion.count = c; };
    count(20);
    EXPECT_EQ(r.run(r.shooter, [](Actor& x, Context& ctx, ActionContext& actx) {
                   return x.gun_control(ctx, actx, 20, 100);
               }).error(),
              "Actor has no body part 13");
    count(13);
    EXPECT_EQ(r.run(r.shooter, [](Actor& x, Context& ctx, ActionContext& actx) {
                   return x.lightning_control(ctx, actx);
               }).error(),
              "Actor has no body part 13");
    count(20);
    EXPECT_EQ(r.run(r.shooter, [](Actor& x, Context& ctx, ActionContext& actx) {
                   return x.bow_control(ctx, actx, 0);
               }).error(),
              "Actor has no body part 13");
    r.s().models.resize(2);
    count(40);
    EXPECT_EQ(r.run(r.shooter, [](Actor& x, Context& ctx, ActionContext& actx) {
                   return x.fire_control(ctx, actx);
               }).error(),
              "Actor has no body part 2");
    EXPECT_EQ(r.world.random.calls, 0u);  // the hand is found before the draw
}

TEST(Ranged, GunFireAndLightningKeepToTheirFrames) {
    struct Case {
        const char* name;
        Status (*call)(Actor&, Context&, ActionContext&);
        std::vector<int16_t> frames;
        std::vector<std::vector<int16_t>> voices;  // per frame
        // Matched to frames by index, as voices is, so the three lists of a row need equal
        // lengths. Lightning draws on frame 13, the frame of its voice 5.
        std::vector<uint64_t> draws;
    } cases[] = {
        {"gun", [](Actor& x, Context& c, ActionContext& a) { return x.gun_control(c, a, 20, 100); },
         {19, 20, 21}, {{}, {2}, {}}, {0, 0, 0}},
        {"fire", [](Actor& x, Context& c, ActionContext& a) { return x.fire_control(c, a); },
         {35, 36, 50, 65, 66}, {{}, {40}, {}, {}, {}}, {0, 0, 0, 0, 0}},
        {"lightning", [](Actor& x, Context& c, ActionContext& a) { return x.lightning_control(c, a); },
         {12, 13, 14}, {{}, {5}, {}}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        for (size_t i = 0; i < c.frames.size(); ++i) {
            Range r;
            r.s().target_model = r.h().root_model;
            r.s().motion.count = c.frames[i];
            ASSERT_TRUE(r.run(r.shooter, c.call).ok()) << c.name << " " << c.frames[i];
            EXPECT_EQ(r.voices(), c.voices[i]) << c.name << " " << c.frames[i];
            EXPECT_EQ(r.world.random.calls, c.draws[i]) << c.name << " " << c.frames[i];
        }
    }
    // Lightning without a target: the draw comes first, then the refusal.
    Range r;
    // A refused lightning has already used a draw, so even the failure moves the random sequence
    // on. Together with the missing-part test this fixes the order: hand, draw, target.
    r.s().motion.count = 13;
    EXPECT_EQ(r.run(r.shooter, [](Actor& x, Context& c, ActionContext& a) { return x.lightning_control(c, a); })
                  .error(),
              "Ranged actor has no target");
    EXPECT_EQ(r.world.random.calls, 1u);
}

// ---------------------------------------------------------------------------
// The shuriken and item states

struct Stage {
    uint16_t action;
    // Count 0 with loops 1 stages an animation that has just finished; count 1 with loops 0 is its
    // first frame.
    int16_t count;
    int16_t loops;
    bool aiming;
    uint16_t trigger;
};

void set(Actor& x, const Stage& s) {
    x.attribute &= uint16_t(~kWeaponDrawn);
    x.motion.action = int16_t(s.action);
    x.motion.count = s.count;
    x.motion.loops = s.loops;
    x.aiming = s.aiming;
    x.pad.trigger = s.trigger;
}

// The player leaves the aim as soon as aiming is off, here on frame 7, while the other actor's row
// leaves it at the finished pose. Both go to 0x0E01 with sound 31. Trigger 0x0020 goes to 0x0000
// instead, silently, and clears aiming.
TEST(Ranged, ShurikenAiming) {
    struct Case {
        const char* name;
        bool player;
        Stage stage;
        Answer answer;
        std::vector<int16_t> sounds;
        // A finished 0x0E00 turns loops from 1 to -1, whereas a finished 0x0E01 moves on to 0x0000
        // and leaves the 1.
        int16_t loops_after;
        bool aiming_after;
    } cases[] = {
        {"player throws on frame 1 and keeps aiming", true, {0x0E00, 1, 0, true, 0}, Answer::keep(0x0E01), {30}, 0,
         true},
        {"others throw in 0x0E01 only", false, {0x0E00, 1, 0, true, 0}, Answer::keep(), {}, 0, true},
        {"player holds the aim pose", true, {0x0E00, 0, 1, true, 0}, Answer::keep(0x0E01), {}, -1, true},
        {"others released when finished", false, {0x0E00, 0, 1, false, 0}, Answer{0x0E01, 1}, {31}, -1, false},
        {"player stopped aiming", true, {0x0E00, 7, 0, false, 0}, Answer{0x0E01, 1}, {31}, 0, false},
        {"player cancels", true, {0x0E00, 7, 0, true, 0x0020}, Answer{0x0000, 1}, {}, 0, false},
        {"throw plays on", false, {0x0E01, 1, 0, false, 0}, Answer::keep(), {}, 0, false},
        {"throw finished", false, {0x0E01, 0, 1, false, 0}, Answer{0x0000, 1}, {}, 1, false},
    };
    for (const auto& c : cases) {
        Range r;
        const size_t id = c.player ? r.hero : r.shooter;
        r.a(id).target_model = r.h().root_model;
        set(r.a(id), c.stage);
        const Answer got = r.run(id, [](Actor& x, Context& ctx, ActionContext& actx) {
                                return x.shuriken_control(ctx, actx);
                            }).value();
        EXPECT_EQ(got.mode, c.answer.mode) << c.name;
        if (!c.answer.keeps()) {
            EXPECT_EQ(got.action, c.answer.action) << c.name;
        }
        EXPECT_EQ(r.sounds(), c.sounds) << c.name;
        EXPECT_EQ(r.a(id).motion.loops, c.loops_after) << c.name;
        EXPECT_EQ(r.a(id).aiming, c.aiming_after) << c.name;
    }
}

TEST(Ranged, ItemUse) {
    struct Case {
        const char* name;
        Stage stage;
        // In 0x0F02, kinds 4 and 5 are used on frame 5 and kind 6 is not. The mine has an action
        // of its own, 0x0F03, which is used even with 255 selected.
        uint8_t selected;
        size_t parts;  // fewer than 3: a use must fail to find its origin
        // Empty stands for a use, recognised by its failure to find part 2. A row with two parts
        // and an answer shows the reverse: no use was tried.
        std::optional<Answer> answer;
        int16_t loops_after;
    } cases[] = {
        {"caltrops on frame 10", {0x0F00, 10, 0, false, 0}, 255, 2, std::nullopt, 0},
        {"caltrops on another frame", {0x0F00, 9, 0, false, 0}, 255, 2, Answer::keep(), 0},
        {"the selected grenade on frame 5", {0x0F02, 5, 0, false, 0}, 4, 2, std::nullopt, 0},
        {"the selected smoke bomb", {0x0F02, 5, 0, false, 0}, 5, 2, std::nullopt, 0},
        {"a mine selected while throwing", {0x0F02, 5, 0, false, 0}, 6, 2, Answer::keep(), 0},
        {"a mine on frame 5", {0x0F03, 5, 0, false, 0}, 255, 2, std::nullopt, 0},
        {"held when finished", {0x0F04, 0, 1, false, 0}, 255, 15, Answer::keep(), -1},
        {"held while playing", {0x0F05, 3, 0, false, 0}, 255, 15, Answer::keep(), 0},
        {"back to idle when finished", {0x0F00, 0, 1, false, 0}, 255, 15, Answer{0x0000, 1}, 1},
    };
    for (const auto& c : cases) {
        Range r;
        set(r.h(), c.stage);
        r.h().models.resize(c.parts);
        // Starts away from kModeFollow, so finding that mode afterwards shows that the handler set
        // it on the way back to idle.
        r.world.camera.mode = camera::kModeFrozen;
        const auto got = r.run(r.hero, [&](Actor& x, Context& ctx, ActionContext& actx) {
            actx.selected_item = c.selected;
            return x.item_control(ctx, actx);
        });
        if (!c.answer) {
            EXPECT_EQ(got.error(), "Actor has no body part 2") << c.name;
            continue;
        }
        ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
        EXPECT_EQ(got->mode, c.answer->mode) << c.name;
        if (!c.answer->keeps()) {
            EXPECT_EQ(got->action, c.answer->action) << c.name;
            EXPECT_EQ(r.world.camera.mode, camera::kModeFollow) << c.name;  // the player's camera returns
        }
        EXPECT_EQ(r.h().motion.loops, c.loops_after) << c.name;
    }
}

// 0x0123 with mode 1 is the fallback passed in, and no item's action has that number, so getting
// it back means no action was started. The sound tells the cases apart: 12 for a refusal, 10 for a
// bandage put on, none for an item thrown at once.
TEST(Ranged, TheItemButton) {
    struct Case {
        const char* name;
        bool bandage;
        uint8_t selected;
        bool wound;
        Answer answer;
        std::vector<int16_t> sounds;
    } cases[] = {
        {"bandage entry without an open wound", true, 1, false, {0x0123, 1}, {12}},
        {"bandage entry with an open wound", true, 1, true, {0x0123, 1}, {10}},
        {"grapple", false, 0, false, {0x0400, 1}, {}},
        {"shuriken", false, 1, false, {0x0E00, 1}, {}},
        {"caltrops", false, 2, false, {0x0F00, 1}, {}},
        {"grenade", false, 4, false, {0x0F02, 1}, {}},
        {"smoke bomb", false, 5, false, {0x0F02, 1}, {}},
        {"mine", false, 6, false, {0x0F03, 1}, {}},
        {"resurrection", false, 10, false, {0x0123, 1}, {12}},
        {"nothing", false, 255, false, {0x0123, 1}, {12}},
        {"past the last kind", false, 25, false, {0x0123, 1}, {12}},
        {"thrown at once", false, 3, false, {0x0123, 1}, {}},
    };
    for (const auto& c : cases) {
        Range r;
        r.h().bleeding = game::bleeding::State{};
        // The optional must be filled before this dereference. b refers into the actor, so the
        // checks after the call read the updated values.
        auto& b = *r.h().bleeding;
        b.bandages = 2;
        b.active = c.wound;
        b.remaining = c.wound ? 300 : 0;
        b.phase = c.wound ? 7 : 0;
        const auto got = r.run(r.hero, [&](Actor& x, Context& ctx, ActionContext& actx) {
                              actx.bandage_selected = c.bandage;
                              actx.selected_item = c.selected;
                              return x.selected_item(ctx, actx, 0x0123, 1);
                          }).value();
        EXPECT_EQ(got, c.answer) << c.name;
        EXPECT_EQ(r.sounds(), c.sounds) << c.name;
        // A bandage is spent when there is a wound to close: 2 becomes 1 and the remaining 300
        // drops to 0. Without a wound the count stays at 2.
        const bool used = c.bandage && c.wound;
        EXPECT_EQ(b.bandages, used ? 1 : 2) << c.name;
        EXPECT_EQ(b.active, c.wound && !used) << c.name;
        EXPECT_EQ(b.remaining, c.wound && !used ? 300 : 0) << c.name;
    }
}

TEST(Ranged, BandageNeedsAReadyStandingPlayer) {
    // Each entry spoils one condition of a hero that has a bandage and an open wound.
    const std::vector<std::pair<const char*, void (*)(ActorWorld&, Actor&)>> blockers = {
        {"cinematic hold", [](ActorWorld& w, Actor&) { w.intelligence.cinematic_hold = true; }},
        {"action halt", [](ActorWorld& w, Actor&) { w.intelligence.action_halt = ai::Halt::Nearby; }},
        {"no health", [](ActorWorld&, Actor& x) { x.health = 0; }},
        {"not a ready stance", [](ActorWorld&, Actor& x) { x.motion.action = 0x0700; }},
        {"in the air", [](ActorWorld&, Actor& x) { x.map.height = 1; }},
        {"scripted", [](ActorWorld&, Actor& x) { x.scripted = true; }},
        {"aiming", [](ActorWorld&, Actor& x) { x.aiming = true; }},
        {"no bandages", [](ActorWorld&, Actor& x) { x.bleeding->bandages = 0; }},
    };
    for (const auto& [name, block] : blockers) {
        Range r;
        // Filled before block runs, as the last blocker writes through the optional.
        r.h().bleeding = game::bleeding::State{};
        r.h().bleeding->bandages = 1;
        r.h().bleeding->active = true;
        r.h().bleeding->remaining = 100;
        block(r.world, r.h());
        // Copied after block, because one blocker empties the bandages itself; the comparison then
        // covers the handler's effect alone.
        const auto bleeding = r.h().bleeding;
        ASSERT_TRUE(r.run(r.hero, [](Actor& x, Context& ctx, ActionContext& actx) {
                         actx.bandage_selected = true;
                         return x.selected_item(ctx, actx, 0, 1);
                     }).ok());
        EXPECT_EQ(r.sounds(), std::vector<int16_t>{12}) << name;
        EXPECT_EQ(r.h().bleeding, bleeding) << name;
    }
}

}  // namespace
}  // namespace morvek_core::actor
