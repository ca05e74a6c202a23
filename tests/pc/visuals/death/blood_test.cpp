#include "pc/visuals/death/blood.h"

#include <gtest/gtest.h>

#include <memory>

#include "pc/visuals/interpolation.h"
#include "tests/support/actor_world.h"

namespace death_blood_test {
namespace {

namespace effects = morvek_core::effects;
namespace db = morvek_pc::visuals::death::blood;
using morvek_pc::visuals::interpolation::Frame;

constexpr uint64_t kBody = 12;  // the presented coordinate

effects::Billboard billboard(std::optional<size_t> link, int32_t x) {
    effects::Billboard out;
    out.link = link;
    out.position = {x, 0, 0};
    return out;
}

effects::Drawing drawing(std::optional<size_t> link, int16_t x) {
    effects::Drawing out;
    out.link = link;
    out.screen = {x, 0};
    return out;
}

effects::Effect spark(int32_t x) {
    effects::blood::Bleed bleed;
    bleed.position = {x, 0, 0};
    return bleed;
}

// The game: records on the body, on another node and on none.
effects::Effects game_table() {
    effects::Effects table = morvek_test::effects_with({{0, spark(1)}, {1, spark(2)}, {2, spark(3)}, {199, spark(4)}});
    table.links[0] = kBody;
    table.links[1] = 13;
    table.links[3] = kBody;  // an empty slot on the body stays empty
    table.billboards = {billboard(kBody, 1), billboard(13, 2), billboard(std::nullopt, 3), billboard(kBody, 4)};
    table.drawings = {drawing(std::nullopt, 1), drawing(kBody, 2), drawing(13, 3)};
    return table;
}

Frame frame_with(const effects::Effects& own) {
    auto shown = std::make_shared<db::Presented>();
    shown->coordinate = kBody;
    shown->effects = own;
    Frame frame;
    frame.presented = db::SharedPresented(shown);
    return frame;
}

template <typename Record, typename Key>
std::vector<int32_t> keys(const std::vector<const Record*>& list, Key key) {
    std::vector<int32_t> out;
    for (const Record* record : list) out.push_back(key(*record));
    return out;
}

int32_t slot_key(const effects::Effect* effect) {
    return effect == nullptr ? -1 : std::get<effects::blood::Bleed>(*effect).position.x;
}

TEST(DeathBloodMerge, WithoutAPresentationTheGamesListsUnchanged) {
    const effects::Effects game = game_table();
    const Frame no_blood;  // a frame without blood behaves as no frame
    for (const Frame* frame : {static_cast<const Frame*>(nullptr), &no_blood}) {
        EXPECT_EQ(keys(db::billboards(game, frame), [](auto& b) { return b.position.x; }),
                  (std::vector<int32_t>{1, 2, 3, 4}));
        EXPECT_EQ(keys(db::drawings(game, frame), [](auto& d) { return int32_t(d.screen[0]); }),
                  (std::vector<int32_t>{1, 2, 3}));
        const auto watched = db::slots(game, frame);
        ASSERT_EQ(watched.size(), 200u);  // the spare slot 200 is not watched
        EXPECT_EQ(slot_key(watched[0]), 1);
        EXPECT_EQ(slot_key(watched[1]), 2);
        EXPECT_EQ(slot_key(watched[3]), -1);
        EXPECT_EQ(slot_key(watched[199]), 4);
        EXPECT_EQ(watched[0], &*game.slots[0]);  // the game's records, not copies
    }
}

TEST(DeathBloodMerge, PresentationReplacesTheRecordsOnItsCoordinate) {
    const effects::Effects game = game_table();
    effects::Effects own = morvek_test::effects_with({{0, spark(100)}, {5, spark(105)}});
    own.billboards = {billboard(0, 100), billboard(std::nullopt, 101)};
    own.drawings = {drawing(0, 100)};
    own.links[0] = kBody;  // the presentation's own links never hide anything
    const Frame frame = frame_with(own);

    EXPECT_EQ(keys(db::billboards(game, &frame), [](auto& b) { return b.position.x; }),
              (std::vector<int32_t>{2, 3, 100, 101}));
    EXPECT_EQ(keys(db::drawings(game, &frame), [](auto& d) { return int32_t(d.screen[0]); }),
              (std::vector<int32_t>{1, 3, 100}));

    const auto watched = db::slots(game, &frame);
    ASSERT_EQ(watched.size(), 400u);
    std::vector<int32_t> held;
    for (size_t i = 0; i < watched.size(); ++i) {
        if (watched[i] != nullptr) held.push_back(int32_t(i) * 1000 + slot_key(watched[i]));
    }
    // Game slot 0 is on the body; slots 200 + k are the presentation's k.
    EXPECT_EQ(held, (std::vector<int32_t>{1002, 2003, 199004, 200100, 205105}));
}

TEST(DeathBloodMerge, ShortTablesFromARestoredStateReadAsNone) {
    effects::Effects game = game_table();
    game.slots.resize(3);
    game.links.resize(1);
    effects::Effects own;
    own.slots.resize(2);
    own.slots[1] = spark(101);
    const Frame frame = frame_with(own);
    const auto watched = db::slots(game, &frame);
    ASSERT_EQ(watched.size(), 400u);
    EXPECT_EQ(watched[0], nullptr);  // on the body
    EXPECT_EQ(slot_key(watched[1]), 2);
    EXPECT_EQ(slot_key(watched[2]), 3);
    EXPECT_EQ(watched[199], nullptr);
    EXPECT_EQ(watched[200], nullptr);
    EXPECT_EQ(slot_key(watched[201]), 101);
    EXPECT_EQ(watched[399], nullptr);

    Frame empty_pointer;
    empty_pointer.presented = db::SharedPresented();
    EXPECT_EQ(db::slots(game, &empty_pointer).size(), 200u);
}

}  // namespace
}  // namespace death_blood_test
