/*
 * Pins the stored bytes, the JSON form and the accessor results of item behaviours and of the
 * records kept beside them. Behaviours are wrapped by of(), either in small case tables next to
 * their expected results or in every_phase(), whose list feeds the round trips and the processor
 * count. Expected bytes are written out because a round trip alone still passes when encoder and
 * decoder change together. No test leaves state behind for another, so their order does not
 * matter.
 */
#include "core/items/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "assets/codec.h"
#include "core/items/items.h"
#include "tests/support/json_round_trip.h"

namespace morvek_core::items {
namespace {

namespace codec = morvek_assets::codec;
using state::Behavior;
using state::Used;
using Bytes = std::vector<uint8_t>;

// Taking the variant by value lets a case pass any alternative directly, which converts on the way
// in and is then moved into the Behavior.
Behavior of(state::BehaviorVariant v) { return Behavior{std::move(v)}; }

TEST(ItemBehavior, StoredBytes) {
    struct Case {
        const char* what;
        Behavior behavior;
        Bytes bytes;
    };
    // The first byte is the variant's number, followed by the owner, the phase and the phase's own
    // data. A pickup's owner is optional, so a flag of 0 or 1 precedes it. Signed numbers are
    // zig-zagged before the varint: the gun's 300 becomes 600 = 4 * 128 + 88, stored as 0xD8, 4.
    // Unsigned ones are not: the charm's 450 = 3 * 128 + 66 gives 0xC2, 3.
    const Case cases[] = {
        {"a free slot", of(state::behavior::Empty{}), {0}},
        {"a layout pickup", of(state::behavior::Pickup{std::nullopt, state::pickup::Waiting{}}), {1, 0, 1}},
        {"a pickup being collected", of(state::behavior::Pickup{4, state::pickup::Collecting{7}}),
         {1, 1, 4, 2, 7}},
        {"a gun aiming", of(Used<state::Gun>{3, state::gun::Aimed<1>{{-1, 2, 300}}}), {3, 3, 1, 1, 4, 0xD8, 4}},
        {"a gun done", of(Used<state::Gun>{3, state::Bare<2>{}}), {3, 3, 2}},
        {"a charm before protecting", of(Used<state::Charm>{2, state::Bare<1>{}}), {17, 2, 1}},
        {"a charm protecting", of(Used<state::Charm>{2, state::charm::Protecting{450}}), {17, 2, 2, 0xC2, 3}},
        {"a dog thrown", of(Used<state::Dog>{0, state::dog::Thrown{15, 0}}), {20, 0, 0, 15, 0}},
        {"a dog summoned", of(Used<state::Dog>{0, state::dog::Summoned{9, 1800, 0}}), {20, 0, 2, 9, 0x88, 14, 0}},
        {"a mine", of(Used<state::Mine>{5, state::Mine::Phase3}), {8, 5, 3}},
        {"a shuriken", of(state::behavior::Shuriken{6}), {22, 6}},
        {"a sight shot", of(state::behavior::SightShot{6}), {23, 6}},
        {"a teleport", of(state::behavior::Teleport{200}), {26, 0xC8, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codec::encode(c.behavior), c.bytes);
        EXPECT_EQ(codec::decode<Behavior>(c.bytes).value(), c.behavior);
    }
}

// One behaviour of every variant in every phase, owner 5.
std::vector<Behavior> every_phase() {
    // Phases that carry data, and variants without phases, are spelled out here, 18 entries in
    // all. Some hold values needing several varint bytes, such as -70000 and 65535.
    std::vector<Behavior> all = {
        of(state::behavior::Empty{}),
        of(state::behavior::Pickup{5, state::pickup::Rolling{}}),
        of(state::behavior::Pickup{std::nullopt, state::pickup::Waiting{}}),
        of(state::behavior::Pickup{5, state::pickup::Collecting{8}}),
        of(Used<state::Gun>{5, state::gun::Aimed<0>{{1, -2, 3}}}),
        of(Used<state::Gun>{5, state::gun::Aimed<1>{{-70000, 0, 70000}}}),
        of(Used<state::Gun>{5, state::Bare<2>{}}),
        of(Used<state::Charm>{5, state::Bare<0>{}}),
        of(Used<state::Charm>{5, state::Bare<1>{}}),
        of(Used<state::Charm>{5, state::charm::Protecting{65535}}),
        of(Used<state::Dog>{5, state::dog::Thrown{15, 1}}),
        of(Used<state::Dog>{5, state::dog::Landed{1}}),
        of(Used<state::Dog>{5, state::dog::Summoned{9, 1800, 1}}),
        of(state::behavior::Shuriken{5}),
        of(state::behavior::SightShot{5}),
        of(state::behavior::Grapple{5}),
        of(state::behavior::Darts{5}),
        of(state::behavior::Teleport{5}),
    };
    // P appears in no parameter and cannot be deduced, hence the explicit operator() calls below.
    // The cast P(p) checks nothing, so the count passed must match the type's phases: 3 for
    // Caltrops would add phase 2, which decoding refuses.
    const auto plain = [&all]<class P>(size_t phases) {
        for (size_t p = 0; p < phases; ++p) all.push_back(of(Used<P>{5, P(p)}));
    };
    // These 17 calls add 51 entries, which makes 69 with those above.
    plain.template operator()<state::Arrow>(3);
    plain.template operator()<state::Medicine>(3);
    plain.template operator()<state::Caltrops>(2);
    plain.template operator()<state::Smoke>(2);
    plain.template operator()<state::Fire>(3);
    plain.template operator()<state::Mine>(4);
    plain.template operator()<state::Poison>(4);
    plain.template operator()<state::Napalm>(3);
    plain.template operator()<state::Breath>(3);
    plain.template operator()<state::Sleep>(4);
    plain.template operator()<state::Flute>(2);
    plain.template operator()<state::Resurrection>(3);
    plain.template operator()<state::Rice>(2);
    plain.template operator()<state::Speed>(3);
    plain.template operator()<state::Decoy>(3);
    plain.template operator()<state::Disguise>(4);
    plain.template operator()<state::Lightning>(3);
    return all;
}

TEST(ItemBehavior, EveryVariantAndPhaseRoundTrips) {
    const std::vector<Behavior> all = every_phase();
    // Indexed by variant number, so several phases of one variant mark the same place.
    std::vector<bool> seen(state::kBehaviors);
    for (const Behavior& b : all) {
        SCOPED_TRACE(codec::encode(b).front());
        const Behavior back = codec::decode<Behavior>(codec::encode(b)).value();
        EXPECT_EQ(back, b);
        EXPECT_EQ(back.owner(), b.owner());
        EXPECT_EQ(back.phase(), b.phase());
        seen[b.value.index()] = true;
    }
    // Ten variants listed by hand and 17 added through plain make 27, numbered 0 to 26. This
    // number has to grow with the list when a variant is added.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 27);
}

TEST(ItemBehavior, JsonFormRoundTrips) {
    Items table;
    // Slot i takes entry i of the list, so the table may have no more slots than the list's 69
    // entries.
    for (size_t i = 0; i < table.items.size(); ++i) table.items[i].behavior = every_phase()[i];
    // Values other than the defaults are needed here: a field lost on the way through JSON would
    // otherwise come back as its default and still compare equal.
    table.items[2].flight.value = flight::Arc{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 2, 9};
    table.items[3].collision = {8, true, 250, -40};
    // Engages the optional, so that the JSON form is also tried with snapshots present.
    table.disguise.snapshots.emplace();
    EXPECT_EQ(morvek_test::json_round_trip(table).value(), table);
    for (const Behavior& b : every_phase()) EXPECT_EQ(morvek_test::json_round_trip(b).value(), b);
}

TEST(ItemBehavior, OwnerPhaseAndProcessor) {
    struct Case {
        const char* what;
        Behavior behavior;
        std::optional<size_t> owner;
        uint16_t phase;
        std::optional<Processor> processor;
    };
    // The collected pickup has no owner of its own, yet reports 7, the number held by its
    // Collecting phase. Variants without phases report phase 0, as does a free slot, which is told
    // apart by having no processor.
    const Case cases[] = {
        {"free", of(state::behavior::Empty{}), std::nullopt, 0, std::nullopt},
        {"layout pickup", of(state::behavior::Pickup{std::nullopt, state::pickup::Waiting{}}), std::nullopt, 1,
         Processor::Pickup},
        {"collected pickup", of(state::behavior::Pickup{std::nullopt, state::pickup::Collecting{7}}), 7, 2,
         Processor::Pickup},
        {"dropped pickup", of(state::behavior::Pickup{3, state::pickup::Rolling{}}), 3, 0, Processor::Pickup},
        {"gun", of(Used<state::Gun>{2, state::Bare<2>{}}), 2, 2, Processor::Gun},
        {"dog summoned", of(Used<state::Dog>{4, state::dog::Summoned{9, 1, 4}}), 4, 2, Processor::Dog},
        {"sleeping gas", of(Used<state::Sleep>{1, state::Sleep::Phase3}), 1, 3, Processor::Sleep},
        {"lightning", of(Used<state::Lightning>{1, state::Lightning::Phase1}), 1, 1, Processor::Lightning},
        {"sight shot", of(state::behavior::SightShot{6}), 6, 0, Processor::SightShot},
        {"teleport", of(state::behavior::Teleport{6}), 6, 0, Processor::Teleport},
        {"darts", of(state::behavior::Darts{6}), 6, 0, Processor::Darts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.behavior.owner(), c.owner);
        EXPECT_EQ(c.behavior.phase(), c.phase);
        EXPECT_EQ(c.behavior.processor(), c.processor);
        // The item's accessors must agree with those of the behaviour it holds; source_mode() is
        // the behaviour's phase.
        Item item;
        item.behavior = c.behavior;
        EXPECT_EQ(item.owner(), c.owner);
        EXPECT_EQ(item.source_mode(), c.phase);
        EXPECT_EQ(item.processor(), c.processor);
    }
    // Each variant but Empty has a processor of its own.
    std::vector<Processor> processors;
    // Phases of one variant repeat its processor, so only the first is kept. Two variants sharing
    // one would leave the count short. Empty yields no processor, which is why that is tested
    // before the dereference.
    for (const Behavior& b : every_phase())
        if (b.processor() && std::find(processors.begin(), processors.end(), *b.processor()) == processors.end())
            processors.push_back(*b.processor());
    EXPECT_EQ(processors.size(), kProcessors);
}

TEST(ItemBehavior, WithPhaseKeepsTheOwner) {
    const Used<state::Dog> thrown{4, state::dog::Thrown{15, 0}};
    // with_phase() returns a new value that takes its owner from the old one, here 4; the source
    // is const and stays as it was.
    const Used<state::Dog> summoned = thrown.with_phase(state::dog::Summoned{9, 1800, 0});
    EXPECT_EQ(summoned.owner, 4u);
    // The outer parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(summoned.phase, (state::Dog{state::dog::Summoned{9, 1800, 0}}));
    const Used<state::Mine> armed{2, state::Mine::Phase0};
    EXPECT_EQ(armed.with_phase(state::Mine::Phase2), (Used<state::Mine>{2, state::Mine::Phase2}));
}

TEST(ItemBehavior, ReadingRefusesNumbersPastTheLast) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Most cases hold a number one past the last valid one, in otherwise well-formed bytes: phase
    // 2 where Caltrops has 0 and 1, phase 4 where Mine has 0 to 3. The last case simply ends one
    // number early.
    const Case cases[] = {
        {"variant 27", {27, 0}},
        {"pickup phase 3", {1, 0, 3}},
        {"gun phase 3", {3, 0, 3}},
        {"charm phase 3", {17, 0, 3}},
        {"dog phase 3", {20, 0, 3}},
        {"caltrops phase 2", {5, 0, 2}},
        {"mine phase 4", {8, 0, 4}},
        {"pickup owner flag 2", {1, 2, 0}},
        {"a dog summoned without its target", {20, 0, 2, 9, 0x88, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(codec::decode<Behavior>(c.bytes).ok());
    }
}

TEST(ItemKind, NumbersAndStoredForm) {
    // Kinds are numbered apart from behaviour variants: Teleport is kind 24 but variant 26.
    EXPECT_EQ(kind::try_from(24).value(), kind::Kind::Teleport);
    EXPECT_EQ(kind::try_from(0).value(), kind::Kind::Grapple);
    EXPECT_EQ(kind::try_from(25).error(), "Invalid item kind 25");
    // The range check must see the full number. Cut to 8 bits first, 70000 would be reported as
    // 112.
    EXPECT_EQ(kind::try_from(70000).error(), "Invalid item kind 70000");
    // Braces make this a single byte of value 23; parentheses would make 23 zero bytes.
    EXPECT_EQ(codec::encode(kind::Kind::Lightning), Bytes{23});
    EXPECT_EQ(codec::decode<kind::Kind>(Bytes{24}).value(), kind::Kind::Teleport);
    EXPECT_FALSE(codec::decode<kind::Kind>(Bytes{25}).ok());
}

TEST(ItemRecords, StoredBytes) {
    // A decoy not unfolded yet: the raw byte 99, then the target.
    EXPECT_EQ(codec::encode(decoy::Decoy{decoy::kFolded, 3}), (Bytes{99, 3}));
    // The first field is one raw byte, so 200 stays 200 where a varint would give 0xC8, 1. The
    // target is a varint: 300 = 2 * 128 + 44 gives 0xAC, 2.
    EXPECT_EQ(codec::encode(decoy::Decoy{200, 300}), (Bytes{200, 0xAC, 2}));
    EXPECT_EQ(codec::encode(poison::Poison{}), (Bytes{0, 0, 0}));
    // Both optionals are present, each with a flag of 1 before its value; -2 is zig-zagged to 3.
    EXPECT_EQ(codec::encode(poison::Poison{4, ai::programs::Idle::Wander, -2}), (Bytes{1, 4, 1, 5, 3}));
    EXPECT_EQ(codec::encode(lightning::Lightning{{1, -1, 0}, {2, -2, 64}}), (Bytes{2, 1, 0, 4, 3, 0x80, 1}));
    // A disguise without snapshots: the flag 0, then active, remaining and player.
    EXPECT_EQ(codec::encode(disguise::Disguise{std::nullopt, 7, 600, 0}), (Bytes{0, 1, 7, 0xD8, 4, 0}));
    disguise::Disguise worn{std::array<disguise::Snapshot, 2>{}, std::nullopt, 0, 2};
    worn.snapshots->at(1).mesh_kind = -1;
    worn.snapshots->at(1).offsets[14] = {0, 0, 1};
    const Bytes stored = codec::encode(worn);
    // A flag, two snapshots of 47 bytes and three single bytes make 98. This holds only while
    // every number fits one varint byte. The assertion stops the test before the indexing below
    // can run past the end.
    ASSERT_EQ(stored.size(), 1 + 2 * 47 + 1 + 1 + 1u);
    // The first snapshot fills bytes 1 to 47, so the second spans 48 to 94.
    EXPECT_EQ(stored[48], 1);         // the second look's mesh kind, -1 zig-zagged
    EXPECT_EQ(stored[94], 2);         // its last offset's z
    EXPECT_EQ(codec::decode<disguise::Disguise>(stored).value(), worn);
    EXPECT_FALSE(codec::decode<disguise::Disguise>(Bytes{2, 0, 0, 0}).ok());
}

TEST(ItemRecords, FlightArcNeedsSteps) {
    flight::Flight arc{flight::Arc{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 3, 4}};
    // Tag 0 marks an arc; its nine coordinates are zig-zagged, so 1 to 9 become 2 to 18, while the
    // two closing counts are stored plainly.
    EXPECT_EQ(codec::encode(arc), (Bytes{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 3, 4}));
    EXPECT_EQ(codec::decode<flight::Flight>(codec::encode(arc)).value(), arc);
    EXPECT_FALSE(arc.is_rolling());
    EXPECT_TRUE(flight::Flight{}.is_rolling());
    // Rolling is the default flight although its tag is 1, and it stores nothing after the tag.
    EXPECT_EQ(codec::encode(flight::Flight{}), Bytes{1});
    // Encoding accepts an arc with a total of 0; it is the decoder that refuses it.
    std::get<flight::Arc>(arc.value).total = 0;
    EXPECT_EQ(codec::decode<flight::Flight>(codec::encode(arc)).error(), "Item flight arc has no steps");
    EXPECT_FALSE(codec::decode<flight::Flight>(Bytes{2}).ok());
}

}  // namespace
}  // namespace morvek_core::items
