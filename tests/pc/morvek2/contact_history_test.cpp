#include "pc/morvek2/native/contact.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec.h"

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
    q.corners = {{{int16_t(-h), 0, int16_t(-h)}, {h, 0, int16_t(-h)}, {int16_t(-h), 0, h}, {h, 0, h}}};
    q.colour = {90, 20, 20};
    q.blend = blend;
    return q;
}

// The phases and ids of the events after `after`.
std::vector<std::pair<uint64_t, Phase>> phases(const blood::History& h, uint64_t after = 0) {
    std::vector<std::pair<uint64_t, Phase>> out;
    for (const auto& [sequence, id, phase, quad] : h.since(after)) out.emplace_back(id, phase);
    return out;
}

TEST(Morvek2BloodHistory, OneMarkPerPositionAndSprite) {
    blood::History h;
    Quad other = decal(0, 0);
    other.colour = {1, 2, 3};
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
    for (int i = 0; i < 4; ++i) h.record(std::vector{full});
    EXPECT_EQ(phases(h), (std::vector<std::pair<uint64_t, Phase>>{{1, Phase::Appeared}}));
    // The fading pair: a Mode2 and a Mode3 copy at a lower shade.
    Quad fading = full, second = full;
    fading.blend = Blend::Mode2, fading.colour = {60, 60, 60};
    second.blend = Blend::Mode3, second.colour = {60, 60, 60};
    h.record(std::vector{fading, second});
    h.record(std::vector{fading, second});
    ASSERT_EQ(h.marks.size(), 2u);
    Quad settled = full;
    settled.colour = {128, 128, 128};
    EXPECT_EQ(h.marks.back(), (blood::Event{2, 1, Phase::Settled, settled}));
    h.record({});
    EXPECT_EQ(h.marks.size(), 2u);
    EXPECT_TRUE(h.pending.empty());
}

TEST(Morvek2BloodHistory, AVanishingUnfadedMarkSettlesWithItsLastQuad) {
    blood::History h;
    Quad last = decal(-7, 3);
    h.record(std::vector{decal(-7, 3), decal(9, 9)});
    last.colour = {70, 0, 0};
    h.record(std::vector{last, decal(9, 9)});
    h.record(std::vector{decal(9, 9)});
    ASSERT_EQ(h.marks.size(), 3u);
    EXPECT_EQ(h.marks.back(), (blood::Event{3, 1, Phase::Settled, last}));
}

TEST(Morvek2BloodHistory, AGrowingPoolGrowsOncePerChangedFrame) {
    blood::History h;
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
    h.record(std::vector{decal(0, 0, Mark::Pool, 15, Blend::Mode2)});
    EXPECT_EQ(std::get<1>(h.pools()[0]), Phase::Settled);
}

TEST(Morvek2BloodHistory, QuadsThatAreNoWorldDecalsAreSkipped) {
    struct Case {
        std::string name;
        Quad quad;
    };
    Quad collinear = decal(0, 0);
    collinear.corners = {{{0, 0, 0}, {10, 0, 10}, {20, 0, 20}, {5, 0, 0}}};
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
    h.record(std::vector{decal(1, 0)});
    EXPECT_EQ(h.sequence, 3u);
    EXPECT_TRUE(h.since(h.sequence).empty());
    EXPECT_EQ(h.since(1).size(), 2u);
    h.reset();
    EXPECT_EQ(h.sequence, 3u);
    EXPECT_TRUE(h.pending.empty() && h.marks.empty());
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
    for (int32_t i = 1; h.sequence < kMarkEvents + 1; ++i) {
        frame[0] = decal(i, 0);
        h.record(frame);
    }
    EXPECT_EQ(h.sequence, kMarkEvents + 1);
    EXPECT_EQ(h.marks.size(), kMarkEvents);
    EXPECT_EQ(std::get<0>(h.marks.front()), 2u);
    EXPECT_EQ(h.since(0).begin(), h.marks.begin());
    EXPECT_EQ(h.since(kMarkEvents).size(), 1u);
}

History busy_history() {
    History h;
    h.contacts.emplace_back(40, std::vector<Contact>{effects::contact::Spark{{1, -2, 3}, true},
                                                     effects::contact::Splash{{4, 5, -6}, 300}});
    h.contacts.emplace_back(41, std::vector<Contact>{effects::contact::Ripple{{-7, 8, 9}, 12}});
    h.blood.record(std::vector{decal(0, 0), decal(3, 3, Mark::Pool)});
    h.blood.record(std::vector{decal(3, 3, Mark::Pool, 11)});
    h.corpse = Corpse{41, {100, -200, 300}, true};
    h.wounds = {{2, 7, {10, 20, 30}}, {0, 1, {-1, -2, -3}}};
    h.melee = {1, 5};
    h.gunshots.emplace_back(39, Gunshot{{0, 0, 0}, {1000, -50, 20}, 2});
    return h;
}

TEST(Morvek2ContactHistory, TheBinaryFormRoundTripsAndRefusesBadFlags) {
    for (const History& h : {busy_history(), History{}}) {
        const morvek_assets::Bytes bytes = codec::encode(h);
        const auto back = codec::decode<History>(bytes);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, h);
        for (size_t cut = 0; cut < bytes.size(); cut += 7)
            EXPECT_FALSE(codec::decode<History>(std::span(bytes).first(cut)).ok()) << cut;
    }
    // The gunshot flag is the last byte; the corpse flag sits after its
    // position.
    History shot = busy_history();
    shot.gunshots.back().second.flag = 3;
    EXPECT_FALSE(codec::decode<History>(codec::encode(shot)).ok());
    History h = busy_history();
    h.corpse->flag = false;
    morvek_assets::Bytes cleared = codec::encode(h);
    h.corpse->flag = true;
    const morvek_assets::Bytes set = codec::encode(h);
    ASSERT_EQ(cleared.size(), set.size());
    const auto at = std::ranges::mismatch(cleared, set).in1 - cleared.begin();
    cleared[at] = 2;
    EXPECT_FALSE(codec::decode<History>(cleared).ok());
}

TEST(Morvek2ContactHistory, EventsOfAHeldAndAnEvictedTick) {
    History h;
    effects::Frame frame;
    for (uint64_t tick = 10; tick < 45; ++tick) {
        frame.contacts = {effects::contact::Ripple{{int32_t(tick), 0, 0}, 1}};
        h.record(tick, frame);
    }
    EXPECT_EQ(h.contacts.size(), kContactTicks);
    EXPECT_EQ(h.contacts.front().first, 15u);
    EXPECT_EQ(h.events(20), (std::vector<Contact>{effects::contact::Ripple{{20, 0, 0}, 1}}));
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
    const uint64_t sequence = h.blood.sequence;
    h.record(44, frame);  // skips 43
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
    h.record_gunshots(115, {});
    EXPECT_EQ(h.gunshots.size(), 1u);
    h.record_gunshots(116, {});
    EXPECT_TRUE(h.gunshots.empty());
    // A tick before a shot's (a restored state) keeps it.
    h.record_gunshots(100, std::vector{shot});
    h.record_gunshots(90, {});
    EXPECT_EQ(h.gunshots.size(), 1u);

    std::vector<Gunshot> many(600, shot);
    for (size_t i = 0; i < many.size(); ++i) many[i].to.x = int32_t(i);
    History full;
    full.record_gunshots(7, many);
    ASSERT_EQ(full.gunshots.size(), kGunshots);
    EXPECT_EQ(full.gunshots.front().second.to.x, 600 - int32_t(kGunshots));
    EXPECT_EQ(full.gunshots.back().second.to.x, 599);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::contact
