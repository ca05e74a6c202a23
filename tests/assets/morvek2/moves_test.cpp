/*
 * Tests the Brennomar moveset document in three respects: its validation, its JSON form and its
 * import from planted disc files. brennomar_moves() gives the expected document and
 * brennomar_files() the file contents that must produce it, so the two have to change together.
 * The table-driven tests take a fresh copy for a row, apply one change, and then expect either
 * success or an exact error text. import_files() carries the import cases from file records,
 * through a built disc, to the resulting Moves.
 */
#include "assets/morvek2/moves.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/morvek2/model.h"
#include "tests/support/brennomar_moves.h"
#include "tests/support/clip_builder.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2 {
namespace {

using morvek_test::brennomar_files;
using morvek_test::brennomar_moves;
using morvek_test::BrennomarFiles;
using morvek_test::key;
using morvek_test::Morvek2Disc;

// The fault table starts from this set. If it stopped being valid, a row could be refused for a
// reason other than the one it names.
TEST(BrennomarMoves, TheBuiltSetIsValid) { EXPECT_TRUE(brennomar_moves().validate().ok()); }

// One row is one change, made in place on a copy of the valid document. The message is compared as
// a whole string, so rewording an error in validate() means editing the rows as well.
struct Fault {
    const char* what;
    std::function<void(Moves&)> change;
    const char* message;  // nullptr: still valid
};

// The format and the number of moves are judged for the whole set and share one general message,
// while a fault inside a move names it by clip number in hex. Order counts too: with the first two
// moves swapped, the error names 0xb8, the number expected in slot 0.
TEST(BrennomarMoves, ValidateRefusesEachFault) {
    // Several limits are tested from both sides. Attack 0 has a clip of 20 frames, so a hit ending
    // at 20 passes and one ending at 21 is refused. A bone track must reach the end of the clip
    // but may run past it: a last key at 19 is too early, 240 is accepted and 241 is not. Power
    // 100 passes, while 0 and 101 fail.
    const Fault faults[] = {
        {"format", [](Moves& m) { m.format = "morvek2-brennomar-v2"; }, "Not a supported Brennomar moveset"},
        {"11 moves", [](Moves& m) { m.attacks.pop_back(); }, "Not a supported Brennomar moveset"},
        {"13 moves", [](Moves& m) { m.attacks.push_back(m.attacks[0]); }, "Not a supported Brennomar moveset"},
        {"swapped pair", [](Moves& m) { std::swap(m.attacks[0], m.attacks[1]); }, "Invalid Brennomar attack 0xb8"},
        {"hit timing of another clip", [](Moves& m) { m.attacks[2].attack.clip = 0x04BE; },
         "Invalid Brennomar attack 0x4bd"},
        {"no frames", [](Moves& m) { m.attacks[0].clip.duration = 0; }, "Invalid Brennomar attack 0xb8"},
        {"121 frames", [](Moves& m) { m.attacks[0].clip.duration = 121; }, "Invalid Brennomar attack 0xb8"},
        {"14 bones", [](Moves& m) { m.attacks[0].clip.bones.pop_back(); }, "Invalid Brennomar attack 0xb8"},
        {"part 10", [](Moves& m) { m.attacks[0].part = 10; }, "Invalid Brennomar attack 0xb8"},
        {"secondary equals part", [](Moves& m) { m.attacks[1].secondary_part = 9; }, "Invalid Brennomar attack 0xb9"},
        {"secondary 11", [](Moves& m) { m.attacks[1].secondary_part = 11; }, "Invalid Brennomar attack 0xb9"},
        {"secondary 14", [](Moves& m) { m.attacks[1].secondary_part = 14; }, nullptr},
        {"power 0", [](Moves& m) { m.attacks[0].attack.power = 0; }, "Invalid Brennomar attack 0xb8"},
        {"power 101", [](Moves& m) { m.attacks[0].attack.power = 101; }, "Invalid Brennomar attack 0xb8"},
        {"power 100", [](Moves& m) { m.attacks[0].attack.power = 100; }, nullptr},
        {"hit ends after the clip", [](Moves& m) { m.attacks[0].attack.end = 21; }, "Invalid Brennomar attack 0xb8"},
        {"hit ends with the clip", [](Moves& m) { m.attacks[0].attack.end = 20; }, nullptr},
        {"hit starts at 0", [](Moves& m) { m.attacks[0].attack.start = 0; }, "Invalid Brennomar attack 0xb8"},
        {"empty hit", [](Moves& m) { m.attacks[0].attack.start = 10; }, "Invalid Brennomar attack 0xb8"},
        {"combo after the clip", [](Moves& m) { m.attacks[0].attack.combo = 21; }, "Invalid Brennomar attack 0xb8"},
        {"negative steering", [](Moves& m) { m.attacks[0].attack.steering = -1; }, "Invalid Brennomar attack 0xb8"},
        {"a trail", [](Moves& m) { m.attacks[0].attack.trail_end = 4; }, "Invalid Brennomar attack 0xb8"},
        {"empty root", [](Moves& m) { m.attacks[11].clip.root.clear(); }, "Invalid Brennomar motion track 0xbe"},
        {"track from frame 1", [](Moves& m) { m.attacks[0].clip.bones[14].front().time = 1; },
         "Invalid Brennomar motion track 0xb8"},
        {"track ends early", [](Moves& m) { m.attacks[0].clip.bones[3].back().time = 19; },
         "Invalid Brennomar motion track 0xb8"},
        {"track ends at 240", [](Moves& m) { m.attacks[0].clip.bones[3].back().time = 240; }, nullptr},
        {"track ends at 241", [](Moves& m) { m.attacks[0].clip.bones[3].back().time = 241; },
         "Invalid Brennomar motion track 0xb8"},
        {"repeated key time", [](Moves& m) { m.attacks[0].clip.root.insert(m.attacks[0].clip.root.begin(), key(0, 0, 0, 0)); },
         "Invalid Brennomar motion track 0xb8"},
        {"no rest yaw", [](Moves& m) { m.rest_yaw.reset(); }, nullptr},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        // A new copy for the row keeps the damage of earlier rows out of it.
        Moves moves = brennomar_moves();
        f.change(moves);
        const Status result = moves.validate();
        if (f.message)
            EXPECT_EQ(result.error(), f.message);
        else
            EXPECT_TRUE(result.ok()) << result.error();
    }
}

TEST(BrennomarMoves, JsonLeavesOutAbsentOptions) {
    Moves moves = brennomar_moves();
    moves.rest_yaw.reset();
    const codec::Json j = codec::to_json(moves);
    // An absent option has no key at all, not a null. Attack 0 has no second part and attack 1 has
    // part 12, so both forms are seen.
    EXPECT_FALSE(j.contains("rest_yaw"));
    EXPECT_FALSE(j["attacks"][0].contains("secondary_part"));
    EXPECT_EQ(j["attacks"][1]["secondary_part"], 12);
    // Comparing whole documents shows that a missing key comes back as an absent option. The text
    // is a temporary that lives until the end of this statement, long enough for the view to be
    // read.
    const auto back = codec::read_json<Moves>(std::string_view(codec::to_json_text(moves)));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, moves);

    moves.rest_yaw = -512;
    const auto with_yaw = codec::read_json<Moves>(std::string_view(codec::to_json_text(moves)));
    ASSERT_TRUE(with_yaw.ok()) << with_yaw.error();
    EXPECT_EQ(with_yaw->rest_yaw, -512);
}

TEST(BrennomarMoves, JsonReaderErrors) {
    // The array form stands for the fields in order; a short document is
    // read, and the check is left to the moves file's reader.
    const auto short_form = codec::read_json<Moves>(std::string_view(R"(["morvek2-brennomar-v1", []])"));
    ASSERT_TRUE(short_form.ok()) << short_form.error();
    EXPECT_EQ(short_form->format, "morvek2-brennomar-v1");
    // The format is right, so what fails here is the empty attack list.
    EXPECT_EQ(short_form->validate().error(), "Not a supported Brennomar moveset");
    // Columns count from 1 and mark where the reader noticed the trouble. That a field is missing
    // is known only at the closing brace, the 15th character here.
    EXPECT_EQ(codec::read_json<Moves>(std::string_view(R"({"attacks": []})")).error(),
              "missing field `format` at line 1 column 15");
    EXPECT_EQ(codec::read_json<Moves>(std::string_view("3")).error(),
              "invalid type: integer `3`, expected struct Moves at line 1 column 1");
    EXPECT_EQ(codec::read_json<Moves>(std::string_view(R"({"format": "x", "attacks": [7]})")).error(),
              "invalid type: integer `7`, expected struct Move at line 1 column 29");
    // A repeated key is refused once its name has been read, before its value: column 24 is the
    // closing quote of the second name.
    EXPECT_EQ(codec::read_json<Moves>(std::string_view(R"({"format": "a", "format": "b", "attacks": []})")).error(),
              "duplicate field `format` at line 1 column 24");
}

// Builds a disc holding the two files and runs the import over it. The disc and its file list are
// locals that end with this function, so the result has to stand without them.
Result<Moves> import_files(const BrennomarFiles& files, size_t trailing = 0) {
    Morvek2Disc game;
    game.add_brennomar(morvek_test::mot(files.mot), morvek_test::attack_table(files.attacks, trailing));
    const auto disc = game.files();
    return import(game.input(disc));
}

TEST(BrennomarImport, GivesTheDocumentThePlantedFilesHold) {
    const auto moves = import_files(brennomar_files());
    ASSERT_TRUE(moves.ok()) << moves.error();
    EXPECT_EQ(*moves, brennomar_moves());
    EXPECT_TRUE(moves->validate().ok());

    // Bones take their joints by the character root table; joint 15 is
    // never used.
    BrennomarFiles distinct = brennomar_files();
    Moves expected = brennomar_moves();
    for (size_t k = 0; k < kBrennomarMoves; ++k) {
        // The second key of a joint gets a value that identifies the joint: joint 4 holds 1004, so
        // a bone whose root entry is 4 must come out with 1004. A mix-up between joint order and
        // bone order then shows as a mismatch.
        auto& joints = distinct.mot.clips[k].joints;
        for (size_t j = 0; j < joints.size(); ++j) joints[j][1].value[0] = int16_t(1000 + j);
        for (size_t bone = 0; bone < kMoveBones; ++bone)
            expected.attacks[k].clip.bones[bone][1].value[0] = int16_t(1000 + kCharacterRoots[bone]);
    }
    EXPECT_EQ(import_files(distinct).value(), expected);
}

TEST(BrennomarImport, EdgeCases) {
    struct Case {
        const char* what;
        std::function<void(BrennomarFiles&)> change;
        const char* message;  // nullptr: imports
    };
    const auto padded_slots = [](size_t count) {
        // The 13 clips, then the first one again until `count` slots.
        std::vector<size_t> slots;
        // A count of 15 gives slots 0 to 12, then 0 and 0. The repeats don't alter the result,
        // because the first record of a number wins, so the rows using this test the table's
        // length alone: 1,023 slots can be followed by the closing 0 in time, 1,024 cannot.
        for (size_t i = 0; i < count; ++i) slots.push_back(i < 13 ? i : 0);
        return slots;
    };
    // The mask has a bit for each striking joint, and one or two joints with known parts are
    // accepted. An unmapped joint spoils the mask even beside a mapped one. Joints 12 and 13 are
    // mapped, so they get past the mask check and are refused later by the validation of the move.
    // A skeleton of 15 joints is enough because joint 15 is not used.
    const Case cases[] = {
        {"11 moves on the disc", [](BrennomarFiles& f) { f.mot.clips.erase(f.mot.clips.begin() + 11); },
         "Missing Brennomar clip 0xbe"},
        {"two moves swapped in both files",
         [](BrennomarFiles& f) {
             // Moves are looked up by number and placed in the document's own order, so their
             // order on the disc has no effect.
             std::swap(f.mot.clips[0], f.mot.clips[1]);
             std::swap(f.attacks[0], f.attacks[1]);
         },
         nullptr},
        {"the first record of a number wins",
         [](BrennomarFiles& f) {
             f.mot.clips.push_back(f.mot.clips[2]);
             // The added copies are spoiled on purpose. A clip without frames or a hit without
             // power would be refused, so the import can succeed only by taking the earlier
             // records.
             f.mot.clips.back().frames = 0;
             f.attacks.push_back(f.attacks[2]);
             f.attacks.back().power = 0;
         },
         nullptr},
        {"last key at the duration", [](BrennomarFiles& f) { f.mot.clips[5].joints[4].back().time = 20; }, nullptr},
        {"last key at 241", [](BrennomarFiles& f) { f.mot.clips[5].joints[4].back().time = 241; },
         "Invalid Brennomar motion track 0xbb"},
        {"bit 15 alone", [](BrennomarFiles& f) { f.attacks[3].mask = 1u << 15; },
         "Unsupported Brennomar striking limbs"},
        {"three striking joints", [](BrennomarFiles& f) { f.attacks[3].mask = 1u << 8 | 1u << 13 | 1u << 14; },
         "Unsupported Brennomar striking limbs"},
        {"a mapped and an unmapped joint", [](BrennomarFiles& f) { f.attacks[3].mask = 1u << 8 | 1u << 20; },
         "Unsupported Brennomar striking limbs"},
        {"no striking joint", [](BrennomarFiles& f) { f.attacks[3].mask = 0; }, "Unsupported Brennomar striking limbs"},
        {"joints 12 and 13: parts 10 and 11", [](BrennomarFiles& f) { f.attacks[0].mask = 1u << 12 | 1u << 13; },
         "Invalid Brennomar attack 0xb8"},
        {"1,023 clips, then 0", [&](BrennomarFiles& f) { f.mot.slots = padded_slots(1023); }, nullptr},
        {"1,024 slots", [&](BrennomarFiles& f) { f.mot.slots = padded_slots(1024); },
         "Unterminated Morvek 2 motion table"},
        {"a missing clip", [](BrennomarFiles& f) { f.mot.clips.erase(f.mot.clips.begin() + 2); },
         "Missing Brennomar clip 0x4bd"},
        {"no idle motion", [](BrennomarFiles& f) { f.mot.clips.pop_back(); }, "Missing Brennomar idle motion"},
        {"a missing hit timing", [](BrennomarFiles& f) { f.attacks.erase(f.attacks.begin() + 7); },
         "Missing Brennomar hit timing 0x4c0"},
        {"14 joints", [](BrennomarFiles& f) { f.mot.clips[1].joints.resize(14); },
         "Unexpected Brennomar skeleton or duration"},
        {"15 joints", [](BrennomarFiles& f) { f.mot.clips[1].joints.resize(15); }, nullptr},
        {"17 joints", [](BrennomarFiles& f) { f.mot.clips[1].joints.resize(17, f.mot.clips[0].joints[0]); },
         "Unexpected Brennomar skeleton or duration"},
        {"no frames", [](BrennomarFiles& f) { f.mot.clips[1].frames = 0; },
         "Unexpected Brennomar skeleton or duration"},
        {"121 frames", [](BrennomarFiles& f) { f.mot.clips[1].frames = 121; },
         "Unexpected Brennomar skeleton or duration"},
        {"a blend past the sweep", [](BrennomarFiles& f) { f.mot.clips[1].blend = 129; },
         "Morvek 2 motion blend exceeds Dravel range"},
        {"a track from frame 1", [](BrennomarFiles& f) { f.mot.clips[1].joints[2][0].time = 1; },
         "AMD track does not begin at zero"},
        {"a hit of power 0", [](BrennomarFiles& f) { f.attacks[5].power = 0; }, "Invalid Brennomar attack 0xbb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrennomarFiles files = brennomar_files();
        c.change(files);
        const auto moves = import_files(files);
        if (c.message) {
            EXPECT_EQ(moves.error(), c.message);
        } else {
            ASSERT_TRUE(moves.ok()) << moves.error();
            // An accepted row must give the same document as the unchanged files, which shows that
            // the difference on the disc does not matter.
            EXPECT_EQ(*moves, brennomar_moves());
        }
    }
}

TEST(BrennomarImport, TheAttackTableAndTheFilesThemselves) {
    // A record cut short at the end of the table is not read.
    BrennomarFiles files = brennomar_files();
    const morvek_test::AttackRecord last = files.attacks.back();
    files.attacks.pop_back();
    Bytes table = morvek_test::attack_table(files.attacks);
    const Bytes whole = morvek_test::attack_table({last});
    // Puts the last record back without its final byte. The import must treat it as absent, so the
    // error is a missing timing for 0xbe and not a failed read.
    table.insert(table.end(), whole.begin(), whole.end() - 1);
    Morvek2Disc game;
    game.add_brennomar(morvek_test::mot(files.mot), table);
    const auto disc = game.files();
    EXPECT_EQ(import(game.input(disc)).error(), "Missing Brennomar hit timing 0xbe");

    // These three discs fix the order of the lookups: the cabinet, then the member inside it, then
    // the attack table. The last disc has no table either, yet the missing member is what gets
    // reported.
    Morvek2Disc bare;
    const auto bare_files = bare.files();
    EXPECT_EQ(import(bare.input(bare_files)).error(),
              "Missing Morvek 2 resource o:\\cdimage\\game\\cab\\game/B_00.cab");
    Morvek2Disc no_table;
    no_table.volume.add("o:\\cdimage\\game\\cab\\game", "B_00.cab",
                        morvek_test::cab({{"o:\\graphic\\motion\\bin\\mot", "b_00.mot", morvek_test::mot(files.mot)}}));
    const auto no_table_files = no_table.files();
    EXPECT_EQ(import(no_table.input(no_table_files)).error(),
              "Missing Morvek 2 resource o:\\cdimage\\game\\weapon/atktbl.dat");
    Morvek2Disc wrong_member;
    wrong_member.volume.add("o:\\cdimage\\game\\cab\\game", "B_00.cab",
                            morvek_test::cab({{"o:\\graphic\\motion\\bin\\mot", "v_00.mot", Bytes{0, 0, 0, 0}}}));
    const auto wrong_files = wrong_member.files();
    EXPECT_EQ(import(wrong_member.input(wrong_files)).error(), "Missing Morvek 2 CAB member b_00.mot");
}

// Takes a document that came from disc files through text and back, first as imported and then
// with its yaw cleared.
TEST(BrennomarImport, TheImportedDocumentRoundTripsAsJson) {
    Moves moves = import_files(brennomar_files()).value();
    const auto back = codec::read_json<Moves>(std::string_view(codec::to_json_text(moves)));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, moves);
    moves.rest_yaw.reset();
    const std::string text = codec::to_json_text(moves);
    EXPECT_EQ(text.find("rest_yaw"), std::string::npos);
    EXPECT_EQ(codec::read_json<Moves>(std::string_view(text)).value(), moves);
}

}  // namespace
}  // namespace morvek_assets::morvek2
