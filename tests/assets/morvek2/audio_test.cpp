/*
 * Checks how stage banks, ambience intervals, the menu bank and per-kind voices are found on a
 * synthetic disc. Each test fills a Morvek2Disc with generated banks, turns it into an input and
 * compares the loader's result with the same bank parsed directly. Decoy banks, letters and tables
 * are planted where a wrong lookup would find them, so a mistaken source gives a different value
 * and not a pass. The voice tests add a small registry whose cast lists decide which bank and
 * program each actor kind uses.
 */
#include "assets/morvek2/audio.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/morvek2/registry.h"
#include "assets/morvek2/volume.h"
#include "tests/support/morvek2_disc.h"

namespace morvek_assets::morvek2::audio {
namespace {

using edition::Edition;
using morvek_assets::audio::voice::Dialect;
using morvek_test::Morvek2Disc;
using morvek_test::program_bank;
using morvek_test::ReadList;
using morvek_test::resource_reads;
using morvek_test::SoundFiles;

// Folder of the stage banks. Error messages join it to the file name with a forward slash,
// although the folder itself uses backslashes.
const std::string kStage = "o:\\cdimage\\game\\sound";

// Loader results are compared as Bank values, so the expected bytes have to be parsed too.
Bank parsed(const Bytes& vab) { return Bank::parse(vab).value(); }

// A disc whose SYSTEM.CNF names no edition: a loader that looks at the
// edition fails on it.
Morvek2Disc editionless() {
    Morvek2Disc game;
    game.system_cnf = "BOOT = cdrom:\\OTHER_000.00;1\r\n";
    return game;
}

// The letter goes into the name as given, without a change of case, and numbers below ten get a
// leading zero.
TEST(Morvek2StageAudio, BankNameHasTwoDigits) {
    EXPECT_EQ(bank_name('X', 5), "X_E_05.vab");
    EXPECT_EQ(bank_name('B', 12), "B_E_12.vab");
    EXPECT_EQ(bank_name('q', 0), "q_E_00.vab");
}

// Each case departs from an accepted request in one respect only. The bank and interval for hero 0
// on map 0 are on the disc, so the European case is refused for its edition and not for a missing
// resource.
TEST(Morvek2StageAudio, LoadRefusesAnythingButAJapaneseCampaignCast) {
    struct Case {
        const char* name;
        Edition edition;
        uint32_t hero, map;
    };
    for (const Case& c : {Case{"Europe", Edition::Europe, 0, 0}, Case{"hero 3", Edition::Japan, 3, 0},
                          Case{"map 24", Edition::Japan, 0, 24}}) {
        SCOPED_TRACE(c.name);
        Morvek2Disc game(c.edition);
        game.add_sound_banks({.stage_banks = {{{'V', 0}, program_bank(1, 2)}}, .letters = "VQB", .intervals = {9}});
        const auto files = game.files();
        const auto loaded = Audio::load(game.input(files), c.hero, c.map);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), "Native Morvek 2 audio requires a Japanese campaign cast");
    }
}

TEST(Morvek2StageAudio, LoadTakesTheExecutablesLetterAndTheMapsInterval) {
    std::vector<int16_t> intervals(24);
    for (size_t m = 0; m < intervals.size(); ++m) intervals[m] = int16_t(100 + m);
    // A negative entry shows that the table is read as signed 16-bit values. The other maps hold
    // 100 + m, so map 23 must give 123.
    intervals[7] = -3;
    // The executable's letters differ from the built-in ones, and hero 0's is
    // lower case: the bank read is the one the executable names.
    const Bytes x07 = program_bank(7, 3), b23 = program_bank(23, 2);
    Morvek2Disc game;
    // V_E_07 is the decoy: it is the bank that hero 0's built-in letter would select on map 7, and
    // its contents differ from x07.
    game.add_sound_banks({.stage_banks = {{{'x', 7}, x07}, {{'B', 23}, b23}, {{'V', 7}, program_bank(9, 1)}},
                          .letters = "xQB",
                          .intervals = intervals});
    const auto files = game.files();
    const auto input = game.input(files);

    const auto hero0 = Audio::load(input, 0, 7);
    ASSERT_TRUE(hero0.ok()) << hero0.error();
    EXPECT_EQ(hero0->bank, parsed(x07));
    EXPECT_EQ(hero0->interval, -3);
    const auto hero2 = Audio::load(input, 2, 23);
    ASSERT_TRUE(hero2.ok()) << hero2.error();
    EXPECT_EQ(hero2->bank, parsed(b23));
    EXPECT_EQ(hero2->interval, 123);
    // Hero 1's letter Q is valid but has no bank for map 7, so the failure names the resource that
    // was looked for.
    EXPECT_EQ(Audio::load(input, 1, 7).error(), "Missing Morvek 2 resource " + kStage + "/Q_E_07.vab");
}

TEST(Morvek2StageAudio, LoadRefusesALetterOutsideTheAlphabet) {
    // Apart from the digit and the zero byte, these are the direct neighbours of A to Z and a to z
    // in ASCII, which catches a range check that is off by one. Adding a char to a std::string
    // keeps even the zero byte, so hero 1's letter is always the middle one of three.
    for (const char letter : {'3', '@', '[', '`', '{', '\0'}) {
        SCOPED_TRACE(int(letter));
        Morvek2Disc game;
        // No banks are added, so the message also shows that the letter is checked before a bank
        // is looked up.
        game.add_sound_banks({.letters = std::string("V") + letter + "B", .intervals = {1, 2}});
        const auto files = game.files();
        const auto input = game.input(files);
        EXPECT_EQ(Audio::load(input, 1, 0).error(), "Invalid Morvek 2 sound bank prefix");
    }
}

TEST(Morvek2StageAudio, LoadedAudioRoundTrips) {
    const Audio audio{parsed(program_bank(3, 4)), -1234};
    const auto decoded = codec::decode<Audio>(codec::encode(audio));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, audio);
}

// Unlike Audio::load, sound_bank works on both editions and takes its letters from a fixed set.
// Hero 1 maps to Q and hero 2 to B, as the name in the error shows.
TEST(Morvek2StageAudio, SoundBankUsesTheBuiltInInitialOnEitherEdition) {
    for (const Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        const Bytes q03 = program_bank(4, 2);
        Morvek2Disc game(edition);
        // Letters the executable would give are not consulted.
        game.add_sound_banks({.stage_banks = {{{'Q', 3}, q03}}, .letters = "AAA"});
        const auto files = game.files();
        const auto input = game.input(files);
        const auto bank = sound_bank(input, 1, 3);
        ASSERT_TRUE(bank.ok()) << bank.error();
        EXPECT_EQ(*bank, parsed(q03));
        EXPECT_EQ(sound_bank(input, 2, 3).error(), "Missing Morvek 2 resource " + kStage + "/B_E_03.vab");
    }
}

// On this disc any step that needs the edition fails with another message, so getting the range
// message proves that the arguments are checked first. Heroes run from 0 to 2 and maps from 0 to
// 23.
TEST(Morvek2StageAudio, RangesAreCheckedBeforeTheEdition) {
    Morvek2Disc game = editionless();
    const auto files = game.files();
    const auto input = game.input(files);
    EXPECT_EQ(sound_bank(input, 3, 0).error(), "Invalid Morvek 2 sound bank");
    EXPECT_EQ(sound_bank(input, 0, 24).error(), "Invalid Morvek 2 sound bank");
    EXPECT_EQ(interval(input, 24).error(), "Invalid Morvek 2 ambience map");
    EXPECT_FALSE(sound_bank(input, 2, 23).ok());  // in range: the disc is read
}

TEST(Morvek2StageAudio, IntervalRefusesMap24WithoutReading) {
    Morvek2Disc game;
    const auto files = game.files();
    const auto log = std::make_shared<ReadList>();
    const auto input = game.logged_input(files, log);
    // Cleared after the input is built, so that whatever is logged from here on comes from the
    // call under test.
    log->clear();
    EXPECT_EQ(interval(input, 24).error(), "Invalid Morvek 2 ambience map");
    EXPECT_TRUE(log->empty());
}

TEST(Morvek2StageAudio, IntervalReadsTheEditionsOwnTable) {
    for (const Edition edition : {Edition::Europe, Edition::Japan}) {
        SCOPED_TRACE(int(edition));
        Morvek2Disc game(edition);
        std::vector<int16_t> own(24), other(24, 7777);
        // Map m holds −50 + 3m, so the maps read below give −50, −29 and 19. None of these equals
        // the 7777 that fills the other edition's table.
        for (size_t m = 0; m < own.size(); ++m) own[m] = int16_t(-50 + int(m) * 3);
        const Edition other_edition = edition == Edition::Japan ? Edition::Europe : Edition::Japan;
        // The other table is filled before the right one is written, so if the two address ranges
        // overlapped, the expected values would still be the ones left in place.
        game.game.poke_i16s(edition::addresses(other_edition).audio_table, other);
        game.add_sound_banks({.intervals = own});
        const auto files = game.files();
        const auto input = game.input(files);
        for (const uint32_t map : {0u, 7u, 23u}) EXPECT_EQ(interval(input, map).value(), own[map]) << map;
    }
}

TEST(Morvek2StageAudio, MenuBankComesFromTheMenuFolder) {
    const Bytes menu_vab = program_bank(2, 3);
    Morvek2Disc game;
    game.add_sound_banks({.menu = menu_vab});
    auto files = game.files();
    EXPECT_EQ(menu(game.input(files)).value(), parsed(menu_vab));

    // Without a menu bank the call fails with the full resource path and does not return an empty
    // bank.
    Morvek2Disc bare;
    files = bare.files();
    EXPECT_EQ(menu(bare.input(files)).error(), "Missing Morvek 2 resource o:\\cdimage\\menu\\sound/menu.vab");
}

// Map 3 casts kinds 40, 41 and 44 for hero 1 and 43 for hero 2; map 5 casts
// 42 and 41 for hero 0. Kind 50 is in no list; -1 sits in a list.
registry::Registry voiced_registry() {
    // A listed kind uses program 5 plus its index in the hero's list. The −1 still takes up an
    // index, so kind 44, at index 3, gets program 8 and not 7. Kind 41 stands in two lists to test
    // which one wins.
    registry::Registry r;
    for (const int16_t kind : {50, 41, 0, 1, 40, 42, -1, 43, 44}) r.actors.emplace_back().kind = kind;
    r.casts.resize(24);
    r.casts[3].groups = {{{}, {40, 41, -1, 44}, {43}}};
    r.casts[5].groups = {{{42, 41}, {}, {}}};
    return r;
}

struct VoiceDisc {
    // The banks are sized around the programs the registry names. A hero's own voice is program 4,
    // the last of the five in v00 and q00, and nine programs in q03 just reach program 8 for kind
    // 44.
    Bytes v00 = program_bank(10, 5), q00 = program_bank(20, 5), q03;
    Bytes b03 = program_bank(40, 6), v05 = program_bank(50, 6);
    Morvek2Disc game;

    // The argument missing names a letter whose banks are all left off the disc. An empty optional
    // compares unequal to every char, so by default all five are added.
    explicit VoiceDisc(std::optional<char> missing = {}, size_t q03_programs = 9)
        : q03(program_bank(30, q03_programs)) {
        SoundFiles sound;
        for (const auto& [key, bytes] : std::map<std::pair<char, uint32_t>, Bytes>{
                 {{'V', 0}, v00}, {{'Q', 0}, q00}, {{'Q', 3}, q03}, {{'B', 3}, b03}, {{'V', 5}, v05}})
            if (key.first != missing) sound.stage_banks[key] = bytes;
        game.add_sound_banks(sound);
    }
};

// Cuts one program out of a bank directly, giving the value that the lookup through registry and
// disc has to match.
std::shared_ptr<const VoiceSet> voice(const Bytes& vab, size_t program) {
    return std::make_shared<const VoiceSet>(VoiceSet::extract(parsed(vab), program, Dialect::Morvek2).value());
}

// Sizes are compared first, so an extra kind fails as well as a missing one. The sets are compared
// by value because the pointers come from separate extractions. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void expect_voices(const Voices& got, const std::map<int16_t, std::shared_ptr<const VoiceSet>>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [kind, set] : want) {
        ASSERT_TRUE(got.contains(kind)) << kind;
        EXPECT_EQ(*got.at(kind), *set) << kind;
        EXPECT_EQ(got.at(kind)->dialect, Dialect::Morvek2);
    }
}

TEST(Morvek2Voices, EachKindFromItsBankAndProgram) {
    VoiceDisc disc;
    const auto files = disc.game.files();
    const auto registry = voiced_registry();
    // Kinds 50 and −1 are asked for too and must neither fail the call nor get an entry, although
    // −1 does appear in a cast list.
    const int16_t kinds[] = {1, 40, 41, 42, 43, 50, -1};
    const auto got = voices_for(disc.game.input(files), registry, kinds);
    ASSERT_TRUE(got.ok()) << got.error();
    expect_voices(*got, {
                            {1, voice(disc.q00, 4)},   // a hero: program 4 of its map-0 bank
                            {40, voice(disc.q03, 5)},  // first of hero 1's list on map 3
                            {41, voice(disc.q03, 6)},  // second there, before map 5's list
                            {42, voice(disc.v05, 5)},
                            {43, voice(disc.b03, 5)},
                        });
}

// Here the kinds come from the registry's actors. Nine actors give seven entries, since 50 is in
// no list and −1 gets no voice.
TEST(Morvek2Voices, EveryRegistryKindIsAsked) {
    VoiceDisc disc;
    const auto files = disc.game.files();
    const auto registry = voiced_registry();
    // 44 names program 8 of Q_E_03, which has nine programs.
    const auto got = voices(disc.game.input(files), registry);
    ASSERT_TRUE(got.ok()) << got.error();
    expect_voices(*got, {{0, voice(disc.v00, 4)},
                         {1, voice(disc.q00, 4)},
                         {40, voice(disc.q03, 5)},
                         {41, voice(disc.q03, 6)},
                         {42, voice(disc.v05, 5)},
                         {43, voice(disc.b03, 5)},
                         {44, voice(disc.q03, 8)}});
}

TEST(Morvek2Voices, ABankIsReadOnceAndNoneForNoKinds) {
    VoiceDisc disc;
    const auto files = disc.game.files();
    const auto log = std::make_shared<ReadList>();
    const auto input = disc.game.logged_input(files, log);
    const auto registry = voiced_registry();

    log->clear();
    ASSERT_TRUE(volume::Volume::open(input).ok());
    // Opening the volume already reads from the disc, so this count is the baseline: a call for no
    // kinds may read that much and nothing more.
    const size_t opening = log->size();
    log->clear();
    const auto none = voices_for(input, registry, {});
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(log->size(), opening);

    log->clear();
    ASSERT_TRUE(volume::Volume::open(input).value().read(kStage, "Q_E_03.vab").ok());
    // One bank can take several logged reads, so the cost of a single read is measured first
    // instead of being assumed to be one.
    const size_t one_read = resource_reads(input, *log, kStage, "Q_E_03.vab");
    ASSERT_GT(one_read, 0u);
    log->clear();
    // All three kinds use Q_E_03, which must cost the same as one read. Kind 41 is also listed on
    // map 5, yet V_E_05 stays untouched because the map 3 entry has already settled it.
    const int16_t kinds[] = {40, 41, 44};
    ASSERT_TRUE(voices_for(input, registry, kinds).ok());
    EXPECT_EQ(resource_reads(input, *log, kStage, "Q_E_03.vab"), one_read);
    EXPECT_EQ(resource_reads(input, *log, kStage, "V_E_05.vab"), 0u);
}

TEST(Morvek2Voices, AMissingBankFailsTheCall) {
    const auto registry = voiced_registry();
    VoiceDisc disc('B');
    const auto files = disc.game.files();
    const auto input = disc.game.input(files);
    // Only kind 43 needs the missing B bank, but the result is an error and not a partial map.
    // Without that kind the same disc succeeds, because banks that no requested kind uses are not
    // looked for.
    const int16_t kinds[] = {1, 40, 43};
    EXPECT_EQ(voices_for(input, registry, kinds).error(), "Missing Morvek 2 resource " + kStage + "/B_E_03.vab");
    const int16_t others[] = {1, 40};
    EXPECT_TRUE(voices_for(input, registry, others).ok());

    // Kind 41 (Q_E_03) comes before kind 0 (V_E_00) in the registry, but the
    // banks are visited by (hero, map): the first missing one is V_E_00.
    Morvek2Disc bare;
    bare.add_sound_banks({.stage_banks = {{{'Q', 0}, program_bank(1, 5)}}});
    const auto bare_files = bare.files();
    const int16_t both[] = {41, 0};
    EXPECT_EQ(voices_for(bare.input(bare_files), registry, both).error(),
              "Missing Morvek 2 resource " + kStage + "/V_E_00.vab");
}

// A missing program differs from a missing bank: the kind still gets an entry, and its extracted
// bank has a single program slot that is empty.
TEST(Morvek2Voices, AProgramTheBankLacksIsSilent) {
    // 44 names program 8; this Q_E_03 holds programs 0 to 7 only.
    VoiceDisc disc({}, 8);
    const auto files = disc.game.files();
    const int16_t kinds[] = {44};
    const auto got = voices_for(disc.game.input(files), voiced_registry(), kinds);
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_TRUE(got->contains(44));
    ASSERT_EQ(got->at(44)->bank->programs.size(), 1u);
    EXPECT_FALSE(got->at(44)->bank->programs[0]);
}

TEST(Morvek2Voices, AFailingExtractionEndsTheCall) {
    // A parsed bank has 128 program slots: the 124th kind of a cast list
    // names program 128, which no bank holds.
    registry::Registry registry = voiced_registry();
    // The list grows from 4 to 124 entries, where index k holds kind 100 + k. The last is kind 223
    // at index 123, which names program 5 + 123 = 128, one past the final slot. The reference
    // stays valid when an actor is added below, since that changes a different vector.
    auto& list = registry.casts[3].groups[1];
    while (list.size() < 124) list.push_back(int16_t(100 + list.size()));
    registry.actors.emplace_back().kind = list.back();
    VoiceDisc disc;
    const auto files = disc.game.files();
    const auto input = disc.game.input(files);
    // Kind 1 has a voice that can be extracted, yet the failure of the other kind decides the
    // result of the whole call.
    const int16_t kinds[] = {1, list.back()};
    EXPECT_EQ(voices_for(input, registry, kinds).error(), "Invalid imported voice program");
    // One index earlier the program is 127, the last slot, so the limit is exact and an empty slot
    // is no error.
    const int16_t before[] = {1, list[122]};  // program 127, empty in this bank
    EXPECT_TRUE(voices_for(input, registry, before).ok());
}

}  // namespace
}  // namespace morvek_assets::morvek2::audio
