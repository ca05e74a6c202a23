/*
 * Follows motion clips from a MOT's offset table through single records to lookup across the
 * disc's bundles, then on to a fifteen-bone pose, a rescaled frame rate and a binary encoding.
 * for_map parses one whole bundle and fails if it is missing or repeats an id. collect walks the
 * bundles in a set order, decodes just the wanted ids, keeps the first match and stops when
 * nothing is left to find. Discs and MOT files are built in memory, so expected offsets are
 * computed by the same helpers.
 */
#include "assets/morvek2/motions.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec.h"
#include "assets/morvek2/model.h"
#include "assets/morvek2/volume.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::motions {
namespace {

using edition::Edition;
using morvek_test::Morvek2Disc;
using morvek_test::Mot;
using morvek_test::MotClip;
using morvek_test::MotTrack;
using morvek_test::ramp;

// Time comes first here but last in Key. y and z default to 0, as x is often enough to tell keys
// apart.
Key key(int16_t time, int16_t x, int16_t y = 0, int16_t z = 0) { return Key{{x, y, z}, time}; }

// A one-joint clip whose value_8 tells copies of one id apart.
MotClip small(int16_t id, int16_t mark = 0) {
    return {.id = id, .frames = 4, .value_8 = mark, .root = ramp(4), .joints = {ramp(4, 3)}};
}

std::vector<MotClip> numbered(size_t count) {
    std::vector<MotClip> clips;
    for (size_t i = 0; i < count; ++i) clips.push_back(small(int16_t(i)));
    return clips;
}

TEST(Morvek2Motions, ClipTableLimits) {
    struct Case {
        const char* what;
        Mot file;
        size_t clips;  // when it parses
        const char* message;
    };
    // Every slot names clip 0, yet the expected error is the missing terminator and not a
    // duplicate, so the table is walked to its limit before ids are compared.
    Mot full{.clips = {small(1)}, .slots = std::vector<size_t>(4096, 0), .tail = {}};
    // Slots left unset give one slot per clip, while an explicit empty list gives a table that
    // ends at once. 4,095 clips take 4,095 × 4 = 16,380 bytes, which puts the closing 0 in slot
    // 4,096, the last place it may stand.
    const Case cases[] = {
        {"empty table", {.clips = {small(1)}, .slots = std::vector<size_t>{}}, 0, nullptr},
        {"4,095 clips, then 0 at 16,380", {.clips = numbered(4095)}, 4095, nullptr},
        {"4,096 slots without a 0", full, 0, "Unterminated Morvek 2 motion bundle"},
        {"unordered slots", {.clips = numbered(3), .slots = std::vector<size_t>{2, 0, 1}}, 3, nullptr},
        {"one offset twice",
         {.clips = numbered(2), .slots = std::vector<size_t>{0, 1, 0}},
         0,
         "Duplicate Morvek 2 motion ID"},
        {"two records with one id", {.clips = {small(5, 1), small(5, 2)}}, 0, "Duplicate Morvek 2 motion ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto clips = parse(morvek_test::mot(c.file));
        if (c.message) {
            EXPECT_EQ(clips.error(), c.message);
            continue;
        }
        ASSERT_TRUE(clips.ok()) << clips.error();
        EXPECT_EQ(clips->size(), c.clips);
    }
    // The offsets come back in table order.
    const Mot unordered{.clips = numbered(3), .slots = std::vector<size_t>{2, 0, 1}};
    EXPECT_EQ(
        offsets(morvek_test::mot(unordered)).value(),
        (std::vector<uint32_t>{morvek_test::mot_clip_offset(unordered, 2), morvek_test::mot_clip_offset(unordered, 0),
                               morvek_test::mot_clip_offset(unordered, 1)}));
}

TEST(Morvek2Motions, TableReadsOutsideTheFile) {
    EXPECT_EQ(offsets(Bytes{0, 0}).error(), "Missing asset bytes 0+4, length 2");
    // A slot must leave a whole header in the file.
    Bytes header_cut = morvek_test::mot({.clips = {small(1)}});
    const uint32_t at = morvek_test::mot_clip_offset({.clips = {small(1)}}, 0);
    // A clip header takes 16 bytes. With one missing, offsets itself refuses the slot instead of
    // leaving the failure to the clip reader.
    header_cut.resize(at + 15);
    EXPECT_EQ(offsets(header_cut).error(),
              "Missing asset bytes " + std::to_string(at) + "+16, length " + std::to_string(at + 15));
}

TEST(Morvek2Motions, ClipReadsEveryField) {
    // Distinct and partly negative values expose swapped or unsigned reads. The second joint track
    // ends at 12, past the 10 frames: a track ends with the first key at or beyond the frame
    // count, and that key keeps its time.
    const MotClip written{.id = -300,
                          .frames = 10,
                          .blend = -40,
                          .value_8 = -7,
                          .value_10 = 1234,
                          .root = {key(0, -5, 6, 7), key(4, 1), key(10, 2)},
                          .joints = {ramp(10), {key(0, 9), key(12, 9)}, ramp(10, -20)}};
    const Mot file{.clips = {written}};
    const Bytes bytes = morvek_test::mot(file);
    const auto read = clip(bytes, morvek_test::mot_clip_offset(file, 0));
    ASSERT_TRUE(read.ok()) << read.error();
    const Clip expected{-300, 10, -40, -7, 1234, written.root, written.joints};
    EXPECT_EQ(*read, expected);
    EXPECT_EQ(parse(bytes).value(), (Clips{{-300, expected}}));
}

TEST(Morvek2Motions, ClipLimitsAndTrackFaults) {
    const auto with = [](std::function<void(MotClip&)> change) {
        // The base clip sits on both limits, so one more frame or joint is enough to fail. With
        // 4,097 frames the tracks still end at 4,096 and would run on, so the expected message
        // also shows that the header is checked before the tracks.
        MotClip c{.id = 1, .frames = 4096, .root = ramp(4096), .joints = std::vector<MotTrack>(64, ramp(4096))};
        change(c);
        return morvek_test::mot({.clips = {c}});
    };
    struct Case {
        const char* what;
        std::function<void(MotClip&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"4,096 frames and 64 joints", [](MotClip&) {}, nullptr},
        {"4,097 frames", [](MotClip& c) { c.frames = 4097; }, "Invalid Morvek 2 motion"},
        {"65 joints", [](MotClip& c) { c.joints.push_back(ramp(4096)); }, "Invalid Morvek 2 motion"},
        {"no joints", [](MotClip& c) { c.joints.clear(); }, "Invalid Morvek 2 motion"},
        {"one joint", [](MotClip& c) { c.joints.resize(1); }, nullptr},
        {"a joint track from frame 2",
         [](MotClip& c) {
             c.joints[7] = {key(2, 0), key(4096, 0)};
         },
         "AMD track does not begin at zero"},
        {"a root going back",
         [](MotClip& c) {
             c.root = {key(0, 0), key(9, 0), key(8, 0), key(4096, 0)};
         },
         "Unordered AMD key times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto clips = parse(with(c.change));
        if (c.message)
            EXPECT_EQ(clips.error(), c.message);
        else
            EXPECT_TRUE(clips.ok()) << clips.error();
    }
    // A track that never reaches the frame count runs off the file.
    MotClip short_track = small(1);
    // The clip has four frames but this track stops at 2, so the reader asks for another 8-byte
    // key. The track is the last data in the file, which puts that read exactly at its end.
    short_track.joints[0] = {key(0, 0), key(2, 0)};
    const Bytes cut = morvek_test::mot({.clips = {short_track}});
    EXPECT_EQ(parse(cut).error(),
              "Missing asset bytes " + std::to_string(cut.size()) + "+8, length " + std::to_string(cut.size()));
    MotClip lost_root = small(1);
    // 0x10000 is 65,536, past the end of this small file. The 26 characters compared stop at the
    // plus sign, before the read size and file length.
    lost_root.root_offset = 0x10000;
    EXPECT_EQ(parse(morvek_test::mot({.clips = {lost_root}})).error().substr(0, 26), "Missing asset bytes 65536+");
}

TEST(Morvek2Motions, SweepNegatesTheBlendIntoASignedByte) {
    // A signed byte holds -128 to 127, so the blend may be -127 to 128 before negation. 128 gives
    // -128 and passes, while -128 would give 128 and is refused. 1000 is outside the range and
    // cannot be a real sweep.
    const struct {
        int16_t blend;
        int sweep;  // 1000: refused
    } cases[] = {{128, -128}, {0, 0}, {-127, 127}, {5, -5}, {129, 1000}, {-128, 1000}, {32767, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blend);
        MotClip clip = small(1);
        clip.blend = c.blend;
        const Mot file{.clips = {clip}};
        const auto sweep = morvek2::sweep(morvek_test::mot(file), morvek_test::mot_clip_offset(file, 0));
        if (c.sweep == 1000)
            EXPECT_EQ(sweep.error(), "Morvek 2 motion blend exceeds Dravel range");
        else
            EXPECT_EQ(sweep.value(), c.sweep);
    }
    // The blend is the two bytes at offset 6, and a 7-byte file holds just the first of them.
    EXPECT_EQ(morvek2::sweep(Bytes(7, 0), 0).error(), "Missing asset bytes 6+2, length 7");
}

TEST(Morvek2Motions, CollectTakesTheFirstBundleAndRecordInSearchOrder) {
    Morvek2Disc game;
    // Id 40 in hero 0 map 05 (twice) and hero 2 map 00; id 41 only at hero 1 map 23.
    game.add_motions(2, 0, morvek_test::mot({.clips = {small(40, 3)}}));
    game.add_motions(0, 5,
                     morvek_test::mot({.clips = {small(40, 1), small(42, 0)}, .slots = std::vector<size_t>{1, 0}}));
    game.add_motions(1, 23, morvek_test::mot({.clips = {small(41, 2)}}));
    game.add_motions(0, 6, morvek_test::mot({.clips = {small(40, 4)}}));
    const auto files = game.files();
    // Heroes come before maps in the search: hero 0 map 05 beats both hero 0 map 06 and hero 2 map
    // 00, though the latter was added first. Id 99 is nowhere and is left out without an error,
    // and bundles the disc lacks are skipped.
    const auto clips = collect(game.input(files), {40, 41, 99});
    ASSERT_TRUE(clips.ok()) << clips.error();
    ASSERT_EQ(clips->size(), 2u);
    EXPECT_EQ(clips->at(40).value_8, 1);
    EXPECT_EQ(clips->at(41).value_8, 2);

    // Within one MOT the first record carrying the id wins, though both are
    // then duplicates to parse.
    Morvek2Disc twice;
    twice.add_motions(0, 0, morvek_test::mot({.clips = {small(40, 7), small(40, 8)}}));
    const auto twice_files = twice.files();
    EXPECT_EQ(collect(twice.input(twice_files), {40}).value().at(40).value_8, 7);
    // for_map parses the whole bundle, so the repeated id that collect passes over is an error
    // here.
    EXPECT_EQ(for_map(twice.input(twice_files), 0, 0).error(), "Duplicate Morvek 2 motion ID");
}

TEST(Morvek2Motions, CollectDecodesOnlyWantedClipsAndStopsWhenDone) {
    Morvek2Disc game;
    MotClip damaged = small(2);
    // The record's id can still be read, but decoding the clip fails.
    damaged.joint_count = 0;
    game.add_motions(0, 0, morvek_test::mot({.clips = {damaged, small(1)}}));
    // A bundle that is no CAB: reached only when something is still wanted.
    game.volume.add(std::string(kBundleFolder), "v_01.cab", Bytes{0xFF, 0xFF, 0xFF, 0xFF});
    const auto files = game.files();
    const auto log = std::make_shared<morvek_test::ReadList>();
    const DiscInput input = game.logged_input(files, log);
    const volume::Volume opened = volume::Volume::open(input).value();

    // Drops whatever opening the volume logged, so that the log then shows whether an empty
    // request reads anything.
    log->clear();
    EXPECT_TRUE(collect_from(opened, {}).value().empty());
    EXPECT_TRUE(log->empty());

    // Id 1 comes after the damaged clip, of which the search needs just the id. Once id 1 is
    // found, the search ends before it reaches v_01.cab.
    const auto one = collect_from(opened, {1});
    ASSERT_TRUE(one.ok()) << one.error();
    EXPECT_EQ(one->size(), 1u);
    EXPECT_FALSE(log->empty());

    // Id 3 is not in the first bundle, so the search reaches v_01.cab, and its error replaces the
    // clip already found. Asking for id 2 decodes the damaged record itself.
    EXPECT_EQ(collect_from(opened, {1, 3}).error(), "Excessive Morvek 2 CAB entry count");
    EXPECT_EQ(collect_from(opened, {2}).error(), "Invalid Morvek 2 motion");
    EXPECT_TRUE(collect(input, {}).value().empty());
}

TEST(Morvek2Motions, CollectPassesOnTheVolumeAndBundleFailures) {
    Morvek2Disc game;
    // A bundle that exists without its MOT member is an error, whereas an absent bundle is
    // skipped.
    game.volume.add(std::string(kBundleFolder), "q_00.cab", morvek_test::cab({}));
    const auto files = game.files();
    EXPECT_EQ(collect(game.input(files), {1}).error(), "Missing Morvek 2 CAB member q_00.mot");
    Morvek2Disc no_volume;
    auto bare = no_volume.files();
    bare.volume_dat.resize(8);
    EXPECT_FALSE(collect(no_volume.input(bare), {1}).ok());
}

TEST(Morvek2Motions, ForMapChecksHeroThenMap) {
    Morvek2Disc game;
    game.add_motions(2, 23, morvek_test::mot({.clips = {small(9), small(-9)}}));
    const auto files = game.files();
    const DiscInput input = game.input(files);
    // Both arguments are out of range and the hero is the one reported. The accepted call with 2
    // and 23 below marks the upper limits.
    EXPECT_EQ(for_map(input, 3, 99).error(), "Invalid Morvek 2 hero");
    EXPECT_EQ(for_map(input, 0, 24).error(), "Invalid Morvek 2 map");
    EXPECT_EQ(for_map(input, 0, 7).error(), "Missing Morvek 2 resource o:\\cdimage\\game\\cab\\game/v_07.cab");
    const auto clips = for_map(input, 2, 23);
    ASSERT_TRUE(clips.ok()) << clips.error();
    EXPECT_EQ(clips->size(), 2u);
    EXPECT_EQ(clips->begin()->first, -9);
}

TEST(Morvek2Motions, BundleNames) {
    // The hero picks the letter, v, q or b for 0, 1 and 2, and the map is padded to two digits.
    EXPECT_EQ(bundle_name(0, 5), "v_05.cab");
    EXPECT_EQ(member_name(1, 23), "q_23.mot");
    EXPECT_EQ(bundle_name(2, 0), "b_00.cab");
}

TEST(Morvek2Motions, SplineBasisIsReadAtEachEditionsAddress) {
    for (const Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        Bytes basis(kSplineBasisSize);
        // Neighbouring bytes differ by 7 modulo 256, so a read a few bytes off gives other values.
        // Adding the edition makes the two tables differ too.
        for (size_t i = 0; i < basis.size(); ++i) basis[i] = uint8_t(i * 7 + 3 + uint8_t(edition));
        Morvek2Disc game(edition);
        game.plant_spline_basis(basis);
        const auto files = game.files();
        EXPECT_EQ(spline_basis(game.input(files)).value(), basis);
        // A wrong revision stops it before any table is read.
        auto changed = files;
        changed.game_exe[3000] ^= 1;
        DiscInput input = game.input(changed);
        // The profile is taken from the unchanged files, so the bit flipped in GAME.EXE no longer
        // agrees with it.
        input.profile = game.profile(files);
        EXPECT_EQ(spline_basis(input).error(),
                  "Unsupported " + std::string(edition::label(edition)) + " GAME.EXE revision");
    }
    // An executable too short for the table.
    Morvek2Disc small_exe;
    // No basis is planted here. The check leaves out the numbers, which depend on the table's
    // address and the file's length.
    const auto files = small_exe.files();
    EXPECT_EQ(spline_basis(small_exe.input(files)).error().substr(0, 20), "Missing asset bytes ");
}

TEST(Morvek2Motions, DravelPoseMapsJointsOntoTheFifteenBones) {
    Clip clip{.id = 12, .frames = 30, .blend = 9, .value_8 = 5, .value_10 = -5, .root = {key(0, 1), key(30, 2)}, .joints = {}};
    for (int16_t j = 0; j < 10; ++j) clip.joints.push_back({key(0, int16_t(100 + j)), key(30, j)});
    const motion::Clip pose = clip.dravel_pose();
    EXPECT_EQ(pose.id, 12);
    EXPECT_EQ(pose.duration, 30);
    // The clip's blend of 9 is not carried over; morvek2::sweep reads it from the MOT bytes
    // instead.
    EXPECT_EQ(pose.sweep, 0);
    EXPECT_EQ(pose.forward_speed, 0);
    EXPECT_EQ(pose.side_speed, 0);
    EXPECT_EQ(pose.root, clip.root);
    ASSERT_EQ(pose.bones.size(), 15u);
    // Bones whose root joint is 10 or above find no track in a ten-joint clip. They get zero keys
    // at 0 and 30, so they span the same frames as the others.
    const std::vector<Key> still{key(0, 0), key(30, 0)};
    for (size_t bone : {6, 10, 11, 12, 14}) EXPECT_EQ(pose.bones[bone], still) << bone;
    EXPECT_EQ(pose.bones[5], clip.joints[9]);
    EXPECT_EQ(pose.bones[13], clip.joints[5]);
    for (size_t bone : {0, 1, 2, 3, 4}) EXPECT_EQ(pose.bones[bone], clip.joints[bone]) << bone;
    EXPECT_EQ(pose.bones[7], clip.joints[6]);
    EXPECT_EQ(pose.bones[9], clip.joints[8]);

    // Sixteen joints: every bone has its own track; joint 15 is not used.
    for (int16_t j = 10; j < 16; ++j) clip.joints.push_back({key(0, int16_t(100 + j)), key(30, j)});
    const motion::Clip full = clip.dravel_pose();
    for (size_t bone = 0; bone < 15; ++bone) EXPECT_EQ(full.bones[bone], clip.joints[kCharacterRoots[bone]]) << bone;
}

TEST(Morvek2Motions, GameplayRateScalesFramesAndKeys) {
    // x is ten times the source time, so it still tells after scaling which key survived.
    const auto keys = [](std::initializer_list<int16_t> times) {
        std::vector<Key> out;
        for (int16_t t : times) out.push_back(key(t, int16_t(t * 10)));
        return out;
    };
    struct Case {
        const char* what;
        int16_t frames;
        std::vector<Key> track;
        bool keep;
        int16_t expect_frames;
        std::vector<Key> expect;
    };
    // Frame counts and key times become t × 5 / 6, rounded down. With four frames, times 0-4
    // become 0, 0, 1, 2, 3, and the key from time 1 is dropped because the first of two colliding
    // keys wins. Key 7 gives 35 / 6 = 5 and loses to key 6 in the same way. The walk ends once a
    // key reaches the new frame count, so the keys at 13 and 20 are not kept.
    const Case cases[] = {
        {"one frame", 1, keys({0, 1}), false, 0, keys({0})},
        {"four frames", 4, keys({0, 1, 2, 3, 4}), false, 3, {key(0, 0), key(1, 20), key(2, 30), key(3, 40)}},
        {"sixty frames", 60, keys({0, 30, 60}), false, 50, {key(0, 0), key(25, 300), key(50, 600)}},
        {"the walk stops at the new end", 12, keys({0, 12, 13, 20}), false, 10, {key(0, 0), key(10, 120)}},
        {"a key scaled onto the last kept", 12, keys({0, 6, 7, 12}), false, 10, {key(0, 0), key(5, 60), key(10, 120)}},
        {"the flag keeps the rate", 4, keys({0, 1, 2, 3, 4}), true, 4, keys({0, 1, 2, 3, 4})},
        {"no frames", 0, keys({0}), false, 0, keys({0})},
        {"one key", 6, keys({0}), false, 5, keys({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clip clip{.id = 3,
                  .frames = c.frames,
                  .blend = -2,
                  .value_8 = 8,
                  .value_10 = 10,
                  .root = c.track,
                  .joints = {c.track, c.track}};
        // The clip is moved from here, so the checks below compare with c and literals, not with
        // clip.
        const Clip out = std::move(clip).at_gameplay_rate(c.keep);
        EXPECT_EQ(out.frames, c.expect_frames);
        EXPECT_EQ(out.root, c.expect);
        ASSERT_EQ(out.joints.size(), 2u);
        EXPECT_EQ(out.joints[1], c.expect);
        EXPECT_EQ(out.id, 3);
        EXPECT_EQ(out.blend, -2);
        EXPECT_EQ(out.value_8, 8);
        EXPECT_EQ(out.value_10, 10);
        EXPECT_TRUE(out.validate().ok());
    }
}

TEST(Morvek2Motions, BinaryFormRoundTripsAndRefusesWhatNoFileHolds) {
    const Clips clips{
        {-2, {-2, 7, -128, -32768, 32767, {key(0, -1, -2, -3), key(7, 4, 5, -6)}, {{key(0, -9), key(9, 9)}}}},
        {5, {5, 0, 0, 0, 0, {key(0, 0)}, {{key(0, 1)}, {key(0, -1)}}}},
    };
    // Zig-zag coding turns 0, -1, 1, -2 into 0, 1, 2, 3, which keeps small negative ids short.
    const Bytes bytes = codec::encode(clips);
    EXPECT_EQ(bytes[0], 2);  // the count, then the pairs in increasing id
    EXPECT_EQ(bytes[1], 3);  // id -2, zig-zag
    EXPECT_EQ(codec::decode<Clips>(bytes).value(), clips);

    const Clip good = clips.at(-2);
    struct Case {
        const char* what;
        std::function<void(Clip&)> change;
        bool valid;
    };
    // Equal key times pass even though the root then ends at 0, short of the 7 frames. A stored
    // track must start at zero and not go back, but unlike one read from a MOT it need not reach
    // the frame count.
    const Case cases[] = {
        {"an empty joint track", [](Clip& c) { c.joints[0].clear(); }, false},
        {"an empty root", [](Clip& c) { c.root.clear(); }, false},
        {"a track starting at 2", [](Clip& c) { c.joints[0][0].time = 2; }, false},
        {"a track going back", [](Clip& c) { c.root[1].time = -1; }, false},
        {"no joints", [](Clip& c) { c.joints.clear(); }, false},
        {"65 joints", [](Clip& c) { c.joints.resize(65, c.joints[0]); }, false},
        {"64 joints", [](Clip& c) { c.joints.resize(64, c.joints[0]); }, true},
        {"4,097 frames", [](Clip& c) { c.frames = 4097; }, false},
        {"negative frames", [](Clip& c) { c.frames = -1; }, false},
        {"no frames", [](Clip& c) { c.frames = 0; }, true},
        {"equal key times", [](Clip& c) { c.root[1].time = 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clip changed = good;
        c.change(changed);
        // encode writes a faulty clip as it stands, and decode refuses it, with one message for
        // each fault in the table.
        const auto decoded = codec::decode<Clip>(codec::encode(changed));
        if (c.valid)
            EXPECT_EQ(decoded.value(), changed);
        else
            EXPECT_EQ(decoded.error(), "Invalid Morvek 2 motion");
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::motions
