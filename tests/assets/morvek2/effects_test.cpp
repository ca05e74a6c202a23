/*
 * Checks two separate loads: effect sprites from three texture archives, and effect rules from
 * fixed places in the executable. Sprites are drawn into one shared image in archive order and
 * keep a list per archive, with minimum sizes that decoding checks again. Rules are copied as
 * stored, and a shift count is reduced only when it is asked for. Sprites load from either
 * edition, but rules need the Japanese disc.
 */
#include "assets/morvek2/effects.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/texture_files.h"

namespace morvek_assets::morvek2::effects {
namespace {

using edition::Edition;
using morvek_test::Morvek2Disc;
using morvek_test::ReadList;

// The image is stored row by row, 1024 texels wide, so (21, 65) is index 65 * 1024 + 21 = 66581.
uint16_t texel(const Sprites& sprites, size_t x, size_t y) { return sprites.vram.pixels[y * 1024 + x]; }

TEST(Morvek2EffectSprites, MinimumCountsAreCheckedAfterAllThreeArchives) {
    struct Case {
        size_t effects, objects, items;
        bool loads;
    };
    // The first case sits on all three minimums, and the next three each fall one short in a
    // single list. 256 is the largest count an archive may declare.
    for (const Case& c : {Case{36, 8, 65, true}, Case{35, 8, 65, false}, Case{36, 7, 65, false},
                          Case{36, 8, 64, false}, Case{256, 256, 256, true}}) {
        SCOPED_TRACE(testing::Message() << c.effects << " " << c.objects << " " << c.items);
        Morvek2Disc game;
        game.add_effect_archives(c.effects, c.objects, c.items);
        const auto files = game.files();
        const auto log = std::make_shared<ReadList>();
        const auto input = game.logged_input(files, log);
        // Drops whatever was logged while the input was being set up, so the counts below cover
        // Sprites::load alone.
        log->clear();
        const auto loaded = Sprites::load(input);
        // Holds for the failing cases too: even with 35 effects, the object and item archives must
        // have been read before the count error is given.
        for (const Archive* archive : {&kEffectArchive, &kObjectArchive, &kItemArchive})
            EXPECT_GT(morvek_test::resource_reads(input, *log, archive->folder, archive->name), 0u) << archive->name;
        if (!c.loads) {
            ASSERT_FALSE(loaded.ok());
            EXPECT_EQ(loaded.error(), "Missing Morvek 2 effect textures");
            continue;
        }
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        ASSERT_EQ(loaded->effects.size(), c.effects);
        ASSERT_EQ(loaded->objects.size(), c.objects);
        ASSERT_EQ(loaded->items.size(), c.items);
        // Entry 5 of each list in its place in the one image.
        EXPECT_EQ(loaded->objects[5].width, 4);
        EXPECT_EQ(loaded->objects[5].height, 2);
        // Entry 5 starts at x 20, and its fill starts at 5 * 8 = 40 because a 4 by 2 texture has
        // eight texels.
        EXPECT_EQ(texel(*loaded, 20, 0), 0x4000 + 40);
        // Objects lie 64 rows down and their fill is 64 higher. This texel is in the second row
        // and second column, so it adds 4 + 1 = 5.
        EXPECT_EQ(texel(*loaded, 21, 64 + 1), 0x4000 + 64 + 40 + 5);
        EXPECT_EQ(texel(*loaded, 20, 128), 0x4000 + 128 + 40);
    }
}

TEST(Morvek2EffectSprites, ArchiveFaults) {
    // Loads with the given bytes as effect.arc, beside object and item archives that meet their
    // minimums, so a failure comes from the effects. The default archive has to be removed first,
    // or the volume would hold two resources of that name.
    const auto with_effects = [](Bytes effects) {
        Morvek2Disc game;
        game.add_effect_archives(0, 8, 65);
        game.volume.resources.erase(game.volume.resources.begin());  // the empty effect.arc
        game.volume.add("o:\\cdimage\\game\\effect", "effect.arc", std::move(effects));
        const auto files = game.files();
        return Sprites::load(game.input(files));
    };
    // Past the count, any entry read would fail on its own.
    Bytes excessive = {0x01, 0x01, 0x00, 0x00};
    // The count is a little-endian 32-bit word, here 0x101 = 257, one over the limit. This message
    // shows that the count is judged before any entry is looked up.
    EXPECT_EQ(with_effects(excessive).error(), "Excessive Morvek 2 effect texture count");
    // 0x100 = 256 passes the count check, and the load then fails for another reason, since
    // nothing follows the count.
    Bytes full = {0x00, 0x01, 0x00, 0x00};
    EXPECT_NE(with_effects(full).error(), "Excessive Morvek 2 effect texture count");
    // Two bytes cannot hold the four-byte count, so the failure comes from the read itself.
    EXPECT_EQ(with_effects({0x24, 0x00}).error(), "Missing asset bytes 0+4, length 2");
    // A bad entry fails with the texture reader's message.
    Bytes bad = morvek_test::arc({Bytes(8, 0)});
    EXPECT_FALSE(with_effects(bad).ok());

    Morvek2Disc game;
    game.add_effect_archives(36, 8, 65);
    // The object archive is the second resource added, as the path in the expected message shows.
    // The effect archive stays complete, so the load gets past it.
    game.volume.resources.erase(game.volume.resources.begin() + 1);
    const auto files = game.files();
    EXPECT_EQ(Sprites::load(game.input(files)).error(),
              "Missing Morvek 2 resource o:\\cdimage\\game\\stage/objectef.arc");
}

TEST(Morvek2EffectSprites, LaterTexturesReplaceEarlierTexels) {
    Morvek2Disc game;
    game.add_effect_archives(0, 8, 65);
    game.volume.resources.erase(game.volume.resources.begin());
    std::vector<Bytes> entries;
    // Texels count up from the fill along each row. The first texture covers x 0 to 3 on rows 300
    // and 301, and the second starts at its third texel on row 301, where 0x1000 + 4 + 2 = 0x1006
    // was.
    entries.push_back(morvek_test::tim(2, {{.x = 0, .y = 300, .width = 4, .height = 2, .fill = 0x1000}}));
    entries.push_back(morvek_test::tim(2, {{.x = 2, .y = 301, .width = 4, .height = 2, .fill = 0x2000}}));
    // These bring the list to 2 + 34 = 36, the minimum for effects. They sit on row 400, clear of
    // the texels under test.
    for (int i = 0; i < 34; ++i)
        entries.push_back(morvek_test::tim(2, {{.x = 0, .y = 400, .width = 1, .height = 1, .fill = 0x3000}}));
    game.volume.add("o:\\cdimage\\game\\effect", "effect.arc", morvek_test::arc(entries));
    const auto files = game.files();
    const auto loaded = Sprites::load(game.input(files));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(texel(*loaded, 3, 300), 0x1003);  // the first's, not overlapped
    EXPECT_EQ(texel(*loaded, 2, 301), 0x2000);  // the second's over the first's 0x1006
    EXPECT_EQ(texel(*loaded, 1, 301), 0x1005);
}

TEST(Morvek2EffectSprites, EitherEditionAndDecodedCountsChecked) {
    Morvek2Disc game(Edition::Europe);
    game.add_effect_archives(36, 8, 65);
    const auto files = game.files();
    const auto loaded = Sprites::load(game.input(files));
    ASSERT_TRUE(loaded.ok()) << loaded.error();

    const auto decoded = codec::decode<Sprites>(codec::encode(*loaded));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, *loaded);
    // The loaded lists are exactly at their minimums, so removing one entry from any of them is
    // enough for decoding to refuse it.
    for (auto Sprites::*list : {&Sprites::effects, &Sprites::objects, &Sprites::items}) {
        Sprites short_list = *loaded;
        (short_list.*list).pop_back();
        EXPECT_EQ(codec::decode<Sprites>(codec::encode(short_list)).error(), "Missing Morvek 2 effect textures");
    }
}

// Builds rules whose values show up misreads: byte values of 0x80 and above that must stay
// unsigned, and spreads that are negative or need more than 16 bits. Two shifts have bits above
// the low five, so a loader that masked them early would not match.
Rules marked_rules() {
    Rules r;
    for (size_t i = 0; i < r.burn_parts.size(); ++i) r.burn_parts[i] = uint8_t(10 + i);
    for (size_t i = 0; i < r.heal_parts.size(); ++i) r.heal_parts[i] = uint8_t(200 + i);
    for (size_t row = 0; row < kSpreadRows; ++row) {
        r.spread[row] = {int32_t(row) * 100000 + 1, -int32_t(row) - 1, int32_t(row) << 20, -70000};
        r.spread_shift[row] = uint32_t(row);
    }
    // Replaces the -4 set by the loop. As a stored word this is all one bits, so it checks that
    // spreads are read as signed.
    r.spread[3][1] = -1;
    r.spread_shift[4] = 0x120;
    r.spread_shift[5] = 0x3F;
    for (size_t t = 0; t < r.byte_triples.size(); ++t)
        r.byte_triples[t] = {uint8_t(t + 1), uint8_t(0x80 + t), uint8_t(0xF0 + t)};
    return r;
}

TEST(Morvek2EffectRules, LoadReadsEveryRangeAsStored) {
    const Rules rules = marked_rules();
    Morvek2Disc game;
    game.poke_ranges(morvek_test::effect_rules(rules, 0x5A));
    const auto files = game.files();
    const auto loaded = Rules::load(game.input(files));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, rules);
    EXPECT_EQ(loaded->spread_shift[4], 0x120u);
    EXPECT_EQ(loaded->spread[3][1], -1);

    Morvek2Disc europe(Edition::Europe);
    europe.poke_ranges(morvek_test::effect_rules(rules));
    const auto european = europe.files();
    // The rules are planted on the European disc as well, so the refusal is due to the edition and
    // not to absent data.
    EXPECT_EQ(Rules::load(europe.input(european)).error(), "Native Morvek 2 effects require the Japanese disc");
}

TEST(Morvek2EffectRules, TriplesSkipEveryFourthByte) {
    // Hand-placed: each triple's bytes, then a marker that must not appear.
    Morvek2Disc game;
    game.poke_ranges(morvek_test::effect_rules(Rules{}));
    const uint8_t stored[20] = {1, 2, 3, 0xA1, 4, 5, 6, 0xA2, 7, 8, 9, 0xA3, 10, 11, 12, 0xA4, 13, 14, 15, 0xA5};
    // Must come after poke_ranges, which plants the zero triples that these bytes overwrite.
    // Triples start every four bytes, so the third begins at byte 8 with the value 7.
    game.game.poke(kTripleAddress, stored);
    const auto files = game.files();
    const auto loaded = Rules::load(game.input(files));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const std::array<std::array<uint8_t, 3>, 5> want{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}}};
    EXPECT_EQ(loaded->byte_triples, want);
}

TEST(Morvek2EffectRules, ShiftCountIsTheLowFiveBits) {
    Rules rules = marked_rules();
    // 0x120 is 256 + 32, so its low five bits are 0. 0x3F is 32 + 31, which leaves 31.
    rules.spread_shift[0] = 0x120;
    rules.spread_shift[1] = 0x3F;
    rules.spread_shift[2] = 0xFFFFFFFF;
    EXPECT_EQ(rules.spread_shift_count(0), 0u);
    EXPECT_EQ(rules.spread_shift_count(1), 31u);
    EXPECT_EQ(rules.spread_shift_count(2), 31u);
    EXPECT_EQ(rules.spread_shift_count(7), 7u);
    // Used as a shift count, even the damaged values are defined.
    EXPECT_EQ(int32_t(0x40000000) >> rules.spread_shift_count(0), 0x40000000);
    // Shifting a 32-bit value by 32 or more is undefined in C++, so callers should use the reduced
    // count and not the stored word. A negative value shifted right by 31 keeps its sign and
    // becomes -1.
    EXPECT_EQ(int32_t(-0x40000000) >> rules.spread_shift_count(1), -1);
}

TEST(Morvek2EffectRules, BinaryFormWritesTheByteArraysRaw) {
    const Rules rules = marked_rules();
    const Bytes bytes = codec::encode(rules);
    EXPECT_EQ(codec::decode<Rules>(bytes).value(), rules);
    ASSERT_GE(bytes.size(), 20u);
    // The raw bytes start at offset 0 with no length in front. The 14 burn bytes are followed
    // directly by 6 heal bytes, so the spreads begin at offset 20.
    EXPECT_TRUE(std::equal(rules.burn_parts.begin(), rules.burn_parts.end(), bytes.begin()));
    // Heal values start at 200, which would take two bytes as a varint, so this match shows that
    // they are stored one byte each.
    EXPECT_TRUE(std::equal(rules.heal_parts.begin(), rules.heal_parts.end(), bytes.begin() + 14));
    EXPECT_EQ(bytes[20], codec::zigzag<int32_t>(rules.spread[0][0]));  // 1, one varint byte
    // The 15 triple bytes close the form.
    Bytes triples;
    // Flattened in table order, three bytes per triple. The fourth byte skipped in the executable
    // has no place in the stored form, so 5 * 3 = 15 bytes remain.
    for (const auto& triple : rules.byte_triples) triples.insert(triples.end(), triple.begin(), triple.end());
    EXPECT_TRUE(std::equal(triples.begin(), triples.end(), bytes.end() - 15));
}

}  // namespace
}  // namespace morvek_assets::morvek2::effects
