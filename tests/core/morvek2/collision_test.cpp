/*
 * Exercises a table of axis-aligned boxes, each tied to a scene model, that finds which boxes
 * touch. Slots are inserted and filled in, then compute drops the removed ones, places each box by
 * its model's frame and writes the contact lists as slot indices. Compaction moves slots, so an
 * index or reference taken before compute may mean another box after it. Where the table takes a
 * shortcut, as in the sweep along x, the lookup by model and the remembered striking slot, the
 * tests compare it with a plain scan.
 */
#include "core/morvek2/collision.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "core/scene.h"

namespace morvek_core::morvek2::collision {
namespace {

namespace codec = morvek_assets::codec;
using math::Matrix;

// Models placed by translation only, unless given a matrix; a model
// without one fails the lookup.
struct Placements {
    std::map<size_t, Matrix> frames;
    // Keeps the order in which models were looked up, by which a test can tell that a frozen
    // slot's model was not asked for.
    std::vector<size_t> asked;

    void at(size_t model, Vector3<int32_t> t) { frames[model] = Matrix{math::kIdentityRotation, t}; }
    // The returned function holds `this`, so the Placements must outlive it. Frames changed
    // between two computes are seen by the next one, and a failing lookup is logged as well.
    WorldLookup lookup() {
        return [this](size_t model) -> Result<Matrix> {
            asked.push_back(model);
            const auto found = frames.find(model);
            if (found == frames.end()) return morvek_assets::fail("Missing coordinate");
            return found->second;
        };
    }
};

// The reference points into the table's slots. It is good until an insert makes the table grow or
// compute moves slots, so tests fill in the slot at once.
Slot& add(Collision& table, size_t model, std::optional<size_t> owner, Vector3<int16_t> size) {
    Slot* slot = table.insert(model).value();
    slot->owner = owner;
    slot->size = size;
    return *slot;
}

// Listed in slot order, so the result shows where compaction put each model and not just which
// ones are left.
std::vector<size_t> models(const Collision& table) {
    std::vector<size_t> out;
    for (const Slot& s : table.live()) out.push_back(s.model);
    return out;
}

TEST(Morvek2Collision, DefaultTableHoldsSixtyFourRetiredSlots) {
    const Collision table;
    // The slots exist from the start and `count` says how many are in use. Entries past it are
    // retired: they keep their place in the vector but belong to no model.
    EXPECT_EQ(table.slots.size(), 64u);
    EXPECT_EQ(table.count, 0u);
    EXPECT_FALSE(table.growable);
    EXPECT_TRUE(table.live().empty());
    EXPECT_EQ(table.slots[5], Slot{});
}

TEST(Morvek2Collision, InsertReturnsTheModelsLiveSlotUnchanged) {
    Collision table;
    Slot& first = add(table, 7, 2, {10, 20, 30});
    first.flags = 0x2000;
    Slot* again = table.insert(7).value();
    EXPECT_EQ(again, &first);
    EXPECT_EQ(again->size, (Vector3<int16_t>{10, 20, 30}));
    EXPECT_EQ(table.count, 1u);
    // A removed slot is no model's: the model gets a fresh one.
    table.remove(7);
    EXPECT_EQ(table.index(7), std::nullopt);
    Slot* fresh = table.insert(7).value();
    // The removed slot still takes up index 0 until the next compute, so the count goes to 2 with
    // one live slot, and the model is now found at index 1.
    EXPECT_EQ(table.count, 2u);
    // Nothing of the removed slot passes to the new one: owner, size and the 0x2000 flag set above
    // are back at their defaults.
    Slot expected;
    expected.model = 7;
    EXPECT_EQ(*fresh, expected);
    EXPECT_EQ(table.index(7), std::optional<size_t>(1));
}

TEST(Morvek2Collision, SixtyFifthSlotRefusedUntilComputeRetiresRemovedOnes) {
    Collision table;
    Placements world;
    for (size_t m = 0; m < 64; ++m) {
        ASSERT_TRUE(table.insert(m).ok());
        world.at(m, {0, 0, 0});
    }
    // Removing marks the slots but frees no room. The count is still 64 afterwards, and both
    // inserts below are refused.
    table.remove(10);
    table.remove(63);
    // Model 3 has a live slot and is refused all the same: a full table that may not grow turns an
    // insert away before it looks for the model's own slot.
    for (const size_t model : {size_t(64), size_t(3)}) {
        const auto refused = table.insert(model);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "No free Morvek 2 collision slot");
    }
    EXPECT_EQ(table.count, 64u);
    ASSERT_TRUE(table.compute(world.lookup()).ok());
    // 64 less the two removed. The freed entries lie behind the count and are used again, so the
    // vector stays at 64.
    EXPECT_EQ(table.count, 62u);
    EXPECT_TRUE(table.insert(64).ok());
    EXPECT_EQ(table.slots.size(), 64u);
}

TEST(Morvek2Collision, GrowableTableDoubles) {
    Collision table;
    table.growable = true;
    for (size_t m = 0; m < 64; ++m) ASSERT_TRUE(table.insert(m).ok());
    EXPECT_EQ(table.slots.size(), 64u);
    // The 64 slots fill up without growing. The 65th insert doubles them to 128, and the 129th
    // doubles them again to 256.
    ASSERT_TRUE(table.insert(64).ok());
    EXPECT_EQ(table.slots.size(), 128u);
    for (size_t m = 65; m < 128; ++m) ASSERT_TRUE(table.insert(m).ok());
    EXPECT_EQ(table.slots.size(), 128u);
    ASSERT_TRUE(table.insert(128).ok());
    EXPECT_EQ(table.slots.size(), 256u);
    EXPECT_EQ(table.count, 129u);
    // Growing keeps the indices: model 100 is still in the slot it was inserted into.
    EXPECT_EQ(table.index(100), std::optional<size_t>(100));
}

TEST(Morvek2Collision, CompactionFillsHolesWithTheLastLiveSlot) {
    struct Case {
        const char* name;
        size_t live;
        std::vector<size_t> removed;
        std::vector<size_t> after;
    };
    // `after` lists the models in slot order. With 0 and 1 removed from five, the last slot's
    // model 4 goes into hole 0 and then 3 into hole 1, giving {4, 3, 2}. Removed slots at the end
    // are dropped, not moved: with 1, 3 and 4 gone, 2 fills hole 1 and {0, 2} remains.
    const std::vector<Case> cases = {
        {"first of three", 3, {0}, {2, 1}},
        {"last of three", 3, {2}, {0, 1}},
        {"first and last", 3, {0, 2}, {1}},
        {"all", 3, {0, 1, 2}, {}},
        {"first two of five", 5, {0, 1}, {4, 3, 2}},
        {"holes with removed tail", 5, {1, 3, 4}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collision table;
        Placements world;
        for (size_t m = 0; m < c.live; ++m) {
            add(table, m, std::nullopt, {1, 1, 1});
            world.at(m, {int32_t(m) * 1000, 0, 0});
        }
        for (const size_t m : c.removed) table.remove(m);
        ASSERT_TRUE(table.compute(world.lookup()).ok());
        EXPECT_EQ(models(table), c.after);
    }
}

TEST(Morvek2Collision, PlacementRotatesTheOffsetWithFlooredShiftAndWrappedSum) {
    Collision table;
    Placements world;
    Slot& slot = add(table, 1, std::nullopt, {0, 0, 0});
    slot.offset = {-1, 100, 7};
    // x: 4095·-1 floors to -1; y: 4096·100 + 4096·7 = 107; z wraps past i32.
    world.frames[1] = Matrix{{{{4095, 0, 0}, {0, 4096, 4096}, {0, 0, 4096}}}, {10, 20, 0x7FFFFFFF}};
    ASSERT_TRUE(table.compute(world.lookup()).ok());
    // Rotations use 4096 as one, so each product sum is shifted right by 12 before the translation
    // is added. x is 10 - 1 = 9, where rounding toward zero would give 10. z is 0x7FFFFFFF + 7,
    // which wraps to a negative number.
    EXPECT_EQ(table.slots[0].position, (Vector3<int32_t>{9, 127, int32_t(0x80000006u)}));
}

TEST(Morvek2Collision, PairTest) {
    struct Case {
        const char* name;
        Vector3<int32_t> apart;
        std::optional<size_t> owner_a, owner_b;
        bool touching;
    };
    // Both boxes have size {50, 30, 70}, and sizes reach out from the centre to either side, so
    // they touch up to 100, 60 and 140 apart, with the limit included. An owner matters when both
    // boxes have one and it is the same. The last difference is the lowest 32-bit number, whose
    // negation does not fit 32 bits; taken there it would stay negative and pass for close.
    const std::vector<Case> cases = {
        {"exactly touching on x", {100, 0, 0}, std::nullopt, std::nullopt, true},
        {"one past on x", {101, 0, 0}, std::nullopt, std::nullopt, false},
        {"exactly touching on y", {0, -60, 0}, std::nullopt, std::nullopt, true},
        {"one past on z", {0, 0, -141}, std::nullopt, std::nullopt, false},
        {"same owner overlapping", {0, 0, 0}, 3, 3, false},
        {"different owners", {10, 0, 0}, 3, 4, true},
        {"one without owner", {10, 0, 0}, 3, std::nullopt, true},
        {"difference wraps past i32", {int32_t(0x80000000u), 0, 0}, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collision table;
        Placements world;
        add(table, 1, c.owner_a, {50, 30, 70});
        add(table, 2, c.owner_b, {50, 30, 70});
        // The first box stands at the largest x, so a second one 100 further on wraps to
        // 0x80000063. Subtracting with wrap gives back the 100, so the pair still touches.
        world.at(1, {0x7FFFFFFF, 0, 0});
        // Added as unsigned, since the signed sum would overflow, which C++ leaves undefined.
        world.at(2, {int32_t(0x7FFFFFFFu + uint32_t(c.apart.x)), c.apart.y, c.apart.z});
        ASSERT_TRUE(table.compute(world.lookup()).ok());
        // Contacts hold slot indices, not model numbers: model 1 sits in slot 0 and lists slot 1.
        // A touching pair is written on both sides.
        EXPECT_EQ(table.slots[0].contacts, c.touching ? std::vector<size_t>{1} : std::vector<size_t>{});
        EXPECT_EQ(table.slots[1].contacts, c.touching ? std::vector<size_t>{0} : std::vector<size_t>{});
    }
}

TEST(Morvek2Collision, ACrowdedTableFindsEveryPairInAscendingOrder) {
    // 150 boxes packed in a small space, some sharing owners or their low
    // x edge: every slot's contacts equal the pairs a test of every pair
    // finds, in ascending order, whether the table is swept along x (its
    // pairs first tested on z, or not with a box of a negative z size) or
    // (with one box of a negative x size) tested pair by pair. A box near
    // the 32-bit edge keeps the wrapped pairs. Each table is computed three
    // times, the sweep's order kept between: as placed, with every box
    // nudged, and with the boxes dealt anew.
    struct Variant {
        const char* name;
        bool near_edge;
        size_t negative_axis;  // 3 for none
    };
    for (const auto& [name, near_edge, negative_axis] :
         {Variant{"swept", false, 3}, Variant{"a negative x size", false, 0},
          Variant{"a negative z size", false, 2}, Variant{"near the edge", true, 3}}) {
        SCOPED_TRACE(name);
        Collision table;
        table.growable = true;
        Placements world;
        // A fixed seed, restarted for each variant, gives the same boxes on each run, so a failure
        // can be repeated.
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t range) {
            // The low bits of such a generator repeat after few steps, so they are shifted out
            // before the remainder is taken.
            seed = seed * 1103515245u + 12345u;
            return int32_t((seed >> 8) % range);
        };
        for (size_t m = 0; m < 150; ++m) {
            // Every eleventh box stands at x 1000 with one width: equal low
            // edges, which the sweep orders by slot.
            const int16_t width = m % 11 == 0 ? int16_t(40) : int16_t(next(300));
            Vector3<int16_t> size{width, int16_t(next(300)), int16_t(next(300))};
            // Added to another box's size, -5 can give a reach below zero, which no distance fits
            // into. The brute-force check below adds the sizes in the same signed way.
            if (m == 40 && negative_axis < 3) size[negative_axis] = -5;
            // Boxes 0, 7, 14 and so on get one of the owners 0 to 2. Some pairs therefore share an
            // owner and must be left out even where they overlap.
            add(table, m, m % 7 == 0 ? std::optional<size_t>(m % 3) : std::nullopt, size);
            world.at(m, {m % 11 == 0 ? 1000 : next(3000) - 1500, next(600), next(3000) - 1500});
        }
        if (near_edge) {
            // The two stand at 0x7FFFFFF0 and 0x80000010, 32 apart across the wrap and far within
            // their reach. The other boxes lie around x 0, about half the number range away, so
            // slot 150 must list 151 and nothing else.
            add(table, 150, std::nullopt, {700, 700, 700});
            world.at(150, {int32_t(0x7FFFFFF0), 0, 0});
            add(table, 151, std::nullopt, {700, 700, 700});
            world.at(151, {int32_t(0x80000010u), 0, 0});
        }
        // The difference wraps in 32 bits first and is widened before it is negated, so the lowest
        // 32-bit number gets its true magnitude.
        auto within = [](int32_t a, int32_t b, int16_t ra, int16_t rb) {
            const int32_t d = int32_t(uint32_t(a) - uint32_t(b));
            return (d < 0 ? -int64_t(d) : int64_t(d)) <= int64_t(ra) + rb;
        };
        for (const char* pass : {"as placed", "nudged", "dealt anew"}) {
            SCOPED_TRACE(pass);
            // The first letter of the pass name selects the change: 'a' leaves the boxes alone,
            // 'n' moves each of the 150 by up to 20 on x and z, and 'd' gives them new places. The
            // pair near the edge stays put.
            if (pass[0] != 'a') {
                for (size_t m = 0; m < 150; ++m) {
                    Vector3<int32_t>& t = world.frames[m].translation;
                    if (pass[0] == 'n') {
                        t.x += next(41) - 20;
                        t.z += next(41) - 20;
                    } else if (m % 11 != 0) {
                        // Boxes with a number divisible by eleven are skipped when dealing anew,
                        // so the equal low edges at x 1000 are still there in the last pass if the
                        // nudge left them equal.
                        t = {next(3000) - 1500, next(600), next(3000) - 1500};
                    }
                }
            }
            ASSERT_TRUE(table.compute(world.lookup()).ok());
            // Worked out after compute, from the positions it wrote into the slots. The inner loop
            // runs upward, which gives the ascending order the contact lists must have.
            std::vector<std::vector<size_t>> expected(table.count);
            for (size_t i = 0; i < table.count; ++i)
                for (size_t j = 0; j < table.count; ++j) {
                    const Slot& a = table.slots[i];
                    const Slot& b = table.slots[j];
                    if (i == j || (a.owner && b.owner && *a.owner == *b.owner)) continue;
                    if (within(a.position.x, b.position.x, a.size.x, b.size.x) &&
                        within(a.position.y, b.position.y, a.size.y, b.size.y) &&
                        within(a.position.z, b.position.z, a.size.z, b.size.z))
                        expected[i].push_back(j);
                }
            size_t pairs = 0;
            for (size_t i = 0; i < table.count; ++i) {
                EXPECT_EQ(table.slots[i].contacts, expected[i]) << i;
                pairs += expected[i].size();
            }
            EXPECT_GT(pairs, 200u);  // crowded enough to mean something
            if (near_edge) {
                EXPECT_EQ(table.slots[150].contacts, std::vector<size_t>{151});
            }
        }
    }
}

TEST(Morvek2Collision, OwnerlessColliderTouchesABodyAndWeaponThatNeverTouchEachOther) {
    Collision table;
    Placements world;
    add(table, 1, 0, {100, 100, 100});
    add(table, 2, 0, {100, 100, 100});
    // The first two boxes share owner 0 and overlap without touching. A box with no owner has none
    // in common with either, so it touches both, and each of them lists slot 2 alone.
    add(table, 3, std::nullopt, {10, 10, 10});
    for (const size_t m : {1, 2, 3}) world.at(m, {0, 0, 0});
    ASSERT_TRUE(table.compute(world.lookup()).ok());
    EXPECT_EQ(table.slots[0].contacts, (std::vector<size_t>{2}));
    EXPECT_EQ(table.slots[1].contacts, (std::vector<size_t>{2}));
    EXPECT_EQ(table.slots[2].contacts, (std::vector<size_t>{0, 1}));
}

TEST(Morvek2Collision, FrozenSlotKeepsItsContactsAndIsLeftOutOfOthers) {
    Collision table;
    Placements world;
    for (const size_t m : {1, 2, 3}) {
        add(table, m, std::nullopt, {100, 100, 100});
        world.at(m, {0, 0, 0});
    }
    ASSERT_TRUE(table.compute(world.lookup()).ok());
    ASSERT_EQ(table.slots[1].contacts, (std::vector<size_t>{0, 2}));
    // Set after a first compute, so the slot has a position and contacts to keep. Its model then
    // moves to x 5000, which would show if the slot were placed again.
    table.slots[1].flags = kFrozen;
    world.at(2, {5000, 0, 0});
    world.asked.clear();
    ASSERT_TRUE(table.compute(world.lookup()).ok());
    EXPECT_EQ(world.asked, (std::vector<size_t>{1, 3}));
    EXPECT_EQ(table.slots[1].position, (Vector3<int32_t>{0, 0, 0}));
    // A frozen slot's list is left as it was, while the other two drop it although its kept box
    // still overlaps theirs. Contacts are therefore one-sided as long as a slot is frozen.
    EXPECT_EQ(table.slots[1].contacts, (std::vector<size_t>{0, 2}));
    EXPECT_EQ(table.slots[0].contacts, (std::vector<size_t>{2}));
    EXPECT_EQ(table.slots[2].contacts, (std::vector<size_t>{0}));
}

TEST(Morvek2Collision, FailingLookupLeavesLaterSlotsUntouched) {
    Collision table;
    Placements world;
    for (const size_t m : {1, 2, 3, 4}) {
        add(table, m, std::nullopt, {100, 100, 100});
        world.at(m, {0, 0, 0});
    }
    ASSERT_TRUE(table.compute(world.lookup()).ok());
    table.remove(1);  // compaction comes first: model 4 fills index 0
    world.at(4, {7, 8, 9});
    // Model 2 is in slot 1, so the pass places slot 0, fails on slot 1 and does not get to slot 2.
    world.frames.erase(2);
    const Status failed = table.compute(world.lookup());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Missing coordinate");
    EXPECT_EQ(models(table), (std::vector<size_t>{4, 2, 3}));
    EXPECT_EQ(table.slots[0].position, (Vector3<int32_t>{7, 8, 9}));
    EXPECT_TRUE(table.slots[0].contacts.empty());
    EXPECT_TRUE(table.slots[1].contacts.empty());  // cleared before its lookup failed
    // Still the list of the earlier pass, with indices from before the compaction: 3 now lies past
    // the count of 3. After a failed compute the contacts are a mix of cleared and old ones.
    EXPECT_EQ(table.slots[2].contacts, (std::vector<size_t>{0, 1, 3}));
}

TEST(Morvek2Collision, ContactsCarryWrappedDeltas) {
    Collision table;
    Placements world;
    // The large x sizes let the two touch 40000 apart, a distance too large for the 16-bit delta
    // of a contact.
    add(table, 1, std::nullopt, {30000, 100, 100});
    add(table, 2, std::nullopt, {30000, 100, 100});
    add(table, 3, std::nullopt, {1, 1, 1});
    world.at(1, {0, 0, 0});
    world.at(2, {40000, -5, 3});
    world.at(3, {0, 900, 0});
    ASSERT_TRUE(table.compute(world.lookup()).ok());

    const Contacts seen = table.contacts(1);
    EXPECT_EQ(seen.count(), 1u);
    // Asked by model, answered by slot: model 1's contact is slot 1, which holds model 2. The
    // delta runs from the asking box to the other one and wraps to 16 bits, 40000 - 65536 =
    // -25536; from the other side it is 25536.
    EXPECT_EQ(*seen.begin(), (Contact{1, {-25536, -5, 3}}));
    EXPECT_EQ(table.contacts(2).begin()->delta, (Vector3<int16_t>{25536, 5, -3}));
    // `contact` does not ask whether the two touch, only whether the slot touches anything.
    EXPECT_EQ(table.contact(1, 2), (std::optional<Contact>(Contact{2, {0, 900, 0}})));
    // Nothing touches model 3, so there is no contact even with an existing slot. The two below
    // fail for other reasons: 64 is past the slots, and model 9 has no slot.
    EXPECT_EQ(table.contact(3, 0), std::nullopt);
    EXPECT_EQ(table.contact(1, 64), std::nullopt);
    EXPECT_EQ(table.contact(9, 0), std::nullopt);
    EXPECT_TRUE(table.contacts(9).empty());
    EXPECT_TRUE(table.contacts(3).empty());
    // A stale index past `slots` is skipped, not read.
    table.slots[0].contacts.push_back(500);
    EXPECT_EQ(table.contacts(1).count(), 1u);
}

TEST(Morvek2Collision, ValidateReferences) {
    // Each case changes a table of its own with two live slots, so one broken reference cannot
    // hide behind another. The limits passed are 10 models and 2 owners.
    const auto with = [](auto change) {
        Collision table;
        add(table, 1, 0, {1, 1, 1});
        add(table, 2, std::nullopt, {1, 1, 1});
        change(table);
        return table.validate_references(10, 2);
    };
    struct Case {
        const char* name;
        std::function<void(Collision&)> change;
        bool ok;
    };
    // Retired entries are checked as well, so a model of 10 in slot 40 is refused. Contacts are
    // measured against the 64 slots and not against the count: 63 passes, 64 does not. Hit targets
    // are model numbers below 10, without repeats, and need multi_target to be set.
    const std::vector<Case> cases = {
        {"as made", [](Collision&) {}, true},
        {"retired entry with model out of range", [](Collision& t) { t.slots[40].model = 10; }, false},
        {"live model out of range", [](Collision& t) { t.slots[1].model = 10; }, false},
        {"owner out of range", [](Collision& t) { t.slots[1].owner = 2; }, false},
        {"contact past the slots", [](Collision& t) { t.slots[0].contacts = {63, 64}; }, false},
        {"contact among the retired", [](Collision& t) { t.slots[0].contacts = {63}; }, true},
        {"hit targets without multi-target", [](Collision& t) { t.slots[0].hit_targets = {1}; }, false},
        {"multi-target hits",
         [](Collision& t) {
             t.slots[0].multi_target = true;
             t.slots[0].hit_targets = {1, 9};
         },
         true},
        {"hit twice",
         [](Collision& t) {
             t.slots[0].multi_target = true;
             t.slots[0].hit_targets = {1, 9, 1};
         },
         false},
        {"hit model out of range",
         [](Collision& t) {
             t.slots[0].multi_target = true;
             t.slots[0].hit_targets = {10};
         },
         false},
        {"count past the slots", [](Collision& t) { t.count = 65; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status status = with(c.change);
        EXPECT_EQ(status.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(status.error(), "Invalid Morvek 2 collision references");
        }
    }
    // A fresh table of a world without scene nodes has nothing to refer to.
    EXPECT_TRUE(Collision().validate_references(0, 0).ok());
}

TEST(Morvek2Collision, BinaryFormKeepsRetiredEntries) {
    Collision table;
    Placements world;
    for (const size_t m : {1, 2, 3}) {
        Slot& s = add(table, m, m == 2 ? std::nullopt : std::optional<size_t>(m), {100, 100, 100});
        s.offset = {1, -2, 3};
        s.flags = 0x5044;
        world.at(m, {int32_t(m), 0, 0});
    }
    table.slots[2].multi_target = true;
    table.slots[2].hit_targets = {8, 9};
    ASSERT_TRUE(table.compute(world.lookup()).ok());
    // Compaction moves model 3 from slot 2 into slot 0 and lowers the count to 2. Slot 2 keeps its
    // old content, which is the retired leftover checked below.
    table.remove(1);
    ASSERT_TRUE(table.compute(world.lookup()).ok());
    table.growable = true;
    ASSERT_EQ(table.count, 2u);

    const auto bytes = codec::encode(table);
    const auto decoded = codec::decode<Collision>(bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, table);
    EXPECT_EQ(decoded->slots[2], table.slots[2]);  // the retired leftover travels too

    // Encoding writes the bad count without complaint, and decoding refuses it through the same
    // reference check. The message is searched for, not compared whole, so text around it is
    // allowed.
    Collision broken = table;
    broken.count = 65;
    const auto refused = codec::decode<Collision>(codec::encode(broken));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("Invalid Morvek 2 collision references"), std::string::npos);
}

// The first live slot with the striking bit and without the removed bit,
// found the plain way.
std::optional<size_t> scanned_striking(const Collision& table) {
    // Reads the flags anew on each call, so no remembered answer can mislead it. The second bound
    // keeps the scan inside the slots when the count is larger than the vector.
    for (size_t i = 0; i < table.count && i < table.slots.size(); ++i) {
        const uint16_t f = table.slots[i].flags;
        if ((f & kStriking) && !(f & kRemoved)) return i;
    }
    return std::nullopt;
}

TEST(Morvek2Collision, FirstStrikingAnswersAsAScanAcrossEveryChange) {
    // One table through the changes that make a slot strike or stop, each
    // answer asked twice (the second may be the remembered one).
    Collision table;
    table.growable = true;
    Placements world;
    struct Step {
        const char* name;
        std::function<void()> change;
        std::optional<size_t> expected;
    };
    // Goes through get_mut, which lets the table know that the flags may change. The steps that
    // write to `slots` directly pass the table by.
    const auto flags_of = [&](size_t model) -> uint16_t& { return table.get_mut(model)->flags; };
    // The steps build on each other. Model m starts in slot m - 1, so 13 answers 12 and 9 answers
    // 8; after two removals and a compute 11 slots are left and the next insert lands in slot 11.
    // Direct writes here take a strike away or leave one standing. One added that way after an
    // empty answer would go unnoticed, as the test of the calm answer shows.
    const std::vector<Step> steps = {
        {"empty", [] {}, std::nullopt},
        {"thirteen bodies",
         [&] {
             for (size_t m = 1; m <= 13; ++m) {
                 add(table, m, m, {10, 10, 10}).flags = kBody;
                 world.at(m, {int32_t(m) * 100, 0, 0});
             }
         },
         std::nullopt},
        {"the last one strikes through get_mut", [&] { flags_of(13) = kStriking | kFrozen; }, 12},
        {"an earlier one strikes too", [&] { flags_of(9) = kStriking; }, 8},
        {"both removed",
         [&] {
             table.remove(9);
             table.remove(13);
         },
         std::nullopt},
        {"compute drops them", [&] { ASSERT_TRUE(table.compute(world.lookup()).ok()); }, std::nullopt},
        {"a fresh striking slot", [&] { add(table, 20, std::nullopt, {5, 5, 5}).flags = 0x5044; }, 11},
        {"removed directly", [&] { table.slots[11].flags |= kRemoved; }, std::nullopt},
        {"inserted again after a calm answer", [&] { add(table, 21, 3, {5, 5, 5}).flags = kStriking; }, 12},
        {"stops striking directly", [&] { table.slots[12].flags &= uint16_t(~kStriking); }, std::nullopt},
        {"the first slot strikes", [&] { flags_of(1) |= kStriking; }, 0},
        {"frozen and burning directly", [&] { table.slots[0].flags |= kFrozen | 0x0100; }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(scanned_striking(table), step.expected);
        EXPECT_EQ(table.first_striking(), step.expected);
        EXPECT_EQ(table.first_striking(), step.expected);
        // The plain index form gives kNoSlot where the optional is empty, so a caller has to
        // compare with it before using the number as an index.
        EXPECT_EQ(table.first_striking_index(), step.expected.value_or(Collision::kNoSlot));
    }
}

TEST(Morvek2Collision, IndexAnswersAsAScanAcrossEveryChange) {
    // The lowest slot within `count` holding the model and live, as a scan
    // of the slots finds it, asked for every model after each change to one
    // table (and to a copy and a decoded table) that moves, adds, retires
    // or revives slots.
    const auto scanned = [](const Collision& t, size_t model) -> std::optional<size_t> {
        for (size_t i = 0; i < t.count && i < t.slots.size(); ++i)
            if (t.slots[i].model == model && t.slots[i].live()) return i;
        return std::nullopt;
    };
    Collision table;
    table.growable = true;
    Placements world;
    std::optional<Collision> copy;
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // 50 units between neighbours against a size of 5 keeps the boxes from touching, so only the
    // slots' order and liveness matter here.
    const auto place = [&](size_t m) {
        add(table, m, std::nullopt, {5, 5, 5});
        world.at(m, {int32_t(m) * 50, 0, 0});
    };
    // The steps run in order on one table. Inserting model 7 again puts it behind its removed
    // slot, so reviving that slot gives two live ones and the lower must answer. Forty slots less
    // five, plus forty, make 75; model 40 inserted afresh is the 76th. The count of 75 set later
    // therefore leaves that slot outside, where it must not be found.
    const std::vector<Step> steps = {
        {"empty", [] {}},
        {"forty slots", [&] { for (size_t m = 1; m <= 40; ++m) place(m); }},
        {"removed, then the model inserted again after it",
         [&] {
             table.remove(7);
             place(7);
         }},
        {"the removed one revived directly: the lower slot answers", [&] { table.slots[6].flags = 0; }},
        {"removed again directly", [&] { table.slots[6].flags |= kRemoved; }},
        {"compute moves the last slot into the hole", [&] { ASSERT_TRUE(table.compute(world.lookup()).ok()); }},
        {"several removed and compacted",
         [&] {
             for (const size_t m : {2u, 3u, 39u, 40u, 20u}) table.remove(m);
             ASSERT_TRUE(table.compute(world.lookup()).ok());
         }},
        {"grown past sixty-four", [&] { for (size_t m = 100; m < 140; ++m) place(m); }},
        {"a retired leftover's model inserted afresh", [&] { place(40); }},
        {"count lowered directly: leftovers answer nothing", [&] { table.count = 10; }},
        {"count raised back", [&] { table.count = 75; }},
        {"a copy changed apart",
         [&] {
             // The copy is changed and compacted by itself. The checks after the step run on the
             // original, so a lookup shared between the two would show in one of them.
             copy = table;
             copy->remove(100);
             ASSERT_TRUE(copy->compute(world.lookup()).ok());
             copy->insert(500).value();
             for (size_t m = 0; m < 520; ++m) EXPECT_EQ(copy->index(m), scanned(*copy, m)) << "copy " << m;
         }},
        {"the copy assigned back", [&] { table = *copy; }},
        {"read back from its binary form",
         [&] { table = codec::decode<Collision>(codec::encode(table)).value(); }},
        {"huge model numbers",
         [&] {
             // Numbers this large cannot serve as positions in an array sized by model, but the
             // lookup still has to find them. The loop below stops at 520, so they are asked for
             // separately after each step.
             place(size_t(1) << 40);
             place(~size_t(0));
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        for (size_t m = 0; m < 520; ++m) {
            EXPECT_EQ(table.index(m), scanned(table, m)) << m;
            // get returns a pointer, null when the model has no live slot. Its distance from the
            // first slot is the index, which has to match the scan as index() does.
            EXPECT_EQ(table.get(m) ? std::optional<size_t>(size_t(table.get(m) - table.slots.data())) : std::nullopt,
                      scanned(table, m))
                << m;
        }
        for (const size_t huge : {size_t(1) << 40, ~size_t(0)}) EXPECT_EQ(table.index(huge), scanned(table, huge));
    }
}

TEST(Morvek2Collision, TheCalmAnswerTravelsWithItsSlotsOnlyAndIsNoPartOfTheState) {
    Collision calm;
    add(calm, 1, 0, {10, 10, 10}).flags = kBody;
    add(calm, 2, 1, {10, 10, 10}).flags = kBody;
    // Besides checking the answer, this call makes the table remember that nothing strikes. The
    // rest of the test depends on that.
    ASSERT_EQ(calm.first_striking(), std::nullopt);

    // A copy changed through the table answers for itself; the original
    // keeps its answer.
    Collision copy = calm;
    add(copy, 3, std::nullopt, {5, 5, 5}).flags = kStriking;
    EXPECT_EQ(copy.first_striking(), 2u);
    EXPECT_EQ(calm.first_striking(), std::nullopt);

    // Equal slots are equal tables whatever either remembers, and a decoded
    // table remembers nothing: past the table's back, a striking slot is
    // seen by the decoded one only.
    Collision unasked;
    add(unasked, 1, 0, {10, 10, 10}).flags = kBody;
    add(unasked, 2, 1, {10, 10, 10}).flags = kBody;
    EXPECT_EQ(unasked, calm);
    // Written past the table, so the remembered answer stands and the strike is not seen. Code
    // that makes a slot strike has to go through insert or get_mut for the table to ask its slots
    // again.
    calm.slots[1].flags = kStriking;
    EXPECT_EQ(calm.first_striking(), std::nullopt);
    const auto decoded = codec::decode<Collision>(codec::encode(calm));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    Collision fresh = *decoded;
    EXPECT_EQ(fresh.first_striking(), 1u);

    // Read in place over a table that found none, the new slots answer.
    Collision striking;
    add(striking, 7, std::nullopt, {5, 5, 5}).flags = kStriking;
    // Makes this table remember an empty answer first. Reading new slots into the same object has
    // to drop it, otherwise the striking slot just read would be missed.
    ASSERT_EQ(unasked.first_striking(), std::nullopt);
    const auto bytes = codec::encode(striking);
    codec::Reader reader(bytes);
    ASSERT_TRUE(codec::read(reader, unasked).ok());
    EXPECT_EQ(unasked.first_striking(), 0u);
}

// The pass over a scene places each box by the frame Scene::world() gives,
// stale cached frames and stamps included, and stops at the same failure.
TEST(Morvek2Collision, ComputeOverASceneMatchesTheLookupOfItsFrames) {
    // A chain of five below the root, turned and moved at each link, so the
    // short queries and the walk both run; then updates where some links
    // change and some frames stay cached from an older update.
    scene::Scene scene;
    // 2896 / 4096 is about 0.707, the sine and cosine of 45 degrees, so each link turns an eighth
    // of a circle about x and errors in the order of composition show.
    const math::Rotation turn{{{4096, 0, 0}, {0, 2896, -2896}, {0, 2896, 2896}}};
    std::vector<size_t> chain{0};
    for (int32_t k = 1; k <= 5; ++k) chain.push_back(scene.add(chain.back(), Matrix{turn, {100 * k, -40, 7 * k}}));
    const size_t side = scene.add(chain[2], Matrix{math::kIdentityRotation, {0, 300, 0}});
    struct Case {
        const char* name;
        std::vector<size_t> changed;  // links whose local frame changes before the pass
        bool missing;                 // a slot keyed past the scene
    };
    const std::vector<Case> cases = {
        {"fresh frames", {}, false},
        {"a middle link changed", {3}, false},
        {"the first link and a leaf changed", {1, 5}, false},
        {"a slot past the scene", {2}, true},
    };
    Collision table;
    // Deliberately not in chain order: the deepest link comes first, so a box is placed before its
    // ancestors have been asked for. Slot 3 is frozen below, so the pass must leave its position
    // and contacts alone.
    for (const size_t model : {chain[5], chain[1], side, chain[3], chain[4]}) add(table, model, std::nullopt, {50, 50, 50});
    table.slots[3].flags = kFrozen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.finish_tick();
        for (const size_t link : c.changed) {
            Matrix m = scene.models[chain[link]].local;
            m.translation.x += 25;
            scene.models[chain[link]].set_local(m);
        }
        // Both ways start from equal tables and equal scenes, each with its own copy, because
        // asking for a frame may change what a scene has cached.
        Collision walked = table;
        if (c.missing) {
            // The extra slot is the last one, so the failure comes after the others have been
            // placed. The tables must still be equal then, partial results included.
            ASSERT_TRUE(walked.insert(scene.models.size() + 4).ok());
        }
        Collision looked = walked;
        scene::Scene by_lookup = scene;
        const Status over_scene = walked.compute(scene);
        const Status over_lookup = looked.compute([&](size_t model) { return by_lookup.world(model); });
        EXPECT_EQ(over_scene.ok(), !c.missing);
        EXPECT_EQ(over_scene.error(), over_lookup.error());
        EXPECT_EQ(walked, looked);
        // Compares the models with their cached frames, so the pass over the scene has to leave
        // the same cache behind as the single lookups do.
        EXPECT_EQ(scene.models, by_lookup.models);
        // The next case goes on from this table, with positions and contacts of the earlier pass
        // still in it. A failed pass is not carried over.
        if (!c.missing) table = walked;
    }
}

TEST(Morvek2Collision, SlotJsonFormUsesTheFieldNames) {
    Slot slot;
    slot.model = 12;
    slot.owner = 3;
    // 70000 needs more than 16 bits, which shows that the position is kept wider than offset and
    // size.
    slot.position = {-1, 2, 70000};
    slot.offset = {0, -500, 0};
    slot.size = {40, 40, 40};
    slot.flags = 0xC000;
    slot.multi_target = true;
    slot.hit_targets = {4};
    slot.contacts = {0, 2};
    // Compared as whole text, so names, order and number forms are all fixed: the flags appear as
    // the decimal 49152 for 0xC000, and the owner as a plain number. Reading the text back must
    // give an equal slot.
    const std::string text = codec::compact(codec::to_json(slot));
    EXPECT_EQ(text,
              R"({"model":12,"owner":3,"position":{"x":-1,"y":2,"z":70000},"offset":{"x":0,"y":-500,"z":0},)"
              R"("size":{"x":40,"y":40,"z":40},"flags":49152,"multi_target":true,"hit_targets":[4],"contacts":[0,2]})");
    const auto read = codec::read_json<Slot>(std::string_view(text));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, slot);
}

}  // namespace
}  // namespace morvek_core::morvek2::collision
