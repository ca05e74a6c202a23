/*
 * Exercises the collision table through its working cycle: insert binds models to slots, compute
 * refreshes positions and fills the contact rows, and result reads those rows back one contact at
 * a time. The scene and the table point at one another, model to slot and slot to model, and share
 * state through the flag bits 0x4000 (has a slot) and 0x8000 (touched), so the tests look at both
 * sides. Two randomised tests compare the table with plain loops written out here, and others feed
 * damaged or restored state and expect error messages.
 */
#include "core/collision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/printers.h"

namespace morvek_core::collision {
namespace {

using math::Matrix;
using scene::Scene;

Matrix at(int32_t x, int32_t y = 0, int32_t z = 0) {
    Matrix m;
    m.translation = {x, y, z};
    return m;
}

// A scene with `count` models under the root, each with a slot.
struct Table {
    Scene scene;
    Collision collision;
    std::vector<size_t> models;

    // The root is model 0, so models[i] is scene index i + 1 while its slot is i; the error texts
    // further down depend on that offset. Models start 10000 apart on x, which keeps them from
    // touching until a test moves them or enlarges an extent.
    explicit Table(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const size_t m = scene.add(0, at(int32_t(i) * 10000));
            models.push_back(m);
            EXPECT_EQ(collision.insert(scene, m).value(), i);
        }
    }
    // Follows the model's own slot link, so it still finds the right slot after remove has moved
    // one. The model must have a slot, since the optional is dereferenced unchecked, and the
    // reference dies when an insertion grows the vector.
    Slot& slot_of(size_t i) { return collision.slots[*scene.models[models[i]].slot]; }
};

TEST(Collision, NewTableHas80Slots) {
    const Collision c;
    ASSERT_EQ(c.slots.size(), 80u);
    EXPECT_EQ(c.used, 0u);
    EXPECT_EQ(c.delta, (std::array<int16_t, 3>{0, 0, 0}));
    EXPECT_FALSE(c.other);
    for (const Slot& s : c.slots) {
        EXPECT_FALSE(s.model);
        EXPECT_FALSE(s.owner);
        EXPECT_TRUE(s.marks.empty());
        // A row has one byte for each slot in the table, used or not, so the rows form an 80 by 80
        // grid.
        EXPECT_EQ(s.contacts, std::vector<uint8_t>(80, 0));
    }
}

TEST(Collision, InsertLinksTheModel) {
    Scene scene;
    Collision c;
    const size_t m = scene.add(0, at(0));
    // Starts with the touched bit and an unrelated low bit. Insert must clear 0x8000, set 0x4000
    // and leave the rest: 0x8001 becomes 0x4001.
    scene.models[m].flags = 0x8001;
    EXPECT_EQ(c.insert(scene, m).value(), 0u);
    EXPECT_EQ(c.used, 1u);
    EXPECT_EQ(c.slots[0].model, std::optional<size_t>(m));
    EXPECT_EQ(scene.models[m].slot, std::optional<size_t>(0));
    EXPECT_EQ(scene.models[m].flags, 0x4001);

    // A second insertion of the same model changes nothing.
    c.slots[0].kind = 5;
    const Collision before = c;
    const Scene scene_before = scene;
    EXPECT_EQ(c.insert(scene, m).value(), 0u);
    EXPECT_EQ(c, before);
    EXPECT_EQ(scene, scene_before);
}

TEST(Collision, InsertResetsAReusedSlot) {
    Table t(2);
    Slot& s = t.slot_of(1);
    s.kind = 9, s.tag = 3, s.offset = {1, 2, 3}, s.extent = {4, 5, 6}, s.marks = {7};
    s.owner = owner::Actor{2}, s.contact_count = 4, s.contacts[0] = 0x81;
    ASSERT_TRUE(t.collision.remove(t.scene, t.models[1]).ok());
    const size_t m = t.scene.add(0, at(0));
    EXPECT_EQ(t.collision.insert(t.scene, m).value(), 1u);
    Slot expected;
    expected.model = m;
    expected.contacts.assign(80, 0);
    EXPECT_EQ(t.collision.slots[1], expected);
}

TEST(Collision, The81stInsertionDoublesTheTable) {
    Table t(80);
    EXPECT_EQ(t.collision.slots.size(), 80u);
    const size_t m = t.scene.add(0, at(0));
    EXPECT_EQ(t.collision.insert(t.scene, m).value(), 80u);
    ASSERT_EQ(t.collision.slots.size(), 160u);
    // Old rows must widen along with the new slots. Slot 0 needs an entry for slot 80, and a row
    // left at 80 bytes would be indexed past its end.
    for (const Slot& s : t.collision.slots) ASSERT_EQ(s.contacts.size(), 160u);
    EXPECT_EQ(t.collision.used, 81u);
    EXPECT_FALSE(t.collision.slots[81].model);
}

TEST(Collision, RemoveMovesTheLastActiveSlotIn) {
    Table t(4);
    t.slot_of(3).kind = 33;
    // With 0x4000 set by insert the flags are now 0xC003; removal must drop both collision bits
    // and keep the low two, giving 0x0003.
    t.scene.models[t.models[1]].flags |= 0x8000 | 0x0003;
    ASSERT_TRUE(t.collision.remove(t.scene, t.models[1]).ok());
    EXPECT_EQ(t.collision.used, 3u);
    EXPECT_EQ(t.collision.slots[1].model, std::optional<size_t>(t.models[3]));
    EXPECT_EQ(t.collision.slots[1].kind, 33);
    // The moved model's link has to follow it from slot 3 to slot 1, or later lookups would land
    // on a slot outside the active range.
    EXPECT_EQ(t.scene.models[t.models[3]].slot, std::optional<size_t>(1));
    EXPECT_FALSE(t.scene.models[t.models[1]].slot);
    EXPECT_EQ(t.scene.models[t.models[1]].flags, 0x0003);

    // Removing the last active slot and a model without one.
    ASSERT_TRUE(t.collision.remove(t.scene, t.models[2]).ok());
    EXPECT_EQ(t.collision.used, 2u);
    // models[1] lost its slot above. Removing it again succeeds and must leave table and scene
    // exactly as they were.
    const Collision before = t.collision;
    const Scene scene_before = t.scene;
    ASSERT_TRUE(t.collision.remove(t.scene, t.models[1]).ok());
    EXPECT_EQ(t.collision, before);
    EXPECT_EQ(t.scene, scene_before);
}

TEST(Collision, BoxesOverlapUpToTheSumOfTheirHalfSizes) {
    struct Case {
        const char* name;
        std::array<int32_t, 3> b;  // position of box b; box a is at the origin
        bool overlap;
    };
    // Half-sizes: a (10, 20, 30), b (1, 2, 3): sums 11, 22, 33.
    const Case cases[] = {
        {"same place", {0, 0, 0}, true},
        {"touching on every axis", {11, 22, 33}, true},
        {"touching, negative side", {-11, -22, -33}, true},
        {"apart on x", {12, 0, 0}, false},
        {"apart on y", {0, 23, 0}, false},
        {"apart on z", {0, 0, -34}, false},
        // The wrapped difference |INT32_MIN| stays negative and so passes.
        {"wrapped distance", {INT32_MIN, 0, 0}, true},
    };
    for (const auto& c : cases) {
        Table t(2);
        t.scene.models[t.models[0]].set_local(at(0));
        t.scene.models[t.models[1]].set_local(at(c.b[0], c.b[1], c.b[2]));
        t.slot_of(0).extent = {10, 20, 30};
        t.slot_of(1).extent = {1, 2, 3};
        ASSERT_TRUE(t.collision.compute(t.scene).ok()) << c.name;
        EXPECT_EQ(t.slot_of(0).contact_count, c.overlap ? 1 : 0) << c.name;
        EXPECT_EQ(t.slot_of(1).contact_count, c.overlap ? 1 : 0) << c.name;
        EXPECT_EQ(bool(t.scene.models[t.models[0]].flags & 0x8000), c.overlap) << c.name;
    }
}

TEST(Collision, ContactRowsCarryTheOthersKind) {
    Table t(3);
    for (size_t i = 0; i < 3; ++i) {
        t.scene.models[t.models[i]].set_local(at(int32_t(i) * 10));
        t.slot_of(i).extent = {15, 15, 15};
    }
    // An entry is the low byte of the other slot's kind with 0x80 set: 0x1201 gives 0x81, 0x0004
    // gives 0x84 and -1 gives 0xFF. The high byte is lost.
    t.slot_of(0).kind = 0x1201;
    t.slot_of(1).kind = 0x0004;
    t.slot_of(2).kind = -1;
    ASSERT_TRUE(t.collision.compute(t.scene).ok());
    // 0 and 1 touch, 1 and 2 touch, 0 and 2 (20 apart, sum 30) touch.
    EXPECT_EQ(t.slot_of(0).contacts[1], 0x84);
    EXPECT_EQ(t.slot_of(0).contacts[2], 0xFF);
    EXPECT_EQ(t.slot_of(1).contacts[0], 0x81);
    EXPECT_EQ(t.slot_of(2).contacts[0], 0x81);
    // A slot is not paired with itself, so its own entry stays 0.
    EXPECT_EQ(t.slot_of(0).contacts[0], 0);
    EXPECT_EQ(t.slot_of(1).contact_count, 2);

    // The next pass starts from clean rows.
    t.scene.models[t.models[2]].set_local(at(1000));
    // Model 2 is now 990 from model 1, far beyond 30. Its old entries, count and touched flag have
    // to go, while the contact between 0 and 1 remains.
    ASSERT_TRUE(t.collision.compute(t.scene).ok());
    EXPECT_EQ(t.slot_of(0).contacts[2], 0);
    EXPECT_EQ(t.slot_of(0).contact_count, 1);
    EXPECT_FALSE(t.scene.models[t.models[2]].flags & 0x8000);
}

TEST(Collision, OffsetsRotateOnlyBelowTheRootsChildren) {
    Scene scene;
    Collision c;
    Matrix turned = at(1000);
    // 4096 stands for 1.0 in these rotations. The matrix sends the x axis to -z, so an offset of
    // (100, 0, 0) becomes (0, 0, -100).
    turned.rotation = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
    const size_t top = scene.add(0, turned);
    const size_t deep = scene.add(top, at(0));
    const size_t root_slot = c.insert(scene, top).value();
    const size_t deep_slot = c.insert(scene, deep).value();
    c.slots[root_slot].offset = {100, 0, 0};
    c.slots[deep_slot].offset = {100, 0, 0};
    ASSERT_TRUE(c.compute(scene).ok());
    // A direct child of the root adds its offset unturned, 1000 + 100 on x, despite its own
    // rotation. One level deeper the offset passes through the inherited rotation before the world
    // translation (1000, 0, 0) is added.
    EXPECT_EQ(c.slots[root_slot].position, (math::Vector3<int32_t>{1100, 0, 0}));
    EXPECT_EQ(c.slots[deep_slot].position, (math::Vector3<int32_t>{1000, 0, -100}));
}

TEST(Collision, SlotsWithoutTheFlagAreSkipped) {
    Table t(2);
    t.slot_of(1).extent = {20000, 10, 10};
    ASSERT_TRUE(t.collision.compute(t.scene).ok());
    ASSERT_EQ(t.slot_of(1).contact_count, 1);
    // Only the flag goes; the model's slot link and the slot's model stay, so compute has to
    // decide by the flag and not by the links.
    t.scene.models[t.models[1]].flags &= ~0x4000;
    t.slot_of(1).position = {5, 5, 5};
    ASSERT_TRUE(t.collision.compute(t.scene).ok());
    // The skipped slot keeps its last results; the other no longer sees it.
    EXPECT_EQ(t.slot_of(1).contact_count, 1);
    EXPECT_EQ(t.slot_of(1).contacts[0], 0x80);
    EXPECT_EQ(t.slot_of(1).position, (math::Vector3<int32_t>{5, 5, 5}));
    EXPECT_EQ(t.slot_of(0).contact_count, 0);
    // The row still holds 0x80, yet result answers with nothing for a model without the flag, both
    // when searching and when asked by slot number.
    EXPECT_EQ(t.collision.result(t.scene, t.models[1], false, 0).value(), std::nullopt);
    EXPECT_EQ(t.collision.result(t.scene, t.models[1], true, 0).value(), std::nullopt);
}

TEST(Collision, SearchReportsEachContactOncePerPass) {
    Table t(4);
    for (size_t i = 0; i < 4; ++i) {
        t.scene.models[t.models[i]].set_local(at(int32_t(i) * 7, -int32_t(i), 0));
        t.slot_of(i).extent = {100, 100, 100};
        t.slot_of(i).kind = int16_t(i + 1);
    }
    ASSERT_TRUE(t.collision.compute(t.scene).ok());
    std::vector<size_t> seen;
    for (;;) {
        // With false the call searches for the next unreported contact and marks it, so repeated
        // calls walk the row; with true the last argument names the slot to look at.
        auto r = t.collision.result(t.scene, t.models[1], false, 0);
        ASSERT_TRUE(r.ok()) << r.error();
        if (!*r) break;
        seen.push_back(**r);
        const auto& pos = t.collision.slots[**r].position;
        EXPECT_EQ(t.collision.other, std::optional<size_t>(t.models[**r]));
        // The delta runs from the asking model to the one found. The asking model stands at (7,
        // -1, 0), hence minus 7 and plus 1.
        EXPECT_EQ(t.collision.delta, (std::array<int16_t, 3>{int16_t(pos.x - 7), int16_t(pos.y + 1), 0}));
    }
    EXPECT_EQ(seen, (std::vector<size_t>{0, 2, 3}));
    EXPECT_EQ(t.slot_of(1).contacts[2], 0x83 + 0x40);

    // By number, a reported contact is found again; an empty entry is not.
    EXPECT_EQ(t.collision.result(t.scene, t.models[0], true, 3).value(), std::optional<size_t>(3));
    // Slot 0's entry for itself is empty, and slot 4 is unused but inside the row. Both give no
    // contact and no error.
    EXPECT_EQ(t.collision.result(t.scene, t.models[0], true, 0).value(), std::nullopt);
    EXPECT_EQ(t.collision.result(t.scene, t.models[0], true, 4).value(), std::nullopt);
    // The next pass makes every contact new again.
    ASSERT_TRUE(t.collision.compute(t.scene).ok());
    EXPECT_EQ(t.collision.result(t.scene, t.models[1], false, 0).value(), std::optional<size_t>(0));
}

TEST(Collision, ReportMarkIsAddedToTheEntry) {
    Table t(2);
    t.slot_of(0).extent = {20000, 10, 10};
    t.slot_of(1).kind = 0x44;  // its low byte already carries 0x40
    ASSERT_TRUE(t.collision.compute(t.scene).ok());
    ASSERT_EQ(t.slot_of(0).contacts[1], 0xC4);
    // The search counts it but sees it as reported.
    EXPECT_EQ(t.collision.result(t.scene, t.models[0], false, 0).value(), std::nullopt);
    // By number it is found, and the added mark wraps the byte.
    EXPECT_EQ(t.collision.result(t.scene, t.models[0], true, 1).value(), std::optional<size_t>(1));
    // 0xC4 + 0x40 is 0x104, kept as 0x04. Setting the bit with an OR would leave 0xC4, so the
    // expected byte tells the two apart.
    EXPECT_EQ(t.slot_of(0).contacts[1], 0x04);
}

TEST(Collision, SearchStopsAtTheContactCount) {
    Table t(3);
    t.slot_of(0).contacts[1] = 0x81;
    t.slot_of(0).contacts[2] = 0x82;
    t.slot_of(0).contact_count = 1;
    EXPECT_EQ(t.collision.result(t.scene, t.models[0], false, 0).value(), std::optional<size_t>(1));
    // Entry 1 now carries the mark but still uses up the count of 1, so the search ends before
    // reaching the unreported entry 2.
    EXPECT_EQ(t.collision.result(t.scene, t.models[0], false, 0).value(), std::nullopt);
}

// Rows long and short, sparse and full, with reported and wrapped entries
// and counts below, at and above the row's: the search finds what a plain
// walk over the entries finds and marks the same entry.
TEST(Collision, SearchAgreesWithThePlainWalkOverLongRows) {
    std::mt19937 random(35);
    for (int round = 0; round < 3000; ++round) {
        const size_t count = size_t(random() % 41) + 2;
        Table t(count);
        Slot& slot = t.slot_of(0);
        const uint32_t density = random() % 5;
        for (size_t j = 0; j < count; ++j) {
            const uint32_t r = random();
            slot.contacts[j] = r % 8 < density ? uint8_t(0x80 | ((r >> 8) & 0x7F)) : 0;
            // Now and then the entry becomes an arbitrary byte, which may lack 0x80 or be 0. The
            // search goes by non-zero, not by the contact bit.
            if (r % 13 == 0) slot.contacts[j] = uint8_t(r >> 16);
        }
        const int64_t entries = std::count_if(slot.contacts.begin(), slot.contacts.begin() + count,
                                              [](uint8_t c) { return c != 0; });
        // Counts run from -1 up to three more than the entries present, or the same around half of
        // them, so the limit falls before, inside and after the row's entries.
        slot.contact_count = int32_t(int64_t(random() % 5) - 1 + (random() % 2 ? entries : entries / 2));
        for (int query = 0; query < 4; ++query) {
            std::vector<uint8_t> row = slot.contacts;
            std::optional<size_t> expected;
            int64_t seen = 0;
            for (size_t j = 0; j < count && !expected; ++j) {
                if (row[j] == 0) continue;
                // Reported entries count toward the limit as well, because the counter goes up
                // before the mark is looked at. A count of 0 or -1 stops at the first entry.
                if (++seen > slot.contact_count) break;
                if (!(row[j] & kReported)) expected = j;
            }
            if (expected) row[*expected] = uint8_t(row[*expected] + kReported);
            const auto got = t.collision.result(t.scene, t.models[0], false, 0);
            ASSERT_TRUE(got.ok()) << got.error();
            ASSERT_EQ(*got, expected) << "round " << round << " query " << query;
            ASSERT_EQ(slot.contacts, row) << "round " << round << " query " << query;
        }
    }
}

TEST(Collision, Failures) {
    {
        Table t(2);
        t.collision.slots[1].model.reset();
        EXPECT_EQ(t.collision.compute(t.scene).error(), "Unbound conflict slot");
    }
    {
        Table t(2);
        // No model 99 exists, so the position of this one cannot be worked out and compute returns
        // the failure.
        t.scene.models[t.models[1]].parent = 99;
        t.scene.models[t.models[1]].tick = 0;
        EXPECT_EQ(t.collision.compute(t.scene).error(), "Missing coordinate");
    }
}

// Indices that arrive from a restored state are checked, never followed blindly.
TEST(Collision, BadIndicesFromStateAreMessages) {
    Table t(2);
    const size_t outside = t.scene.models.size();
    EXPECT_EQ(t.collision.insert(t.scene, outside).error(), "Collision model 3 outside the scene's 3 models");
    EXPECT_EQ(t.collision.remove(t.scene, outside + 5).error(), "Collision model 8 outside the scene's 3 models");
    EXPECT_EQ(t.collision.result(t.scene, outside, false, 0).error(), "Collision model 3 outside the scene's 3 models");

    t.scene.models[t.models[0]].slot = 500;
    EXPECT_EQ(t.collision.insert(t.scene, t.models[0]).error(), "Model 1 names missing collision slot 500");
    EXPECT_EQ(t.collision.result(t.scene, t.models[0], false, 0).error(), "Model 1 names missing collision slot 500");

    Table u(2);
    u.collision.slots[0].model = 40;
    EXPECT_EQ(u.collision.compute(u.scene).error(), "Collision model 40 outside the scene's 3 models");
    EXPECT_EQ(u.collision.remove(u.scene, u.models[1]).ok(), true);  // slot 1 is the last: nothing moves
    Table v(2);
    v.collision.slots[1].model = 40;
    // Removing from slot 0 would move slot 1 down and update model 40. That index is checked
    // first, so the failure leaves the table as it was.
    EXPECT_EQ(v.collision.remove(v.scene, v.models[0]).error(), "Collision model 40 outside the scene's 3 models");
    EXPECT_EQ(v.collision.used, 2u);  // refused before anything moved

    Table w(1);
    w.collision.used = 81;
    EXPECT_EQ(w.collision.compute(w.scene).error(), "Collision table uses 81 of 80 slots");
}

TEST(Collision, DecodedTablesAreChecked) {
    const auto round = [](const Collision& c) {
        return morvek_assets::codec::decode<Collision>(morvek_assets::codec::encode(c));
    };
    Table t(3);
    ASSERT_TRUE(t.collision.compute(t.scene).ok());
    auto back = round(t.collision);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, t.collision);

    Collision short_row = t.collision;
    // Slot 5 is not in use here, yet its row length is checked too: 3 entries cannot cover 80
    // slots.
    short_row.slots[5].contacts.resize(3);
    EXPECT_EQ(round(short_row).error(), "Collision slot 5 has 3 contact entries for 80 slots");
    Collision overused = t.collision;
    overused.used = 81;
    EXPECT_EQ(round(overused).error(), "Collision table uses 81 of 80 slots");
    Collision empty = t.collision;
    empty.slots.clear();
    // With used left at 3 the count would be out of range as well; 0 leaves the missing slots as
    // the one error.
    empty.used = 0;
    EXPECT_EQ(round(empty).error(), "Collision table has no slots");
}

TEST(Collision, SlotBinaryForm) {
    Slot s;
    s.model = 2;
    s.owner = owner::Actor{5};
    // Signed numbers fold negatives in between: -1 is written as 1 and 1 as 2, which is why
    // contact_count shows as 0x02.
    s.kind = -1;
    s.tag = 0xAA;
    s.marks = {1};
    s.contact_count = 1;
    s.contacts = {0, 0x81};
    const std::vector<uint8_t> expected = {
        0x01, 0x02,              // model
        0x01, 0x00, 0x05,        // owner: present, form 0, the number
        0x00, 0x00, 0x00,        // position
        0x00, 0x00, 0x00,        // offset
        0x00, 0x00, 0x00,        // extent
        0x01,                    // kind -1
        0xAA,                    // tag
        0x01, 0x01,              // marks
        0x02,                    // contact_count
        0x02, 0x00, 0x81,        // contacts
    };
    EXPECT_EQ(morvek_assets::codec::encode(s), expected);
    s.owner = owner::Scenery{};
    auto bytes = morvek_assets::codec::encode(s);
    // The model takes bytes 0 and 1, so the owner begins at 2. Scenery is form 1 and has no number
    // after it.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 2, bytes.begin() + 4), (std::vector<uint8_t>{0x01, 0x01}));
    EXPECT_EQ(morvek_assets::codec::decode<Slot>(bytes).value(), s);

    const auto json = morvek_assets::codec::to_json(s);
    // An owner without data becomes a bare name in JSON; one with data becomes an object keyed by
    // the name.
    EXPECT_EQ(json["owner"].dump(), R"("Scenery")");
    EXPECT_EQ(morvek_assets::codec::read_json<Slot>(morvek_assets::codec::compact(json)).value(), s);
    s.owner = owner::Actor{5};
    EXPECT_EQ(morvek_assets::codec::to_json(s)["owner"].dump(), R"({"Actor":{"index":5}})");
}

TEST(Collision, SameInputsGiveTheSameTableAfterRestore) {
    auto step = [](Table& t, int i) {
        for (size_t k = 0; k < t.models.size(); ++k)
            t.scene.models[t.models[k]].set_local(at(int32_t((k * 37 + size_t(i) * 11) % 300), 0, int32_t(k % 3)));
        EXPECT_TRUE(t.collision.compute(t.scene).ok());
        std::vector<size_t> found;
        // Drains the contacts of one model, chosen in turn by i. The marks this leaves are part of
        // the compared state.
        while (auto r = t.collision.result(t.scene, t.models[size_t(i) % t.models.size()], false, 0).value())
            found.push_back(*r);
        t.scene.finish_tick();
        return found;
    };
    Table a(12);
    for (size_t k = 0; k < 12; ++k) a.slot_of(k).extent = {40, 40, 40};
    for (int i = 0; i < 5; ++i) step(a, i);
    Table b(0);
    b.models = a.models;
    b.scene = morvek_assets::codec::decode<Scene>(morvek_assets::codec::encode(a.scene)).value();
    b.collision = morvek_assets::codec::decode<Collision>(morvek_assets::codec::encode(a.collision)).value();
    for (int i = 5; i < 20; ++i) EXPECT_EQ(step(a, i), step(b, i)) << i;
    EXPECT_EQ(a.collision, b.collision);
    EXPECT_EQ(a.scene, b.scene);
}

// The pair test against the plain walk over every pair, on random tables:
// clustered and wrapping coordinates, negative and extreme half-sizes, slots
// without the flag and stale rows; tables small, odd-sized and too large for
// the stack copy.
TEST(Collision, PairsMatchThePlainWalkOverEveryPair) {
    std::mt19937 rng(35);
    const auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const auto coordinate = [&]() -> int32_t {
        switch (pick(0, 5)) {
        case 0: return pick(INT32_MAX - 300, INT32_MAX);
        case 1: return pick(INT32_MIN, INT32_MIN + 300);
        case 2: return pick(0, 1) != 0 ? 0 : INT32_MIN;  // a difference of exactly INT32_MIN
        default: return pick(-300, 300);
        }
    };
    // Negative half-sizes can make a sum below zero, which no ordinary distance meets; only the
    // wrapped INT32_MIN still passes.
    const auto extent = [&]() -> int16_t {
        switch (pick(0, 7)) {
        case 0: return int16_t(pick(-200, 0));
        case 1: return pick(0, 1) != 0 ? INT16_MAX : INT16_MIN;
        default: return int16_t(pick(0, 200));
        }
    };
    const auto overlap = [](int32_t a, int32_t b, int32_t e) {
        // Unsigned arithmetic wraps without undefined behaviour. INT32_MAX and INT32_MIN come out
        // 1 apart, so boxes at opposite ends of the range can touch; a difference of 0x80000000
        // negates to itself and reads as INT32_MIN.
        const uint32_t d = uint32_t(b) - uint32_t(a);
        const int32_t distance = int32_t(int32_t(d) < 0 ? 0u - d : d);
        return distance <= e;
    };
    int64_t contacts = 0, apart = 0;
    for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{4}, size_t{5}, size_t{23}, size_t{80},
                               size_t{150}, size_t{320}, size_t{330}}) {
        for (int round = 0; round < 6; ++round) {
            Table t(count);
            for (size_t i = 0; i < count; ++i) {
                t.scene.models[t.models[i]].set_local(at(coordinate(), coordinate(), coordinate()));
                Slot& s = t.slot_of(i);
                s.extent = {extent(), extent(), extent()};
                s.kind = int16_t(pick(INT16_MIN, INT16_MAX));
                // Stale counts and rows are planted before the pass: compute must clear them for
                // flagged slots and leave them alone for the others.
                s.contact_count = pick(-5, 5);
                for (uint8_t& e : s.contacts) e = uint8_t(pick(0, 3) == 0 ? pick(0, 255) : 0);
                uint16_t& flags = t.scene.models[t.models[i]].flags;
                if (pick(0, 9) == 0) flags = uint16_t(flags & ~scene::kHasSlot);
                if (pick(0, 1) != 0) flags = uint16_t(flags | scene::kTouched);
            }
            Collision expected = t.collision;
            Scene expected_scene = t.scene;
            const auto live = [&](size_t i) {
                return (expected_scene.models[*expected.slots[i].model].flags & scene::kHasSlot) != 0;
            };
            // The clearing needs a loop of its own. Done inside the pair loop, it would wipe
            // entries an earlier slot had already written into a later one.
            for (size_t i = 0; i < count; ++i) {
                if (!live(i)) continue;
                Slot& s = expected.slots[i];
                // These models hang directly from the root and have no offset, so the local
                // translation is the position.
                const auto& at = expected_scene.models[*s.model].local.translation;
                s.position = {at.x, at.y, at.z};
                std::fill(s.contacts.begin(), s.contacts.end(), uint8_t{0});
                s.contact_count = 0;
                expected_scene.models[*s.model].flags &= uint16_t(~scene::kTouched);
            }
            for (size_t i = 0; i < count; ++i) {
                for (size_t j = i + 1; j < count; ++j) {
                    if (!live(i) || !live(j)) continue;
                    Slot& a = expected.slots[i];
                    Slot& b = expected.slots[j];
                    if (!overlap(a.position.y, b.position.y, a.extent[1] + b.extent[1]) ||
                        !overlap(a.position.z, b.position.z, a.extent[2] + b.extent[2]) ||
                        !overlap(a.position.x, b.position.x, a.extent[0] + b.extent[0])) {
                        ++apart;
                        continue;
                    }
                    ++contacts;
                    a.contacts[j] = uint8_t(uint8_t(b.kind) | kContact);
                    b.contacts[i] = uint8_t(uint8_t(a.kind) | kContact);
                    a.contact_count += 1;
                    b.contact_count += 1;
                    expected_scene.models[*a.model].flags |= scene::kTouched;
                    expected_scene.models[*b.model].flags |= scene::kTouched;
                }
            }
            ASSERT_TRUE(t.collision.compute(t.scene).ok());
            ASSERT_EQ(t.collision, expected) << count << " bodies, round " << round;
            ASSERT_EQ(t.scene, expected_scene) << count << " bodies, round " << round;
        }
    }
    // Both outcomes are well represented.
    EXPECT_GT(contacts, 1000);
    EXPECT_GT(apart, 1000);
}

}  // namespace
}  // namespace morvek_core::collision
