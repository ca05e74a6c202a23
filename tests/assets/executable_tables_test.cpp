/*
 * Builds executable images in memory, plants tables in them and checks that the table readers
 * return the planted rows or fail with an exact message. Images come from ExeBuilder, rows from
 * TablePlanter, and read() opens an image and runs one reader on it. The failure test walks a list
 * of FailureCase entries, each joining an image, a reader reduced to a Status by status_of, and
 * the expected text. The last tests need no image: they check how the same records encode to bytes
 * and JSON. An Executable views the caller's bytes, so a buffer has to outlive the Executable made
 * from it.
 */
#include "assets/executable_tables.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec_json.h"
#include "assets/executable.h"
#include "tests/support/exe_builder.h"
#include "tests/support/json_round_trip.h"
#include "tests/support/rule_tables.h"

namespace morvek_assets::executable {
namespace {

using morvek_test::ExeBuilder;
using morvek_test::StoryRecord;
using morvek_test::TablePlanter;

constexpr uint32_t kLoad = ExeBuilder::kDefaultLoad;

// Holds only for images loaded at kLoad, and only for addresses at or above it: the subtraction is
// done in 32 bits before widening, so a lower address would wrap to a huge offset. The 2048 is the
// header in front of the loaded segment, so kLoad itself maps to offset 2048.
uint64_t file_offset(uint32_t address) { return uint64_t(address - kLoad) + 2048; }

// The file cut `extra` bytes after an address.
Bytes cut_after(Bytes file, uint32_t address, size_t extra) {
    // With extra = 23 the last byte kept is address + 22. The image must already reach that far,
    // because resize would otherwise lengthen it with zeros instead of cutting it.
    file.resize(static_cast<size_t>(file_offset(address) + extra));
    return file;
}

// The Executable lives only for this call, so the reader has to return a result that owns its
// rows. EXPECT_TRUE is used because ASSERT_TRUE contains a bare return, which does not compile in
// a function that returns a value.
template <class F>
auto read(const Bytes& file, F&& reader) {
    auto exe = Executable::create(file);
    EXPECT_TRUE(exe.ok()) << exe.error();
    return reader(*exe);
}

// The rows cover a normal entry, one with the int16 extremes, an empty name and no motions, and
// one more whose kind is lower than its predecessor's. width() and height() come from the fourth
// and fifth parameters, 400 and 1800 in the first row.
std::vector<Character> sample_characters() {
    return {
        {0, {1, 2, 3, 400, 1800}, "KELV", {{512, 7}, {0, 1}, {-2, 33}}},
        {169, {-1, -32768, 32767, 0, 0}, "", {}},
        {1, {5, 0, 0, 350, 1700}, "SHINOBI_Q", {{512, 70}}},
    };
}

TEST(CharacterTable, ReturnsThePlantedRows) {
    ExeBuilder b;
    // The second table holds a single different row at another address, so characters_at cannot
    // pass by falling back to the default table.
    TablePlanter(b).characters(sample_characters()).characters({sample_characters()[2]}, 0x80070000);
    const Bytes file = b.build();
    EXPECT_EQ(read(file, [](auto& e) { return e.characters(); }).value(), sample_characters());
    EXPECT_EQ(read(file, [](auto& e) { return e.characters_at(0x80070000); }).value(),
              std::vector<Character>{sample_characters()[2]});
    EXPECT_EQ(sample_characters()[0].width(), 400);
    EXPECT_EQ(sample_characters()[0].height(), 1800);
}

// Both pointers are unusable, so following either one before testing the kind would turn the
// expected empty list into a "before base" error.
TEST(CharacterTable, FirstKindMinusOneReadsNoPointer) {
    ExeBuilder b;
    b.poke_i16(kCharacterTableAddress, -1);
    b.poke_u32(kCharacterTableAddress + 12, 0x10);  // registry pointer below base
    b.poke_u32(kCharacterTableAddress + 16, 0x10);  // name pointer below base
    EXPECT_EQ(read(b.build(), [](auto& e) { return e.characters(); }).value(), std::vector<Character>{});
}

// 255 rows sharing one registry and one name, then `last` as record 255.
Bytes full_character_table(int16_t last) {
    ExeBuilder b;
    TablePlanter planter(b);
    const uint32_t registry = planter.place_motion_registry({{3, 4}});
    const uint32_t name = planter.place_text("GUARD");
    // kMaxCharacters is 256, so n runs from 0 to 255 and the final record takes `last` as its
    // kind. With -1 the table ends there and yields 255 rows; with 300 no end marker lies within
    // the limit and the read fails.
    for (uint32_t n = 0; n < kMaxCharacters; ++n) {
        // A record takes 24 bytes, with the kind at offset 0, the registry pointer at 12 and the
        // name pointer at 16.
        const uint32_t at = kCharacterTableAddress + 24 * n;
        b.poke_i16(at, n == kMaxCharacters - 1 ? last : int16_t(n));
        b.poke_u32(at + 12, registry);
        b.poke_u32(at + 16, name);
    }
    // A reader that went one record too far would find this marker and succeed, so it makes an
    // off-by-one in the limit visible.
    b.poke_i16(kCharacterTableAddress + 24 * kMaxCharacters, -1);  // past the limit
    return b.build();
}

TEST(CharacterTable, EndMarkerMayBeTheLastRecord) {
    auto rows = read(full_character_table(-1), [](auto& e) { return e.characters(); });
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->size(), 255u);
    // Each kept row has its index as kind, so 254 shows that record 254 was the last one returned
    // and the marker itself was dropped.
    EXPECT_EQ(rows->back().kind, 254);
    EXPECT_EQ(rows->back().name, "GUARD");
    EXPECT_EQ(rows->back().motions, (std::vector<MotionRegistration>{{3, 4}}));
}

TEST(MotionRegistry, ReturnsThePlantedRows) {
    ExeBuilder b;
    // Only -1 in the first field ends a registry. The row {-7, -1} checks that neither another
    // negative first value nor a -1 in the second field stops the reading early.
    const std::vector<MotionRegistration> rows{{512, 3}, {-7, -1}, {0, 0}};
    TablePlanter(b).motion_registry(kCommonMotionsAddress, rows).motion_registry(0x80050000, {{9, 9}});
    const Bytes file = b.build();
    EXPECT_EQ(read(file, [](auto& e) { return e.common_motions(); }).value(), rows);
    EXPECT_EQ(read(file, [](auto& e) { return e.motion_registry(0x80050000); }).value(),
              (std::vector<MotionRegistration>{{9, 9}}));
}

TEST(StageCast, ReturnsEachStagesPlantedKinds) {
    ExeBuilder b;
    // Stage 4 has a list that ends at once and must give an empty result, not an error. The -2 on
    // stage 10 is an ordinary kind, since only -1 closes a list.
    TablePlanter(b).appearance(0, {3, 7, 169}).appearance(4, {}).appearance(10, {-2, 40});
    const Bytes file = b.build();
    EXPECT_EQ(read(file, [](auto& e) { return e.appearance(0); }).value(), (std::vector<int16_t>{3, 7, 169}));
    EXPECT_EQ(read(file, [](auto& e) { return e.appearance(4); }).value(), std::vector<int16_t>{});
    EXPECT_EQ(read(file, [](auto& e) { return e.appearance(10); }).value(), (std::vector<int16_t>{-2, 40}));
}

TEST(StageCast, LastStageReadsItsPointerAtTheTablesEnd) {
    ExeBuilder b;
    TablePlanter planter(b);
    const int16_t cast[] = {55, -1};
    // The address is written out instead of being derived from kAppearanceAddress, so this test
    // pins the place of stage 10's pointer without relying on the constant or the planter's own
    // arithmetic.
    b.poke_u32(0x8008F1B4, planter.place_i16s(cast));
    EXPECT_EQ(read(b.build(), [](auto& e) { return e.appearance(10); }).value(), std::vector<int16_t>{55});
}

// A cast list whose first 127 slots hold kinds and slot 127 holds `last`.
Bytes full_cast(int16_t last) {
    ExeBuilder b;
    TablePlanter planter(b);
    std::vector<int16_t> slots(kCastSlots);
    // kCastSlots is 128, so slot k holds k + 1 and slot 126 holds 127, the last kind when `last`
    // is -1. With `last` = 128 all 128 slots hold kinds and the read has to fail, although a
    // marker follows in the next slot.
    for (size_t k = 0; k < slots.size(); ++k) slots[k] = int16_t(k + 1);
    slots.back() = last;
    slots.push_back(-1);  // slot 128: never read
    b.poke_u32(kAppearanceAddress, planter.place_i16s(slots));
    return b.build();
}

TEST(StageCast, HoldsAtMost127Kinds) {
    auto kinds = read(full_cast(-1), [](auto& e) { return e.appearance(0); });
    ASSERT_TRUE(kinds.ok()) << kinds.error();
    EXPECT_EQ(kinds->size(), 127u);
    EXPECT_EQ(kinds->back(), 127);
}

TEST(BodyTables, ReturnsThePlantedTables) {
    BodyTables tables;
    for (size_t c = 0; c < kBodyCodes; ++c) {
        // Codes 0, 5, 10 and 15 get the angle -1 and the others 256 * c, so code 4 gets 1024.
        // Every direction pair is distinct, which exposes swapped or shifted entries.
        tables.angles[c] = c % 5 == 0 ? int16_t(-1) : int16_t(256 * c);
        tables.directions[c] = {int16_t(4096 - 512 * int(c)), int16_t(-100 * int(c))};
    }
    ExeBuilder b;
    TablePlanter(b).body_tables(tables);
    EXPECT_EQ(read(b.build(), [](auto& e) { return e.body_tables(); }).value(), tables);
}

// An actor belongs to mission index key - 1, so story_actors(1) picks the rows with key 2, in
// table order. Positions are multiplied by 1000 on reading: {1, -2, 3} becomes {1000, -2000,
// 3000}. The kind -1 in the first row is plain data, because the table ends on a key of -1.
TEST(StoryActors, KeepsOneMissionsActorsInThousandsOfUnits) {
    ExeBuilder b;
    TablePlanter(b).story_actors({
        {.key = 2, .kind = -1, .position = {1, -2, 3}, .yaw = 1024, .program = 7},
        {.key = 1, .kind = 30, .position = {9, 9, 9}, .yaw = 0, .program = 1},
        {.key = 2, .kind = 44, .position = {-32, 32, 0}, .yaw = -2048, .program = -3},
        {.key = 0, .kind = 45, .position = {0, 0, 0}},
        {.key = -2, .kind = 46, .position = {0, 0, 0}},
    });
    const Bytes file = b.build();
    EXPECT_EQ(read(file, [](auto& e) { return e.story_actors(1); }).value(),
              (std::vector<StoryActor>{{-1, {1000, -2000, 3000}, 1024, 7}, {44, {-32000, 32000, 0}, -2048, -3}}));
    EXPECT_EQ(read(file, [](auto& e) { return e.story_actors(0); }).value(),
              (std::vector<StoryActor>{{30, {9000, 9000, 9000}, 0, 1}}));
    EXPECT_EQ(read(file, [](auto& e) { return e.story_actors(5); }).value(), std::vector<StoryActor>{});
    // Adding 1 to SIZE_MAX wraps to 0, which would match the planted row with key 0. The empty
    // result shows that such an index selects nothing.
    EXPECT_EQ(read(file, [](auto& e) { return e.story_actors(SIZE_MAX); }).value(), std::vector<StoryActor>{});
}

DeathEvents sample_death_events() {
    DeathEvents lists;
    // List l holds l events of kinds 0 to 3 followed by a closing event, so the sizes run from 1
    // to 6 and a mix-up between lists shows. Unlike the -1 markers of other tables, the closing
    // event carries data and stays in the list.
    for (size_t l = 0; l < lists.size(); ++l) {
        for (size_t n = 0; n < l; ++n)
            lists[l].push_back({int16_t(10 * n), int16_t(n % 4), {int16_t(-int(l)), int16_t(n)}});
        lists[l].push_back({int16_t(90 + l), kDeathEventEnd, {0, 0}});
    }
    return lists;
}

TEST(DeathEvents, ReturnsSixListsEachClosedByKindFour) {
    ExeBuilder b;
    TablePlanter(b).death_events(sample_death_events()).death_events(sample_death_events(), 0x80087C60);
    const Bytes file = b.build();
    const auto lists = read(file, [](auto& e) { return e.death_events(); });
    ASSERT_TRUE(lists.ok()) << lists.error();
    EXPECT_EQ(*lists, sample_death_events());
    EXPECT_EQ((*lists)[0].size(), 1u);  // a first event of kind 4 is the whole list
    EXPECT_EQ(read(file, [](auto& e) { return e.death_events_at(0x80087C60); }).value(), sample_death_events());
}

TEST(ControllerCommands, ReturnsThePlantedCommands) {
    // A mask list ends on the 16-bit value 0xFFFF. The values here come close to that without
    // ending anything: a first field of 65535, which is not a mask, a mask of 0 and a mask of
    // 0xFFFE.
    const std::vector<Command> commands{
        {1, {0x1000}},
        {2, {0x0010, 0x0040, 0x0010, 0x0040}},
        {65535, {0x8000, 0}},
        {7, {0xFFFE, 0x0001}},
    };
    ExeBuilder b;
    TablePlanter(b).commands(commands);
    EXPECT_EQ(read(b.build(), [](auto& e) { return e.commands(); }).value(), commands);

    ExeBuilder none;
    // A null pointer closes the command table, so one in the first slot means no commands rather
    // than an error.
    none.poke_u32(kCommandTableAddress, 0);
    EXPECT_EQ(read(none.build(), [](auto& e) { return e.commands(); }).value(), std::vector<Command>{});
}

TEST(ControllerCommands, FifthMaskFailsWithoutReadingFurther) {
    // The record's last mask ends the file: a sixth value would lie outside.
    ExeBuilder b;
    // Six 16-bit values fill the 12 bytes: 3 is the command's first field and 1, 2, 4, 8, 16 are
    // five masks. Reading on in search of an end marker would give a "Missing asset bytes" message
    // instead of the pattern error.
    const uint32_t record = 0x80098000 - 12;
    b.poke_u32(kCommandTableAddress, record).extend_to(0x80098000);
    const int16_t masks[] = {3, 1, 2, 4, 8, 16};
    b.poke_i16s(record, masks);
    const Bytes file = b.build();
    // Images are padded to whole sectors, and padding after the record would hide a read past it.
    // This confirms that the file stops exactly at the record's end.
    ASSERT_EQ(file.size(), file_offset(record) + 12);
    EXPECT_EQ(read(file, [](auto& e) { return e.commands(); }).error(), "Invalid controller command pattern");
}

// One failing read: the executable it reads and the message it must give.
struct FailureCase {
    const char* name;
    // Held as a function so that an image is built only when its case runs.
    std::function<Bytes()> file;
    std::function<Status(const Executable&)> reader;
    std::string message;
};

// The readers return results of different types; dropping the value and keeping only the error
// lets them share one signature in the case list. The reader is captured by value because the
// wrappers below outlive the lambdas they are made from.
template <class F>
std::function<Status(const Executable&)> status_of(F reader) {
    return [reader](const Executable& exe) -> Status {
        auto r = reader(exe);
        if (!r.ok()) return std::move(r).take_error();
        return {};
    };
}

const auto characters = status_of([](const Executable& e) { return e.characters(); });
const auto common_motions = status_of([](const Executable& e) { return e.common_motions(); });
const auto cast0 = status_of([](const Executable& e) { return e.appearance(0); });
const auto story0 = status_of([](const Executable& e) { return e.story_actors(0); });
const auto deaths = status_of([](const Executable& e) { return e.death_events(); });
const auto commands = status_of([](const Executable& e) { return e.commands(); });
const auto body = status_of([](const Executable& e) { return e.body_tables(); });

// A load address above a table puts that table below the image's base, which is how the "before
// base" cases are made without planting anything. file_offset does not apply to images built with
// another load address.
Bytes built(const std::function<void(ExeBuilder&, TablePlanter&)>& plant, uint32_t load = kLoad) {
    ExeBuilder b(load);
    TablePlanter planter(b);
    plant(b, planter);
    return b.build();
}

TEST(ExecutableTables, FailuresGiveTheirMessages) {
    // Where several things could fail, the expected message also fixes the order of the checks.
    // Stage 11 is read from an image based at 0x80090000, above the appearance table, so getting
    // "Invalid sound stage" shows that the index is tested before any address is used.
    const FailureCase cases[] = {
        {"character table without end", [] { return full_character_table(300); }, characters,
         "Unterminated character table"},
        {"character table before base", [] { return built([](auto&, auto&) {}, 0x80088A90); }, characters,
         "EXE address before base"},
        {"character record past the file",
         [] {
             // The kind is already -1, yet the read fails: all 24 bytes of a record are requested
             // before its kind is looked at, and only 23 remain.
             return cut_after(built([](auto& b, auto&) { b.poke_i16(kCharacterTableAddress, -1); }),
                              kCharacterTableAddress, 23);
         },
         characters,
         "Missing asset bytes " + std::to_string(file_offset(kCharacterTableAddress)) + "+24, length " +
             std::to_string(file_offset(kCharacterTableAddress) + 23)},
        {"character registry without end",
         [] {
             return built([](ExeBuilder& b, TablePlanter& p) {
                 p.characters({{4, {}, "A", {}}});
                 for (uint32_t n = 0; n < kMaxMotionRegistrations; ++n) b.poke_i16(0x80060000 + 8 * n, int16_t(n));
                 // Has to come after characters(), which writes its own registry pointer into the
                 // same field.
                 b.poke_u32(kCharacterTableAddress + 12, 0x80060000);
             });
         },
         characters, "Unterminated motion registry"},
        {"character registry before base",
         [] {
             return built([](ExeBuilder& b, TablePlanter& p) {
                 p.characters({{4, {}, "A", {}}});
                 // The registry is read before the name.
                 b.poke_u32(kCharacterTableAddress + 12, 0x8000FFF8);
                 // This pointer is bad too, but alone it would give "EXE string before base". The
                 // different message is what shows which pointer was followed first.
                 b.poke_u32(kCharacterTableAddress + 16, 0x80000000);
             });
         },
         characters, "EXE address before base"},
        {"character name before base",
         [] {
             return built([](ExeBuilder& b, TablePlanter& p) {
                 p.characters({{4, {}, "A", {}}});
                 b.poke_u32(kCharacterTableAddress + 16, 0x80000000);
             });
         },
         characters, "EXE string before base"},
        {"character name outside the file",
         [] {
             return built([](ExeBuilder& b, TablePlanter& p) {
                 p.characters({{4, {}, "A", {}}});
                 b.poke_u32(kCharacterTableAddress + 16, 0x80200000);
             });
         },
         characters, "EXE string outside file"},
        {"common registry without end",
         [] {
             return built([](ExeBuilder& b, TablePlanter&) {
                 for (uint32_t n = 0; n < kMaxMotionRegistrations; ++n)
                     b.poke_i16(kCommonMotionsAddress + 8 * n, int16_t(n));
                 b.poke_i16(kCommonMotionsAddress + 8 * kMaxMotionRegistrations, -1);  // past the limit
             });
         },
         common_motions, "Unterminated motion registry"},
        {"cast of 128 kinds", [] { return full_cast(128); }, cast0, "Unterminated stage appearance table"},
        {"cast pointer before base",
         [] { return built([](ExeBuilder& b, TablePlanter&) { b.poke_u32(kAppearanceAddress, 0x8000FFFE); }); }, cast0,
         "EXE address before base"},
        {"sound stage 11", [] { return built([](auto&, auto&) {}, 0x80090000); },
         status_of([](const Executable& e) { return e.appearance(11); }), "Invalid sound stage"},
        {"story table without end",
         [] {
             return built([](ExeBuilder& b, TablePlanter&) {
                 // Records of other missions count toward the limit too.
                 for (uint32_t n = 0; n < kMaxStoryActors; ++n)
                     b.poke_i16(kStoryActorsAddress + 14 * n, int16_t(n % 2 ? 1 : 3));
                 // Keys alternate between 3 and 1, so only half of the records belong to mission
                 // 0. A limit that counted just the matching ones would run on to this marker and
                 // succeed.
                 b.poke_i16(kStoryActorsAddress + 14 * kMaxStoryActors, -1);
             });
         },
         story0, "Unterminated story actor table"},
        {"story record past the file",
         [] {
             // The first record is complete and the closing one starts 14 bytes in. Cutting at 27
             // leaves 13 of its 14 bytes, so the failure is reported at offset +14.
             return cut_after(built([](auto&, TablePlanter& p) { p.story_actors({{.key = 1}}); }),
                              kStoryActorsAddress, 27);
         },
         story0,
         "Missing asset bytes " + std::to_string(file_offset(kStoryActorsAddress) + 14) + "+14, length " +
             std::to_string(file_offset(kStoryActorsAddress) + 27)},
        {"death list without kind 4",
         [] {
             return built([](ExeBuilder& b, TablePlanter& p) {
                 DeathEvents lists = sample_death_events();
                 lists[3].clear();
                 // Lists 0 to 2 stay valid and read normally, then list 3 offers 256 events
                 // without a closing one.
                 for (int n = 0; n < 256; ++n) lists[3].push_back({int16_t(n), 3, {0, 0}});
                 lists[3].push_back({0, kDeathEventEnd, {0, 0}});  // record 256: past the limit
                 p.death_events(lists);
                 (void)b;
             });
         },
         deaths, "Unterminated stealth death events"},
        {"death list pointer before base",
         [] {
             return built([](ExeBuilder& b, TablePlanter& p) {
                 p.death_events(sample_death_events());
                 // Pointers take 4 bytes, so offset 20 is that of list 5, the last one. The five
                 // before it are still good, and one bad list fails the whole read.
                 b.poke_u32(kDeathEventsAddress + 20, 0x10);
             });
         },
         deaths, "EXE address before base"},
        {"body tables past the file",
         [] {
             // The directions are requested as one block of 64 bytes: 16 codes with two 16-bit
             // values each. The image is first extended past the block so that the cut really
             // shortens it.
             return cut_after(built([](ExeBuilder& b, auto&) { b.extend_to(0x800867A0); }), kBodyDirectionsAddress, 63);
         },
         body,
         "Missing asset bytes " + std::to_string(file_offset(kBodyDirectionsAddress)) + "+64, length " +
             std::to_string(file_offset(kBodyDirectionsAddress) + 63)},
        {"32 commands",
         [] {
             return built([](ExeBuilder& b, TablePlanter& p) {
                 // Every one of the 32 slots gets a pointer, leaving no null within the limit. A
                 // table can therefore hold at most 31 commands.
                 std::vector<Command> many(kCommandSlots, Command{1, {2}});
                 p.commands(many);
                 (void)b;
             });
         },
         commands, "Unterminated controller command table"},
        {"command without masks",
         [] {
             return built([](ExeBuilder& b, TablePlanter& p) {
                 const int16_t record[] = {5, -1};
                 // The null in the next slot ends the table properly, so the empty mask list is
                 // the only thing that can make this read fail.
                 b.poke_u32(kCommandTableAddress, p.place_i16s(record)).poke_u32(kCommandTableAddress + 4, 0);
             });
         },
         commands, "Invalid controller command pattern"},
        {"command of five masks",
         [] {
             return built([](ExeBuilder& b, TablePlanter& p) {
                 // The end marker is present here, so five masks are refused for their number and
                 // not for a missing end.
                 const int16_t record[] = {5, 1, 2, 3, 4, 5, -1};
                 b.poke_u32(kCommandTableAddress, p.place_i16s(record)).poke_u32(kCommandTableAddress + 4, 0);
             });
         },
         commands, "Invalid controller command pattern"},
        {"command record before base",
         [] {
             return built([](ExeBuilder& b, TablePlanter& p) {
                 p.commands({{1, {2}}});
                 // Replaces the null that closed the table after one command, so a new null is
                 // needed in slot 2. The first command is valid, and the error comes from the
                 // second.
                 b.poke_u32(kCommandTableAddress + 4, 0x8000FFFF);
                 b.poke_u32(kCommandTableAddress + 8, 0);
             });
         },
         commands, "EXE address before base"},
        {"command table before base", [] { return built([](auto&, auto&) {}, 0x80086870); }, commands,
         "EXE address before base"},
    };
    for (const auto& c : cases) {
        const Bytes file = c.file();
        auto exe = Executable::create(file);
        ASSERT_TRUE(exe.ok()) << c.name << ": " << exe.error();
        const Status status = c.reader(*exe);
        // The assertions leave the test at the first case that breaks them, while a wrong message
        // is recorded and the remaining cases still run.
        ASSERT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.error(), c.message) << c.name;
    }
}

// The assertion inside returns from this helper only, so a caller that loops over records goes on
// to the next one after a failed decode.
template <class T>
void expect_round_trip(const T& value) {
    const Bytes bytes = codec::encode(value);
    auto back = codec::decode<T>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, value);
    EXPECT_EQ(morvek_test::json_round_trip(value).value(), value);
}

TEST(ExecutableTables, RecordsRoundTripThroughTheCodec) {
    for (const Character& c : sample_characters()) expect_round_trip(c);
    // These are the extreme positions a table can yield, since -32768 and 32767 are multiplied by
    // 1000 on reading.
    expect_round_trip(StoryActor{-2, {-32768000, 0, 32767000}, -1, 12});
    for (const auto& list : sample_death_events())
        for (const DeathEvent& e : list) expect_round_trip(e);
    BodyTables body;
    body.angles.fill(-1);
    body.directions[15] = {-4096, 4096};
    expect_round_trip(body);
    // Four masks are the most a command may have. 0xFFFF would end the list in an executable, but
    // here the count is stored, so it is an ordinary mask.
    expect_round_trip(Command{65535, {0xFFFF, 0, 1, 0x8000}});
}

// Varints carry seven bits per byte, low bits first. The parameter 64 zig-zags to 128 and becomes
// 80 01, and -65 to 129 and 81 01. The coordinate 1000 zig-zags to 2000, giving D0 0F, and 3999
// gives 9F 1F. Strings and registries do carry a length, as the 02 before "AB" shows.
TEST(ExecutableTables, BinaryFormsUseZigZagVarintsAndFixedArrays) {
    // i16 as zig-zag: -1 is 1, 1 is 2; the five parameters carry no count.
    EXPECT_EQ(codec::encode(Character{-1, {1, -1, 0, 64, -65}, "AB", {{-1, 2}}}),
              (Bytes{0x01, 0x02, 0x01, 0x00, 0x80, 0x01, 0x81, 0x01, 0x02, 'A', 'B', 0x01, 0x01, 0x04}));
    // Three i32 without a count; -2000 zig-zags to 3999.
    EXPECT_EQ(codec::encode(StoryActor{3, {1000, -2000, 0}, -1, 0}),
              (Bytes{0x06, 0xD0, 0x0F, 0x9F, 0x1F, 0x00, 0x01, 0x00}));
    EXPECT_EQ(codec::encode(DeathEvent{5, 4, {-3, 3}}), (Bytes{0x0A, 0x08, 0x05, 0x06}));
    // Every zero takes one byte: 16 angles plus 16 pairs of direction values, with no counts in
    // between.
    EXPECT_EQ(codec::encode(BodyTables{}).size(), 16u + 32u);
    // u16 as an unsigned varint; the pattern with its count.
    EXPECT_EQ(codec::encode(Command{65535, {0x10, 0x80}}), (Bytes{0xFF, 0xFF, 0x03, 0x02, 0x10, 0x80, 0x01}));
}

TEST(ExecutableTables, DecodedCommandsKeepOneToFourMasks) {
    // After the first field 01 comes the mask count, here 0 and then 5. Decoding applies the same
    // range and the same message as reading from an executable.
    EXPECT_EQ(codec::decode<Command>(Bytes{0x01, 0x00}).error(), "Invalid controller command pattern");
    EXPECT_EQ(codec::decode<Command>(Bytes{0x01, 0x05, 1, 2, 3, 4, 5}).error(), "Invalid controller command pattern");
    EXPECT_TRUE(codec::decode<Command>(Bytes{0x01, 0x04, 1, 2, 3, 4}).ok());
}

}  // namespace
}  // namespace morvek_assets::executable
