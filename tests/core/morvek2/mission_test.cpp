/*
 * Checks how a Mission moves from playing through a counted-down ending to finished, one update
 * per frame. A table of cases pairs a starting Mission and one Input with the phase, fade and
 * flags that a single update must leave, so each rule is tested alone. Longer runs then count the
 * frames of whole endings. The rest covers setup: create copies the links and first target from a
 * gameplay sequence, and initialize goes through the actors to count the population and match
 * targets. Outcomes found during an attack stay pending in Playing, which several cases use as
 * their starting point.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "core/morvek2/mission.h"

namespace morvek_core::morvek2::mission {
namespace {

namespace campaign = morvek_assets::morvek2::campaign;
namespace codec = morvek_assets::codec;

// These go into Input::state. In the cases below, an attack holds an outcome back and swimming
// prevents arrival.
constexpr uint8_t kNormal = 0;
constexpr uint8_t kSwimming = 5;
constexpr uint8_t kAttack = 9;

// Everything not passed in keeps its default, so a case that needs a failure link, a population or
// results_next sets it on the returned Mission.
Mission mission_of(campaign::Objective objective, Phase phase = phase::Playing{}) {
    Mission m;
    m.objective = std::move(objective);
    m.phase = phase;
    return m;
}

// A living player standing at the origin on frame 1000, nobody killed or
// detected.
Input standing() {
    Input in;
    in.now = 1000;
    in.health = 100;
    in.state = kNormal;
    return in;
}

// The expected side covers all that update reports: the phase and the fade left on the Mission,
// and the returned flags.
struct UpdateCase {
    std::string name;
    Mission mission;
    Input input;
    Phase phase;
    std::optional<uint8_t> fade;
    Flags flags;
};

std::vector<UpdateCase> update_cases() {
    using phase::Ending;
    using phase::Finished;
    using phase::Playing;
    // Reach centres and radii count in thousands of position units. This one has radius 0, so x
    // and z must fall in the very same thousand as the centre, and its last field makes a
    // detection count as a failure.
    const campaign::Reach unseen_reach{{{-1, 0, 4}, 0}, true};
    const campaign::Reach reach{{{0, 0, 0}, 1}, false};
    std::vector<UpdateCase> cases;
    // Leaving out the last two arguments asserts that there is no fade and that every flag is
    // clear, not that they go unchecked.
    const auto add = [&](std::string name, Mission m, Input in, Phase after, std::optional<uint8_t> fade = {},
                         Flags flags = {}) {
        cases.push_back({std::move(name), std::move(m), in, after, fade, flags});
    };
    // Death needs both values: health at 0 and a nonzero death word. A later case clears the word
    // and gets no outcome.
    Input dead = standing();
    dead.health = 0;
    dead.death = 1;

    Input attacking = dead;
    attacking.state = kAttack;
    add("dead while attacking stays pending", mission_of(campaign::EliminateAll{}), attacking,
        Playing{Outcome::Dead});
    // The player is healthy and stands far outside the reach, so nothing in this frame could end
    // the area except the pending outcome. Ending holds the outcome, the frames left and the frame
    // on which it began, here 300 and 1000.
    add("a pending outcome ends on the first frame out of the attack", mission_of(campaign::Reach{reach}, Playing{Outcome::Dead}),
        [&] {
            Input in = standing();
            in.position = {9000, 0, 0};
            return in;
        }(),
        Ending{Outcome::Dead, 300, 1000}, {}, {.ended = true});
    {
        // The failure link shortens the countdown for a death from 300 frames to 100.
        Mission m = mission_of(campaign::EliminateAll{});
        m.failure = 4;
        add("dead with a failure link counts down 100", m, dead, Ending{Outcome::Dead, 100, 1000}, {}, {.ended = true});
    }
    Input unregistered = dead;
    unregistered.death = 0;
    add("health 0 before the death is registered is no outcome", mission_of(campaign::EliminateAll{}), unregistered,
        Playing{});

    // Five kills are enough to clear this empty area, as the case one frame before the limit
    // shows, so staying in Playing proves that the objective is skipped from the limit on.
    Input late = standing();
    late.now = kTimeLimit;
    late.killed = 5;
    add("the time limit without a death word ends nothing, nor checks the objective",
        mission_of(campaign::EliminateAll{}), late, Playing{});
    late.death = -1;
    add("the time limit with a death word is dead", mission_of(campaign::EliminateAll{}), late,
        Ending{Outcome::Dead, 300, kTimeLimit}, {}, {.ended = true});
    // The death word is still -1 here, but health is 100, so before the limit the word alone does
    // not count as a death.
    late.now = kTimeLimit - 1;
    add("a frame before the limit the objective is checked", mission_of(campaign::EliminateAll{}), late,
        Ending{Outcome::AreaCleared, 100, kTimeLimit - 1}, {}, {.ended = true});

    // Dividing by 1000 gives -1, 0 and 4, exactly the centre. Rounding down would turn -1999 into
    // -2 and miss it. The detection still raises spotted, although the outcome is Arrived.
    Input seen_arriving = standing();
    seen_arriving.detections = 1;
    seen_arriving.position = {-1999, 999, 4999};  // -1, 0, 4 truncated toward zero
    add("arrival overrides a detection of the same frame", mission_of(unseen_reach), seen_arriving,
        Ending{Outcome::Arrived, 100, 1000}, {}, {.spotted = true, .ended = true});
    Input seen = standing();
    seen.detections = 2;
    add("detection alone under an unseen reach", mission_of(unseen_reach), seen, Ending{Outcome::Detected, 200, 1000},
        {}, {.spotted = true, .ended = true});
    // The spotted flag comes on the frame of the detection, while ended waits until the attack is
    // over.
    seen.state = kAttack;
    add("a detection while attacking waits", mission_of(unseen_reach), seen, Playing{Outcome::Detected}, {},
        {.spotted = true});
    // The player is still attacking, so a detection that counted would show up as a pending
    // outcome. Neither that nor the spotted flag appears.
    seen.position = {9000, 0, 0};
    add("a detection does not matter when the reach may be seen", mission_of(campaign::Reach{reach}), seen, Playing{});

    const auto at = [](int32_t x, int32_t y, int32_t z, uint8_t state = kNormal) {
        Input in = standing();
        in.position = {x, y, z};
        in.state = state;
        return in;
    };
    // The centre's x is -1 and the radius 0, so a difference of 1 is already outside.
    add("-2000 divides to -2, one past the radius", mission_of(unseen_reach), at(-2000, 0, 4000), Playing{});
    // With radius 1, a height difference of 2 is still inside, while the same difference in z is
    // outside two cases below. Height has a wider limit than the ground plane.
    add("y two thousands off is inside", mission_of(reach), at(0, 2999, 0), Ending{Outcome::Arrived, 100, 1000}, {},
        {.ended = true});
    add("y three thousands off is outside", mission_of(reach), at(0, 3000, 0), Playing{});
    add("z beyond the radius is outside", mission_of(reach), at(0, 0, -2000), Playing{});
    add("a swimming player never arrives", mission_of(reach), at(0, 0, 0, kSwimming), Playing{});
    // 65536000 is 1000 times 65536, so its low 16 bits are 0 and the player counts as standing at
    // the centre.
    add("coordinates are taken as 16 bits", mission_of(reach), at(65536000, 0, 0), Ending{Outcome::Arrived, 100, 1000},
        {}, {.ended = true});

    // Puts one target with the given current and maximum health into the first slot, the slot that
    // Weaken looks at.
    const auto boss = [](int16_t health, int16_t max) {
        Input in = standing();
        in.targets[0] = Vitals{health, max};
        return in;
    };
    // Half of 101 is taken in whole numbers as 50, and health must be below it: 49 ends the area,
    // 50 does not.
    const campaign::Weaken weaken{{5, 0, 0}};
    add("weakened below half of 101 at 49", mission_of(weaken), boss(49, 101),
        Ending{Outcome::BossWeakened, 100, 1000}, {}, {.ended = true});
    add("not weakened at 50 of 101", mission_of(weaken), boss(50, 101), Playing{});
    add("weaken needs a first target", mission_of(weaken), standing(), Playing{});

    // Two codes are in use, so the third slot is empty. An empty slot must not hold the objective
    // back.
    const campaign::Defeat defeat{{5, 6, 0}};
    Input one_down = standing();
    one_down.targets = {Vitals{0, 10}, Vitals{3, 10}, std::nullopt};
    add("one of two targets down", mission_of(defeat), one_down, Playing{});
    one_down.targets[1]->health = 0;
    add("both targets down", mission_of(defeat), one_down, Ending{Outcome::TargetsDefeated, 100, 1000}, {},
        {.ended = true});

    Input quota = standing();
    quota.killed = 3;
    add("quota reached", mission_of(campaign::EliminateUnseen{3}), quota, Ending{Outcome::QuotaReached, 100, 1000},
        {}, {.ended = true});
    // The quota of three is still met on this frame, yet the detection wins. Under a reach it is
    // the other way round, and arrival beats detection.
    quota.detections = 1;
    add("a detection fails an unseen elimination", mission_of(campaign::EliminateUnseen{3}), quota,
        Ending{Outcome::Detected, 200, 1000}, {}, {.spotted = true, .ended = true});

    // The sum is 300, which would be 44 if kept in 8 bits, and 255 kills would then clear the
    // area. The total has to be formed in a wider type.
    Mission crowded = mission_of(campaign::EliminateAll{});
    crowded.population = {200, 100, 0};
    Input all_killed = standing();
    all_killed.killed = 255;
    add("200 bosses and 100 guards are not 44", crowded, all_killed, Playing{});

    add("a scripted area ignores death", mission_of(campaign::Scripted{}), dead, Playing{});
    add("a scripted area ends by its pending outcome", mission_of(campaign::Scripted{}, Playing{Outcome::AreaCleared}),
        standing(), Ending{Outcome::AreaCleared, 100, 1000}, {}, {.ended = true});

    // Used for the ending cases, where the frame number drives the alarm and the health is looked
    // at when the countdown runs out.
    const auto on = [](int32_t now, int16_t health = 100) {
        Input in = standing();
        in.now = now;
        in.health = health;
        return in;
    };
    // The count goes from 150 to 149 in this case and the next, and only the frame number differs,
    // so the beat does not come from the count.
    add("alarm on a multiple of 30 of a detected ending", mission_of(unseen_reach, Ending{Outcome::Detected, 150, 0}),
        on(60), Ending{Outcome::Detected, 149, 0}, {}, {.alarm = true});
    add("no alarm between the beats", mission_of(unseen_reach, Ending{Outcome::Detected, 150, 0}), on(61),
        Ending{Outcome::Detected, 149, 0});
    add("no alarm for a dead ending", mission_of(unseen_reach, Ending{Outcome::Dead, 150, 0}), on(60),
        Ending{Outcome::Dead, 149, 0});
    // The fade covers the last 63 frames and is four times the frames gone below 64: 63 left gives
    // 4, 16 left gives 192 and 1 left gives 252. At 64 left there is none.
    add("fade 4 at 63 left", mission_of(reach, Ending{Outcome::Arrived, 64, 7}), on(90), Ending{Outcome::Arrived, 63, 7},
        4);
    add("fade 252 at 1 left", mission_of(reach, Ending{Outcome::Arrived, 2, 7}), on(90), Ending{Outcome::Arrived, 1, 7},
        252);
    add("no fade at 64 left", mission_of(reach, Ending{Outcome::Arrived, 65, 7}), on(90), Ending{Outcome::Arrived, 64, 7});
    add("finished when the countdown runs out", mission_of(reach, Ending{Outcome::Arrived, 1, 7}), on(90),
        Finished{Outcome::Arrived, 7});
    // Health is looked at again on the last frame, so a player who dies during a successful ending
    // finishes as Dead. The starting frame 7 is kept.
    add("dead at the end of a success", mission_of(reach, Ending{Outcome::Arrived, 1, 7}), on(90, 0),
        Finished{Outcome::Dead, 7});
    {
        // One step takes 17 to 16, where a success followed by results stops. A failure with the
        // same count goes on with fade 192.
        Mission m = mission_of(reach, Ending{Outcome::Arrived, 17, 7});
        m.results_next = true;
        add("a success before results finishes 16 early", m, on(90), Finished{Outcome::Arrived, 7});
        // Frame 91 is used because 90 is a multiple of 30 and would raise the alarm for a detected
        // ending.
        m.phase = Ending{Outcome::Detected, 17, 7};
        add("a failure before results runs to the end", m, on(91), Ending{Outcome::Detected, 16, 7}, 192);
    }
    // Frame 60 and health 0 would give an alarm or a death in an earlier phase. Here they must
    // leave phase, fade and flags alone.
    add("finished changes nothing", mission_of(unseen_reach, Finished{Outcome::Detected, 7}), on(60, 0),
        Finished{Outcome::Detected, 7});
    return cases;
}

// Phases are compared as compact JSON, so that a failure prints readable contents. The mission is
// copied because update changes it.
TEST(Morvek2Mission, UpdateFollowsThePhasesRules) {
    for (const UpdateCase& c : update_cases()) {
        SCOPED_TRACE(c.name);
        Mission m = c.mission;
        const Flags flags = m.update(c.input);
        EXPECT_EQ(codec::compact(codec::to_json(m.phase)), codec::compact(codec::to_json(c.phase)));
        EXPECT_EQ(m.fade, c.fade);
        EXPECT_EQ(flags, c.flags) << flags.spotted << flags.ended << flags.alarm;
    }
}

// Frames from the ending's start until the area is finished.
int frames_to_finish(bool results_next, Outcome outcome) {
    // A scripted area checks no objective, so the pending outcome alone starts the ending, on the
    // first update. That update is not counted.
    Mission m = mission_of(campaign::Scripted{}, phase::Playing{outcome});
    m.results_next = results_next;
    Input in = standing();
    EXPECT_TRUE(m.update(in).ended);
    int frames = 0;
    // The cap of 1000 lies well above the longest countdown of 300, so an ending that never
    // finishes fails the test instead of hanging it.
    while (!std::holds_alternative<phase::Finished>(m.phase) && frames < 1000) {
        ++in.now;
        m.update(in);
        ++frames;
    }
    return frames;
}

TEST(Morvek2Mission, CountdownsRunTheirLength) {
    // 84 is the 100 frames of a success less the 16 cut before results. The detection keeps its
    // full 200 although results follow.
    EXPECT_EQ(frames_to_finish(true, Outcome::AreaCleared), 84);
    EXPECT_EQ(frames_to_finish(false, Outcome::AreaCleared), 100);
    EXPECT_EQ(frames_to_finish(true, Outcome::Detected), 200);
    EXPECT_EQ(frames_to_finish(false, Outcome::Dead), 300);
}

TEST(Morvek2Mission, InputIsAllowedOnlyWhilePlayingWithNothingPending) {
    EXPECT_TRUE(mission_of(campaign::EliminateAll{}).input_allowed());
    EXPECT_FALSE(mission_of(campaign::EliminateAll{}, phase::Playing{Outcome::Dead}).input_allowed());
    EXPECT_FALSE(mission_of(campaign::EliminateAll{}, phase::Ending{Outcome::Arrived, 5, 0}).input_allowed());
    EXPECT_FALSE(mission_of(campaign::EliminateAll{}, phase::Finished{Outcome::Arrived, 0}).input_allowed());
}

TEST(Morvek2Mission, CreateCopiesTheGameplaySequence) {
    // The last two numbers are the next sequence, 12, and the failure link, 30. The 2 passed to
    // create below becomes the first target, and the other two slots stay empty.
    const campaign::Sequence area{campaign::kind::Gameplay{campaign::Defeat{{3, 4, 0}}}, 7, 12, 30};
    const campaign::SequenceKind results = campaign::kind::Results{};
    const campaign::SequenceKind story = campaign::kind::Story{};

    const auto m = Mission::create(area, &results, 2);
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_TRUE(m->objective == campaign::Objective(campaign::Defeat{{3, 4, 0}}));
    EXPECT_EQ(m->targets, (std::array<std::optional<size_t>, kTargets>{2, std::nullopt, std::nullopt}));
    EXPECT_EQ(m->next, 12u);
    EXPECT_EQ(m->failure, 30u);
    EXPECT_TRUE(m->results_next);
    EXPECT_TRUE(m->phase == Phase(phase::Playing{}));
    EXPECT_EQ(m->fade, std::nullopt);
    EXPECT_EQ(m->population, Population{});
    EXPECT_FALSE(Mission::create(area, &story, 0)->results_next);
    EXPECT_FALSE(Mission::create(area, nullptr, 0)->results_next);

    for (const campaign::SequenceKind& kind : {campaign::SequenceKind(campaign::kind::Story{}),
                                               campaign::SequenceKind(campaign::kind::Results{}),
                                               campaign::SequenceKind(campaign::kind::Movie{})}) {
        // Only a gameplay kind can become a Mission. Other kinds give an error message rather than
        // an empty Mission.
        const auto refused = Mission::create({kind, 7, 12, std::nullopt}, nullptr, 0);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "Not a Morvek 2 gameplay sequence");
    }
}

// One actor of every class by its code's bits 4 to 7; class 0 twice: the
// player's own hero code (5) and another hero (1).
std::vector<Member> one_of_each_class() {
    // Codes 5 and 1 both have class 0, so the player is told apart by the code passed to
    // initialize, not by the class.
    std::vector<Member> actors{{100, std::nullopt, 5}, {100, std::nullopt, 1}};
    for (uint16_t c = 1; c < 16; ++c) actors.push_back({10, std::nullopt, uint16_t(c << 4 | 2)});
    return actors;
}

TEST(Morvek2Mission, InitializeCountsTheClasses) {
    struct Case {
        const char* name;
        campaign::Objective objective;
        Population population;
    };
    // Of the 17 actors 13 are counted, so some classes are left out on purpose. Weaken drops the
    // bosses and keeps the other two counts.
    const Case cases[] = {
        {"eliminate all", campaign::EliminateAll{}, {3, 8, 2}},
        {"defeat", campaign::Defeat{{0, 0, 0}}, {3, 8, 2}},
        {"weaken counts no boss", campaign::Weaken{{0, 0, 0}}, {0, 8, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mission m = mission_of(c.objective);
        m.initialize(one_of_each_class(), 5);
        EXPECT_EQ(m.population, c.population);
    }
}

// Targets hold indices into the actor list. Code 0x21 ends at index 4, the later of two matches,
// and 0x33 is found through the role at index 3. The three guards are indices 2, 3 and 4, so an
// actor with health 0 still counts while one with -1 does not.
TEST(Morvek2Mission, InitializeSkipsUnusedSlotsAndPrefersTheRole) {
    Mission m = mission_of(campaign::Defeat{{0x21, 0x33, 0}});
    m.targets = {0, std::nullopt, std::nullopt};
    const std::vector<Member> actors{
        {100, std::nullopt, 0},    // the player, hero 0
        {-1, std::nullopt, 0x21},  // unused slot
        {5, std::nullopt, 0x21},
        {5, 0x33, 0x75},           // a role replaces the uncounted class 7
        {0, std::nullopt, 0x21},   // a later match wins, dead or not
    };
    m.initialize(actors, 0);
    EXPECT_EQ(m.targets, (std::array<std::optional<size_t>, kTargets>{4, 3, std::nullopt}));
    EXPECT_EQ(m.population, (Population{0, 3, 0}));
}

TEST(Morvek2Mission, InitializeKeepsThePlayerForAZeroFirstCode) {
    // A first code of 0 means there is nothing to match, so slot 0 keeps the index it had before
    // initialize.
    Mission m = mission_of(campaign::Weaken{{0, 0x21, 0}});
    m.targets = {0, std::nullopt, std::nullopt};
    m.initialize(std::vector<Member>{{100, std::nullopt, 0}, {5, std::nullopt, 0x21}}, 0);
    EXPECT_EQ(m.targets, (std::array<std::optional<size_t>, kTargets>{0, 1, std::nullopt}));

    Mission reach = mission_of(campaign::Reach{});
    reach.targets = {0, std::nullopt, std::nullopt};
    reach.initialize(std::vector<Member>{{5, std::nullopt, 0x21}}, 0);
    EXPECT_EQ(reach.targets[0], 0u) << "targets are only matched under weaken and defeat";
}

// initialize adds to the counts already there: 250 + 7 is 257, which leaves 1 in 8 bits.
TEST(Morvek2Mission, InitializeCountersWrapAtEightBits) {
    Mission m = mission_of(campaign::EliminateAll{});
    m.population.guards = 250;  // counted by an earlier area
    m.initialize(std::vector<Member>(7, Member{10, std::nullopt, 0x20}), 0);
    EXPECT_EQ(m.population.guards, 1);
}

}  // namespace
}  // namespace morvek_core::morvek2::mission
