/*
 * Checks how a contact and blood history is built up from frames, queried and cleared. The blood
 * tests hand frames of quads made by `decal` to `blood::History::record` and read the numbered
 * events back through `marks` or `since`. The contact tests start from an empty History or from
 * `busy_history`, and the death-point tests change a World made by `dead_world` and pass it to
 * `record_player`. A record call is judged against what earlier calls left behind, so the order of
 * calls within a test is part of what it checks.
 */
#include "pc/morvek2/native/contact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::contact {
namespace {

namespace codec = morvek_assets::codec;
namespace effects = morvek_core::morvek2::effects;
using effects::surface::Blend;
using effects::surface::Mark;
using blood::Phase;

// A flat decal of half size `half` at (x, 0, z).
Quad decal(int32_t x, int32_t z, Mark mark = Mark::Splat, int16_t half = 10, Blend blend = Blend::Mode1,
           uint8_t sprite = 3) {
    Quad q;
    q.mark = mark;
    q.sprite = sprite;
    q.position = {x, 0, z};
    const auto h = half;
    // The corners are relative to the position and run (-h, -h), (h, -h), (-h, h), (h, h), so a
    // half size of 10 gives a 20 by 20 square. Negating an int16_t yields an int, and the braces
    // refuse a narrowing conversion, hence the casts on the negated values.
    q.corners = {{{int16_t(-h), 0, int16_t(-h)}, {h, 0, int16_t(-h)}, {int16_t(-h), 0, h}, {h, 0, h}}};
    q.colour = {90, 20, 20};
    q.blend = blend;
    return q;
}

// The phases and ids of the events after `after`.
std::vector<std::pair<uint64_t, Phase>> phases(const blood::History& h, uint64_t after = 0) {
    // Sequence numbers and quads are dropped, so tests can compare which mark did what without
    // spelling out whole events.
    std::vector<std::pair<uint64_t, Phase>> out;
    for (const auto& [sequence, id, phase, quad] : h.since(after)) out.emplace_back(id, phase);
    return out;
}

TEST(Morvek2BloodHistory, OneMarkPerPositionAndSprite) {
    blood::History h;
    Quad other = decal(0, 0);
    other.colour = {1, 2, 3};
    // The first two quads differ in colour alone and share one mark; the third has sprite 4
    // instead of 3 and gets its own. Three quads thus give ids 1 and 2.
    const std::vector<Quad> frame = {decal(0, 0), other, decal(0, 0, Mark::Splat, 10, Blend::Mode1, 4)};
    h.record(frame);
    EXPECT_EQ(phases(h), (std::vector<std::pair<uint64_t, Phase>>{{1, Phase::Appeared}, {2, Phase::Appeared}}));
    EXPECT_EQ(h.pending.size(), 2u);
    EXPECT_EQ(h.pending.begin()->second.quad, decal(0, 0));  // the first quad of a key wins
    EXPECT_EQ(h.sequence, 2u);
}

TEST(Morvek2BloodHistory, ADecalAppearsSettlesWhenItFadesAndEndsQuietly) {
    blood::History h;
    const Quad full = decal(5, 5);
    // Four identical frames leave one event, because a mark that is still there unchanged has
    // nothing new to report.
    for (int i = 0; i < 4; ++i) h.record(std::vector{full});
    EXPECT_EQ(phases(h), (std::vector<std::pair<uint64_t, Phase>>{{1, Phase::Appeared}}));
    // The fading pair: a Mode2 and a Mode3 copy at a lower shade.
    Quad fading = full, second = full;
    fading.blend = Blend::Mode2, fading.colour = {60, 60, 60};
    second.blend = Blend::Mode3, second.colour = {60, 60, 60};
    // The Mode2 copy settles the mark. The repeat in the next frame must not settle it again, so
    // the count stays at two events.
    h.record(std::vector{fading, second});
    h.record(std::vector{fading, second});
    ASSERT_EQ(h.marks.size(), 2u);
    Quad settled = full;
    // The settled quad is the last unfaded one with its colour set to 128, 128, 128. Its blend is
    // still Mode1, and neither the fading 60 nor the original 90, 20, 20 survives.
    settled.colour = {128, 128, 128};
    EXPECT_EQ(h.marks.back(), (blood::Event{2, 1, Phase::Settled, settled}));
    // The mark has already settled, so its disappearance removes it from `pending` without a third
    // event.
    h.record({});
    EXPECT_EQ(h.marks.size(), 2u);
    EXPECT_TRUE(h.pending.empty());
}

TEST(Morvek2BloodHistory, AVanishingUnfadedMarkSettlesWithItsLastQuad) {
    blood::History h;
    Quad last = decal(-7, 3);
    // Events 1 and 2 are the two marks appearing. The next frame changes a splat's colour, which
    // adds no event but replaces the remembered quad. The third frame lacks the mark, so event 3
    // settles id 1 with the colour 70, 0, 0 rather than 128, 128, 128.
    h.record(std::vector{decal(-7, 3), decal(9, 9)});
    last.colour = {70, 0, 0};
    h.record(std::vector{last, decal(9, 9)});
    h.record(std::vector{decal(9, 9)});
    ASSERT_EQ(h.marks.size(), 3u);
    EXPECT_EQ(h.marks.back(), (blood::Event{3, 1, Phase::Settled, last}));
}

TEST(Morvek2BloodHistory, AGrowingPoolGrowsOncePerChangedFrame) {
    blood::History h;
    // Half size 10 appears, the first 12 grows, the second 12 changes nothing and 15 grows again.
    // The id stays 1 throughout, so size is not part of what identifies a mark.
    for (const int16_t half : {10, 12, 12, 15}) h.record(std::vector{decal(0, 0, Mark::Pool, half)});
    EXPECT_EQ(phases(h), (std::vector<std::pair<uint64_t, Phase>>{
                             {1, Phase::Appeared}, {1, Phase::Grown}, {1, Phase::Grown}}));
    EXPECT_EQ(std::get<3>(h.marks.back()), decal(0, 0, Mark::Pool, 15));
    // A splat that changes shape does not grow.
    blood::History s;
    for (const int16_t half : {10, 12}) s.record(std::vector{decal(0, 0, Mark::Splat, half)});
    EXPECT_EQ(s.marks.size(), 1u);
    // Pools list their phase: Grown until settled.
    ASSERT_EQ(h.pools().size(), 1u);
    EXPECT_EQ(h.pools()[0], (std::tuple{uint64_t(1), Phase::Grown, decal(0, 0, Mark::Pool, 15)}));
    // A pool's fade settles it as a splat's does, but it stays in the list of pools with the new
    // phase.
    h.record(std::vector{decal(0, 0, Mark::Pool, 15, Blend::Mode2)});
    EXPECT_EQ(std::get<1>(h.pools()[0]), Phase::Settled);
}

TEST(Morvek2BloodHistory, QuadsThatAreNoWorldDecalsAreSkipped) {
    struct Case {
        std::string name;
        Quad quad;
    };
    Quad collinear = decal(0, 0);
    // The first three corners lie on the line x = z while the fourth does not, so this straight
    // triple is enough to have the quad skipped.
    collinear.corners = {{{0, 0, 0}, {10, 0, 10}, {20, 0, 20}, {5, 0, 0}}};
    // These variants differ from a recordable decal in one property apiece, so a failing case
    // points at one check.
    Quad attached = decal(0, 0), soak = decal(0, 0, Mark::Soak), unmarked = decal(0, 0), secondary = decal(0, 0);
    attached.node = 4;
    unmarked.mark.reset();
    secondary.secondary = true;
    const std::vector<Case> cases = {
        {"collinear corners", collinear}, {"attached to a node", attached}, {"soaking", soak},
        {"unmarked", unmarked},           {"secondary", secondary},
        {"second copy of a fading pair", decal(0, 0, Mark::Splat, 10, Blend::Mode3)},
    };
    for (const Case& c : cases) {
        blood::History h;
        h.record(std::vector{c.quad});
        // Comparing with an empty History also proves that the skipped quad left nothing pending
        // and used up no sequence number.
        EXPECT_EQ(h, blood::History{}) << c.name;
    }
    // Tiny but not flat in 32-bit float: recorded.
    blood::History h;
    h.record(std::vector{decal(0, 0, Mark::Splat, 1)});
    EXPECT_EQ(h.marks.size(), 1u);
}

TEST(Morvek2BloodHistory, SinceAndResetKeepTheSequence) {
    blood::History h;
    h.record(std::vector{decal(0, 0), decal(1, 0)});
    // The mark at x = 0 is missing from this frame and settles as event 3, after the two
    // appearances numbered 1 and 2.
    h.record(std::vector{decal(1, 0)});
    EXPECT_EQ(h.sequence, 3u);
    EXPECT_TRUE(h.since(h.sequence).empty());
    // The argument is the last number already seen and is itself excluded: `since(1)` gives events
    // 2 and 3, `since(3)` gives none.
    EXPECT_EQ(h.since(1).size(), 2u);
    // The counter must survive a reset. If it went back to 0, a reader that remembers number 3
    // would miss the events that follow.
    h.reset();
    EXPECT_EQ(h.sequence, 3u);
    EXPECT_TRUE(h.pending.empty() && h.marks.empty());
    // The reset forgot this decal, so it counts as new and appears as event 4 under a new id.
    h.record(std::vector{decal(1, 0)});
    ASSERT_EQ(h.since(3).size(), 1u);
    EXPECT_EQ(std::get<0>(h.marks.front()), 4u);
    EXPECT_EQ(std::get<1>(h.marks.front()), 4u);  // the id is its Appeared number
}

TEST(Morvek2BloodHistory, TheOldestEventsGoPastTheCap) {
    blood::History h;
    // 65,537 events: a mark appearing each frame and the previous one settling.
    std::vector<Quad> frame(1);
    h.record(std::vector{decal(0, 0)});
    // The first frame makes one event and later frames two, so the total after n more frames is 1
    // + 2n. With n = 32,768 that is exactly 65,537, one past the cap.
    for (int32_t i = 1; h.sequence < kMarkEvents + 1; ++i) {
        frame[0] = decal(i, 0);
        h.record(frame);
    }
    EXPECT_EQ(h.sequence, kMarkEvents + 1);
    EXPECT_EQ(h.marks.size(), kMarkEvents);
    // Event 1 has been dropped from the front, while the numbers of the remaining events are
    // unchanged.
    EXPECT_EQ(std::get<0>(h.marks.front()), 2u);
    // A reader that fell behind the cap starts at the oldest event left. The iterator comparison
    // holds because `since` returns a range over `marks` itself, not a copy.
    EXPECT_EQ(h.since(0).begin(), h.marks.begin());
    EXPECT_EQ(h.since(kMarkEvents).size(), 1u);
}

History busy_history() {
    History h;
    // The contact lists are put in directly, which makes 41 the last recorded tick that later
    // `record` calls are measured against.
    h.contacts.emplace_back(40, std::vector<Contact>{effects::contact::Spark{{1, -2, 3}, true},
                                                     effects::contact::Splash{{4, 5, -6}, 300}});
    h.contacts.emplace_back(41, std::vector<Contact>{effects::contact::Ripple{{-7, 8, 9}, 12}});
    // The blood goes through `record` so that ids and numbers agree with each other: two marks
    // appear, then the splat settles and the pool grows, which makes four events.
    h.blood.record(std::vector{decal(0, 0), decal(3, 3, Mark::Pool)});
    h.blood.record(std::vector{decal(3, 3, Mark::Pool, 11)});
    h.corpse = Corpse{41, {100, -200, 300}, true};
    h.wounds = {{2, 7, {10, 20, 30}}, {0, 1, {-1, -2, -3}}};
    h.melee = {1, 5};
    h.gunshots.emplace_back(39, Gunshot{{0, 0, 0}, {1000, -50, 20}, 2});
    return h;
}

TEST(Morvek2ContactHistory, TheBinaryFormRoundTripsAndRefusesBadFlags) {
    // The empty History covers the absent corpse and lists of length zero.
    for (const History& h : {busy_history(), History{}}) {
        const morvek_assets::Bytes bytes = codec::encode(h);
        const auto back = codec::decode<History>(bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, h);
        // A shortened input has to be refused rather than decoded into a partly filled History.
        // Stepping by 7 samples the lengths, beginning with no bytes at all.
        for (size_t cut = 0; cut < bytes.size(); cut += 7)
            EXPECT_FALSE(codec::decode<History>(std::span(bytes).first(cut)).ok()) << cut;
    }
    // The gunshot flag is the last byte; the corpse flag sits after its
    // position.
    History shot = busy_history();
    // The flag value 2 came through the round trip above; 3 is out of range. Encoding does not
    // check it, so the refusal must come from decoding.
    shot.gunshots.back().second.flag = 3;
    EXPECT_FALSE(codec::decode<History>(codec::encode(shot)).ok());
    History h = busy_history();
    h.corpse->flag = false;
    morvek_assets::Bytes cleared = codec::encode(h);
    h.corpse->flag = true;
    const morvek_assets::Bytes set = codec::encode(h);
    ASSERT_EQ(cleared.size(), set.size());
    // The two encodings differ in the corpse flag alone, so the first mismatch is that flag's
    // byte. This finds its offset without writing the layout into the test; 2 is then neither of a
    // bool's two values.
    const auto at = std::ranges::mismatch(cleared, set).in1 - cleared.begin();
    cleared[at] = 2;
    EXPECT_FALSE(codec::decode<History>(cleared).ok());
}

TEST(Morvek2ContactHistory, EventsOfAHeldAndAnEvictedTick) {
    History h;
    effects::Frame frame;
    // Ticks 10 to 44 are 35 in a row. With 30 held, the oldest left is 15.
    for (uint64_t tick = 10; tick < 45; ++tick) {
        frame.contacts = {effects::contact::Ripple{{int32_t(tick), 0, 0}, 1}};
        h.record(tick, frame);
    }
    EXPECT_EQ(h.contacts.size(), kContactTicks);
    EXPECT_EQ(h.contacts.front().first, 15u);
    EXPECT_EQ(h.events(20), (std::vector<Contact>{effects::contact::Ripple{{20, 0, 0}, 1}}));
    // Tick 14 was just evicted and 45 has not been recorded; both answer with an empty list rather
    // than an error.
    EXPECT_TRUE(h.events(14).empty());
    EXPECT_TRUE(h.events(45).empty());
}

TEST(Morvek2ContactHistory, ATickOutOfStepStartsOver) {
    History h = busy_history();
    effects::Frame frame;
    frame.quads = {decal(50, 50)};
    h.record(42, frame);  // follows 41: kept
    EXPECT_EQ(h.contacts.size(), 3u);
    EXPECT_TRUE(h.corpse);
    // Taken before the gap, since the marks are cleared by it but the counter is not.
    const uint64_t sequence = h.blood.sequence;
    h.record(44, frame);  // skips 43
    // The old lists are cleared first and the new frame recorded after, so tick 44 is present as
    // the sole entry.
    ASSERT_EQ(h.contacts.size(), 1u);
    EXPECT_EQ(h.contacts.front().first, 44u);
    EXPECT_FALSE(h.corpse);
    EXPECT_TRUE(h.gunshots.empty());
    // The blood history starts over but goes on counting: the decal is new.
    EXPECT_EQ(h.blood.marks.size(), 1u);
    EXPECT_EQ(std::get<0>(h.blood.marks.front()), sequence + 1);
    // The wounds and melee hits are the session's to replace.
    EXPECT_EQ(h.melee, (std::set<size_t>{1, 5}));
}

TEST(Morvek2ContactHistory, GunshotsLastSixteenTicksAndAtMost512) {
    History h;
    const Gunshot shot{{0, 0, 0}, {1, 1, 1}, 1};
    h.record_gunshots(100, std::vector{shot});
    // At 115 the shot is 15 ticks old, its sixteenth tick counting its own; at 116 it is 16 ticks
    // old and goes. An empty list of new shots still has to drop old ones.
    h.record_gunshots(115, {});
    EXPECT_EQ(h.gunshots.size(), 1u);
    h.record_gunshots(116, {});
    EXPECT_TRUE(h.gunshots.empty());
    // A tick before a shot's (a restored state) keeps it.
    h.record_gunshots(100, std::vector{shot});
    // With unsigned ticks a plain 90 - 100 would wrap to a huge age and drop the shot, so a later
    // shot tick needs its own handling.
    h.record_gunshots(90, {});
    EXPECT_EQ(h.gunshots.size(), 1u);

    std::vector<Gunshot> many(600, shot);
    // Numbering the targets shows which shots survive: 600 less 512 leaves 88 to 599, so the
    // oldest of a single batch are the ones dropped.
    for (size_t i = 0; i < many.size(); ++i) many[i].to.x = int32_t(i);
    History full;
    full.record_gunshots(7, many);
    ASSERT_EQ(full.gunshots.size(), kGunshots);
    EXPECT_EQ(full.gunshots.front().second.to.x, 600 - int32_t(kGunshots));
    EXPECT_EQ(full.gunshots.back().second.to.x, 599);
}


TEST(Morvek2ContactHistory, TickSequences) {
    struct Case {
        std::string name;
        std::vector<uint64_t> ticks;
        std::vector<uint64_t> kept;
    };
    // The ticks are 200 to 230, one more than are held, so exactly tick 200 must go.
    std::vector<uint64_t> month(31), last30(30);
    for (size_t i = 0; i < month.size(); ++i) month[i] = 200 + i;
    for (size_t i = 0; i < last30.size(); ++i) last30[i] = 201 + i;
    const std::vector<Case> cases = {
        {"consecutive", {10, 11, 12}, {10, 11, 12}},
        {"a skipped tick", {10, 11, 12, 14}, {14}},
        {"the same tick again", {10, 11, 11}, {11}},
        {"a tick back", {10, 11, 9}, {9}},
        {"any first tick", {123456789}, {123456789}},
        {"the 31st consecutive tick", month, last30},
    };
    for (const Case& c : cases) {
        History h;
        effects::Frame frame;
        for (const uint64_t tick : c.ticks) {
            // The ripple carries its tick as x, so a list filed under the wrong tick would show up
            // below.
            frame.contacts = {effects::contact::Ripple{{int32_t(tick), 0, 0}, 1}};
            h.record(tick, frame);
        }
        std::vector<uint64_t> kept;
        for (const auto& [tick, list] : h.contacts) {
            kept.push_back(tick);
            EXPECT_EQ(list, (std::vector<Contact>{effects::contact::Ripple{{int32_t(tick), 0, 0}, 1}})) << c.name;
        }
        EXPECT_EQ(kept, c.kept) << c.name;
        for (const uint64_t tick : c.ticks) {
            if (std::ranges::find(c.kept, tick) == c.kept.end()) {
                EXPECT_TRUE(h.events(tick).empty()) << c.name;
            }
        }
    }
}

TEST(Morvek2ContactHistory, ADiscontinuityClearsAllButTheSessionsLists) {
    History h = busy_history();
    effects::Frame frame;
    frame.quads = {decal(50, 50)};
    h.record(42, frame);
    ASSERT_FALSE(h.blood.pending.empty());
    const uint64_t sequence = h.blood.sequence;
    const auto wounds = h.wounds;
    // An empty frame leaves the old marks as the sole possible source of events, so the unchanged
    // sequence shows that clearing them is silent.
    frame.quads.clear();
    h.record(44, frame);
    EXPECT_TRUE(h.blood.pending.empty());
    EXPECT_TRUE(h.blood.marks.empty());  // the cleared marks do not settle
    EXPECT_EQ(h.blood.sequence, sequence);
    EXPECT_EQ(h.wounds, wounds);
    EXPECT_EQ(h.melee, (std::set<size_t>{1, 5}));
    EXPECT_FALSE(h.corpse);
    EXPECT_TRUE(h.gunshots.empty());
}

// --- The player's death point ------------------------------------------------

namespace world = morvek_core::morvek2::world;
namespace actor = morvek_core::morvek2::actor;

// The expected death point takes its height from this floor and its x and z from the body.
constexpr int32_t kGround = -77;

// The busy World with its player lying dead at rest after a pool death, on
// map 3, over a floor at kGround.
world::World dead_world() {
    world::World w = morvek_test::busy_world();
    actor::Actor& p = w.agents[w.player_id].actor;
    p.health = 0;
    p.state = actor::State::Dead;
    p.motion.action = 0x0B03;
    // At -32768 the death motion counts as finished; the case below that sets 0 counts as still
    // dying.
    p.motion.loops = -32768;
    // Bits 9 to 11 are 111 here. The patterns 011 and 000 are also accepted, and 001 is not.
    p.motion.mask = 0xFFFFFFFFu;
    p.fall_speed = 0;
    p.terrain.floor = kGround;
    w.area = 3;
    w.tick = 500;
    return w;
}

// Where the player's body lies in the World's scene.
Vector3<int32_t> body_point(const world::World& w) {
    // The joint is looked up in a copy of the scene, so the World passed in stays as it was.
    auto scene = w.scene;
    const auto m = scene.world(w.instances[w.player_id].rig.joints[0]);
    EXPECT_TRUE(m.ok());
    // A failed lookup is reported above and the origin returned, so the error result is not
    // dereferenced.
    return m ? m->translation : Vector3<int32_t>{};
}

TEST(Morvek2ContactHistory, ThePlayerIsEligibleOnlyWhenEveryConditionHolds) {
    struct Case {
        std::string name;
        void (*change)(actor::Actor&);
        bool eligible;
    };
    const std::vector<Case> cases = {
        {"lying dead", [](actor::Actor&) {}, true},
        {"health below 0", [](actor::Actor& a) { a.health = -5; }, true},
        {"motion flags 011 in bits 9 to 11", [](actor::Actor& a) { a.motion.mask = 0x0600; }, true},
        {"motion flags 000 in bits 9 to 11", [](actor::Actor& a) { a.motion.mask = 0x01FF; }, true},
        {"health left", [](actor::Actor& a) { a.health = 1; }, false},
        {"hurt, not dead", [](actor::Actor& a) { a.state = actor::State::Hurt; }, false},
        {"still dying", [](actor::Actor& a) { a.motion.loops = 0; }, false},
        {"still falling", [](actor::Actor& a) { a.fall_speed = 20; }, false},
        {"a corpse in water", [](actor::Actor& a) { a.motion.action = 0x0B08; }, false},
        {"a sinking corpse", [](actor::Actor& a) { a.motion.action = 0x0B0A; }, false},
        {"motion flags 001 in bits 9 to 11", [](actor::Actor& a) { a.motion.mask = 0xFFFFF3FFu; }, false},
    };
    for (const Case& c : cases) {
        world::World w = dead_world();
        c.change(w.agents[w.player_id].actor);
        History h;
        // A mark is set beforehand to tell two outcomes apart: an ineligible player removes it, an
        // eligible one leaves it untouched. The second call, after the reset, then shows a new
        // mark being taken.
        h.corpse = Corpse{1, {1, 2, 3}, true};  // a mark of an earlier death
        h.record_player(w);
        if (!c.eligible) {
            EXPECT_FALSE(h.corpse) << c.name;
            continue;
        }
        // Already set: the first eligible update stands.
        EXPECT_EQ(h.corpse, (Corpse{1, {1, 2, 3}, true})) << c.name;
        h.corpse.reset();
        h.record_player(w);
        const Vector3<int32_t> body = body_point(w);
        EXPECT_EQ(h.corpse, (Corpse{500, {body.x, kGround, body.z}, true})) << c.name;
    }
}

TEST(Morvek2ContactHistory, OneDeathPointPerDeath) {
    world::World w = dead_world();
    History h;
    // Sixty updates pass over the same body, and the mark keeps the tick of the first.
    for (uint32_t tick = 500; tick < 560; ++tick) {
        w.tick = tick;
        h.record_player(w);
    }
    ASSERT_TRUE(h.corpse);
    EXPECT_EQ(h.corpse->tick, 500u);
    // Revived: the mark goes; the next death takes a new one.
    actor::Actor& p = w.agents[w.player_id].actor;
    p.health = 40;
    p.state = actor::State::Normal;
    // This one living update is what clears the mark. Without it the mark of tick 500 would still
    // stand at tick 900.
    h.record_player(w);
    EXPECT_FALSE(h.corpse);
    p.health = 0;
    p.state = actor::State::Dead;
    w.tick = 900;
    h.record_player(w);
    ASSERT_TRUE(h.corpse);
    EXPECT_EQ(h.corpse->tick, 900u);
}

TEST(Morvek2ContactHistory, TheDeathPointsHeightAndFlag) {
    struct Case {
        std::string name;
        size_t area;
        uint16_t action;
        bool flag;
    };
    // The flag needs both a fitting map and an action from the pool deaths. Failing either gives
    // false but still records a death point.
    const std::vector<Case> cases = {
        {"a pool death on map 3", 3, 0x0B01, true},  {"the last pool death", 3, 0x0B05, true},
        {"the first map", 0, 0x0B03, false},         {"map 12", 12, 0x0B03, false},
        {"the poisoned death", 3, 0x0B07, false},    {"the bare dead state", 3, 0x0B00, false},
    };
    for (const Case& c : cases) {
        world::World w = dead_world();
        w.area = c.area;
        w.agents[w.player_id].actor.motion.action = int16_t(c.action);
        History h;
        h.record_player(w);
        ASSERT_TRUE(h.corpse) << c.name;
        EXPECT_EQ(h.corpse->flag, c.flag) << c.name;
    }
    // Without a floor under the body the body's own height stands in.
    world::World w = dead_world();
    w.agents[w.player_id].actor.terrain.floor.reset();
    History h;
    h.record_player(w);
    ASSERT_TRUE(h.corpse);
    EXPECT_EQ(h.corpse->position, body_point(w));
}

TEST(Morvek2ContactHistory, NoDeathPointWithoutABodyInTheScene) {
    world::World one = dead_world();
    // A rig cut down to a single joint does not count as a body.
    one.instances[one.player_id].rig.joints.resize(1);
    world::World broken = dead_world();
    // The index is one past the last model, so the lookup of the joint fails and the corpse must
    // stay unset.
    broken.instances[broken.player_id].rig.joints[0] = broken.scene.models.size();
    for (const world::World* w : {&one, &broken}) {
        History h;
        h.record_player(*w);
        EXPECT_FALSE(h.corpse);
    }
    // The World itself is not touched by the walk.
    world::World w = dead_world();
    const auto before = w.scene;
    History h;
    h.record_player(w);
    EXPECT_EQ(w.scene, before);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::contact
