/*
 * Builds VAB sound banks in memory and checks how they are parsed, merged, encoded and found by
 * name. sample_bank() describes a small valid file, which vab::build turns into bytes for
 * Bank::parse; the failure cases edit or cut that file so that an expected message can be traced
 * to a chosen fault. The import tests skip the file format and start from source_bank(), an
 * already decoded Bank. The BankLoad fixture adds a fake executable and asset files, so that
 * Bank::load has to work out a file name before it can parse anything.
 */
#include "assets/audio/bank.h"

#include <gtest/gtest.h>

#include <optional>

#include "assets/codec.h"
#include "assets/executable.h"
#include "tests/support/exe_builder.h"
#include "tests/support/fake_assets.h"
#include "tests/support/sound_bank.h"

namespace morvek_assets::audio::bank {
namespace {

namespace vab = morvek_test::vab;

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Two used slots (0 and 5) around gaps, three samples behind two padding units.
vab::Bank sample_bank() {
    vab::Bank b;
    b.volume = 90;
    b.pan = 33;
    // The lead is counted in units of 8 bytes, so 2 puts 16 bytes of padding before sample 1.
    // Several offsets in the failure cases include these 16 bytes.
    b.lead = 2;
    // Each block takes 16 bytes and decodes to 28 samples. The second argument holds the flags: 1,
    // 3 and 7 all end a sample here, and 7 also marks the loop start. The third is the value that
    // the decoded samples should have, which lets the tests tell the blocks apart.
    b.samples = {join({vab::block(12, 0, 1), vab::block(12, 1, 2)}), vab::block(12, 7, 3),
                 join({vab::block(12, 0, 4), vab::block(12, 0, 5), vab::block(12, 3, 6)})};
    vab::Program first;
    first.tone_count = 2;
    first.volume = 110;
    first.pan = 20;
    first.tones = {{.mode = 4, .volume = 99, .pan = 60, .center = 48, .fine = 7, .adsr1 = 0x1234,
                    .adsr2 = 0x5678, .sample = 3},
                   {.sample = 0}};
    vab::Program second;
    second.tone_count = 1;
    second.volume = 80;
    second.pan = 100;
    second.tones = {{.sample = 1}, {.sample = 2}};
    // A tone count of 0 marks the slot as unused, so it must parse as an absent program even
    // though the table has a record for it.
    vab::Program unused;
    unused.tone_count = 0;
    b.programs = {{0, first}, {3, unused}, {5, second}};
    return b;
}

TEST(BankParse, ReadsProgramsTonesAndSamples) {
    auto bank = Bank::parse(vab::build(sample_bank()));
    ASSERT_TRUE(bank.ok()) << bank.error();
    EXPECT_EQ(bank->volume, 90);
    EXPECT_EQ(bank->pan, 33);
    ASSERT_EQ(bank->programs.size(), 128u);
    // The slot number is kept as the index: the used programs stay at 0 and 5 instead of being
    // packed together, and slot 3 with its zero tone count is absent.
    for (size_t i = 0; i < 128; ++i) EXPECT_EQ(bank->programs[i].has_value(), i == 0 || i == 5) << i;

    const Program& p0 = *bank->programs[0];
    EXPECT_EQ(p0.volume, 110);
    EXPECT_EQ(p0.pan, 20);
    // Always 16 tones, whatever the count byte says.
    ASSERT_EQ(p0.tones.size(), 16u);
    EXPECT_EQ(p0.tones[0], (Tone{4, 99, 60, 48, 7, {0x1234, 0x5678}, 3}));
    EXPECT_EQ(p0.tones[1].sample, 0u);
    EXPECT_EQ(p0.tones[15], Tone{});

    // The gap at slot 3 takes no tone group: slot 5 reads the second one.
    const Program& p5 = *bank->programs[5];
    EXPECT_EQ(p5.volume, 80);
    EXPECT_EQ(p5.pan, 100);
    EXPECT_EQ(p5.tones[0].sample, 1u);
    EXPECT_EQ(p5.tones[1].sample, 2u);

    // Sample 0 is empty; the others are decoded in file order, each up to its
    // end flag, so the padding (bytes 0xEE, an invalid filter) is skipped.
    ASSERT_EQ(bank->samples.size(), 4u);
    EXPECT_TRUE(bank->samples[0].samples.empty());
    // Two blocks of 28 samples give 56, so index 28 is the first sample of the second block.
    EXPECT_EQ(bank->samples[1].samples.size(), 56u);
    EXPECT_EQ(bank->samples[1].samples[0], 1);
    EXPECT_EQ(bank->samples[1].samples[28], 2);
    EXPECT_FALSE(bank->samples[1].loop_start);
    EXPECT_EQ(bank->samples[2].samples.size(), 28u);
    // The block with flags 7 is the first of its sample, so the loop starts at decoded index 0.
    // Zero is a real position here, distinct from the missing loop of sample 1.
    EXPECT_EQ(bank->samples[2].loop_start, 0u);
    EXPECT_EQ(bank->samples[3].samples.size(), 84u);
    EXPECT_EQ(bank->samples[3].samples[56], 6);
}

// Even with nothing in the file, the result has all 128 program slots and the empty sample 0, so
// index 0 exists for tones to refer to.
TEST(BankParse, EmptyBank) {
    auto bank = Bank::parse(vab::build({}));
    ASSERT_TRUE(bank.ok()) << bank.error();
    EXPECT_EQ(bank->programs.size(), 128u);
    for (const auto& p : bank->programs) EXPECT_FALSE(p);
    ASSERT_EQ(bank->samples.size(), 1u);
    EXPECT_TRUE(bank->samples[0].samples.empty());
}

TEST(BankParse, Failures) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    std::vector<Case> cases;
    // Each call edits a fresh sample_bank(), so changes do not leak from one case into the next.
    auto edited = [](auto edit) {
        vab::Bank b = sample_bank();
        edit(b);
        return vab::build(b);
    };
    Bytes good = vab::build(sample_bank());

    // The header needs 32 bytes, and one byte less must already fail. The messages give
    // offset+length of the read that failed, then the size of the file.
    cases.push_back({"short header", Bytes(good.begin(), good.begin() + 31), "Missing asset bytes 0+32, length 31"});
    Bytes magic = good;
    magic[0] = 'V';
    cases.push_back({"magic", magic, "Invalid VAB bank magic"});
    // 129 tone groups would also run far past the end of this file, so this message shows that the
    // counts are checked before the tone table is read.
    cases.push_back({"129 programs", edited([](vab::Bank& b) { b.program_count = 129; }), "Invalid VAB table sizes"});
    cases.push_back({"256 samples", edited([](vab::Bank& b) { b.sample_count = 256; }), "Invalid VAB table sizes"});
    cases.push_back({"program table cut", Bytes(good.begin(), good.begin() + 2079),
                     "Missing asset bytes 32+2048, length 2079"});
    // Files of two tone groups and a size table (3,616 bytes) whose header
    // claims four or three groups.
    cases.push_back({"tone table cut",
                     edited([](vab::Bank& b) {
                         b.program_count = 4;
                         b.samples.clear();
                         b.lead = 0;
                     }),
                     "Missing asset bytes 2080+2048, length 3616"});
    // Three groups take 2080 + 3 * 512 = 3616 bytes, exactly the file's length, so the tone table
    // still fits and the size table is the first read to fail. With four groups the tone table
    // itself is too long.
    cases.push_back({"size table cut",
                     edited([](vab::Bank& b) {
                         b.program_count = 3;
                         b.samples.clear();
                         b.lead = 0;
                     }),
                     "Missing asset bytes 3616+512, length 3616"});
    // Sample 3 starts after the tables, the 16-byte lead and samples 1 and 2.
    cases.push_back({"sample data cut", Bytes(good.begin(), good.end() - 1),
                     "Missing asset bytes 3680+48, length 3727"});
    // samples[1] is sample 2 of the bank, because sample 0 is implied. Eight bytes can be
    // expressed in the size table but are only half of a 16-byte block.
    cases.push_back({"partial sample block", edited([](vab::Bank& b) { b.samples[1].resize(8); }),
                     "Partial sound ADPCM block"});
    cases.push_back({"tone count 17", edited([](vab::Bank& b) { b.programs[0].tone_count = 17; }),
                     "Invalid VAB program tones"});
    // Tone groups are handed out to used slots in slot order. Slot 9 comes after 0 and 5, so it
    // needs group index 2 while the file has only groups 0 and 1.
    cases.push_back({"a third used slot with P = 2",
                     edited([](vab::Bank& b) {
                         b.programs[9] = vab::Program{};
                         b.program_count = 2;
                         b.tone_groups = 2;
                     }),
                     "Invalid VAB program tones"});
    // The opposite mismatch: three groups are claimed and stored, but only two slots use one.
    cases.push_back({"P = 3 with two used slots",
                     edited([](vab::Bank& b) {
                         b.program_count = 3;
                         b.tone_groups = 3;
                     }),
                     "VAB program count mismatch"});
    // The bank has samples 0 to 3, so 4 is the first index outside it.
    cases.push_back({"sample S + 1", edited([](vab::Bank& b) { b.programs[5].tones[1].sample = 4; }),
                     "VAB tone sample outside bank"});
    cases.push_back({"negative sample", edited([](vab::Bank& b) { b.programs[5].tones[1].sample = -1; }),
                     "VAB tone sample outside bank"});
    // The file has two faults, and the message shows which is met first. The high half of 0x50
    // selects filter 5, which is invalid.
    cases.push_back({"samples fail before programs",
                     edited([](vab::Bank& b) {
                         b.programs[0].tone_count = 17;
                         b.samples[0][0] = 0x50;
                     }),
                     "Invalid sound ADPCM filter"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bank = Bank::parse(c.bytes);
        ASSERT_FALSE(bank.ok());
        EXPECT_EQ(bank.error(), c.message);
    }
}

// The lead may move the sample data but must not change the decoded result, so leads of 0 and 5
// units have to give equal samples.
TEST(BankParse, LeadShiftsEverySample) {
    vab::Bank b = sample_bank();
    b.lead = 0;
    auto plain = Bank::parse(vab::build(b));
    b.lead = 5;
    auto shifted = Bank::parse(vab::build(b));
    ASSERT_TRUE(plain.ok() && shifted.ok());
    EXPECT_EQ(plain->samples, shifted->samples);
    // Without honouring the lead the padding would be read as sample 1.
    Bytes file = vab::build(b);
    // Offset 2080 + 512 * 2 = 3104 is the start of the size table, just after the two tone groups.
    // Clearing this byte turns the stored lead of 5 into 0 while the 40 padding bytes stay in
    // place.
    file[2080 + 512 * 2] = 0;
    EXPECT_EQ(Bank::parse(file).error(), "Invalid sound ADPCM filter");
}

// An already decoded bank with two slots, of which slot 0 is absent. Samples 1 to 3 hold 28, 56
// and 84 values, so each has its own length and content. Tones 0 and 2 share sample 2, and tones 3
// to 15 keep the default sample 0.
Bank source_bank() {
    Bank b;
    b.volume = 127;
    b.samples.resize(4);
    for (size_t i = 1; i < 4; ++i) b.samples[i].samples.assign(28 * i, int16_t(i));
    b.samples[2].loop_start = 28;
    Program p;
    p.volume = 100;
    p.pan = 17;
    p.tones.resize(16);
    p.tones[0].sample = 2;
    p.tones[1].sample = 3;
    p.tones[2].sample = 2;
    p.tones[0].center = 55;
    b.programs = {std::nullopt, p};
    return b;
}

// The new program volume is source bank * program / destination bank, so that the program sounds
// as loud under the destination's bank volume. The first row gives 127 * 100 / 64 = 198, which is
// capped at 127.
TEST(BankImport, VolumeRescaling) {
    struct Case {
        uint8_t source_bank, program, destination;
        uint8_t expected;
    } cases[] = {
        {127, 100, 64, 127},   // 198, capped
        {127, 100, 0, 127},    // a silent destination counts as 1
        {64, 100, 127, 50},    // 6400 / 127, rounded down
        {127, 127, 127, 127},
        {0, 100, 64, 0},
    };
    for (const auto& c : cases) {
        Bank source = source_bank();
        source.volume = c.source_bank;
        source.programs[1]->volume = c.program;
        Bank dest;
        dest.volume = c.destination;
        auto index = dest.import_program(source, 1);
        ASSERT_TRUE(index.ok());
        // The int casts matter in the message, since a uint8_t would be streamed as a character.
        EXPECT_EQ(dest.programs[*index]->volume, c.expected)
            << int(c.source_bank) << " " << int(c.program) << " " << int(c.destination);
    }
}

TEST(BankImport, CopiesSamplesOncePerCall) {
    const Bank source = source_bank();
    Bank dest;
    dest.volume = 127;
    // The destination already has one sample, so imported indices start at 1 and a tone that kept
    // its source index would be noticed.
    dest.samples.resize(1);
    auto first = dest.import_program(source, 1);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, 0u);
    // Tones 0 and 2 share one copy of sample 2; tones 3.. use sample 0.
    ASSERT_EQ(dest.samples.size(), 4u);
    const Program& p = *dest.programs[0];
    EXPECT_EQ(p.pan, 17);
    EXPECT_EQ(p.tones[0].sample, 1u);
    EXPECT_EQ(p.tones[1].sample, 2u);
    EXPECT_EQ(p.tones[2].sample, 1u);
    EXPECT_EQ(p.tones[3].sample, 3u);
    EXPECT_EQ(p.tones[0].center, 55);
    // Copies are appended in the order in which the tones first use them: 2, 3, then 0. The empty
    // sample 0 is copied like the others and not mapped to the destination's own sample 0.
    EXPECT_EQ(dest.samples[1], source.samples[2]);
    EXPECT_EQ(dest.samples[2], source.samples[3]);
    EXPECT_EQ(dest.samples[3], source.samples[0]);

    // A second import of the same program appends its own copies.
    auto second = dest.import_program(source, 1);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, 1u);
    // Sharing lasts for one call only: the second import adds three more samples at 4 to 6, which
    // makes 4 + 3 = 7.
    EXPECT_EQ(dest.samples.size(), 7u);
    EXPECT_EQ(dest.programs[1]->tones[0].sample, 4u);
    EXPECT_TRUE(dest.validate().ok());
}

TEST(BankImport, AbsentAndInvalidPrograms) {
    const Bank source = source_bank();
    Bank dest;
    // Importing an absent slot succeeds and appends an absent slot, so the returned index is still
    // valid in the destination.
    auto gap = dest.import_program(source, 0);
    ASSERT_TRUE(gap.ok());
    EXPECT_EQ(*gap, 0u);
    EXPECT_FALSE(dest.programs[0]);
    EXPECT_TRUE(dest.samples.empty());

    // A failed import must leave the destination as it was, with no extra slot or sample.
    const Bank before = dest;
    EXPECT_EQ(dest.import_program(source, 2).error(), "Invalid imported voice program");
    EXPECT_EQ(dest, before);

    Bank broken = source_bank();
    // The bad index sits in tone 9, after tones with valid samples, so a copy made before all the
    // tones were checked would show up in the comparison below.
    broken.programs[1]->tones[9].sample = 4;
    EXPECT_EQ(dest.import_program(broken, 1).error(), "VAB tone sample outside bank");
    EXPECT_EQ(dest, before);
}

TEST(BankCodec, RoundTripAndRefusedIndices) {
    auto bank = Bank::parse(vab::build(sample_bank()));
    ASSERT_TRUE(bank.ok());
    auto back = codec::decode<Bank>(codec::encode(*bank));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, *bank);

    // Encoding accepts an inconsistent bank; it is decoding that refuses it, with the same
    // messages as parsing.
    Bank bad = *bank;
    bad.programs[5]->tones[3].sample = 4;
    EXPECT_EQ(codec::decode<Bank>(codec::encode(bad)).error(), "VAB tone sample outside bank");
    // Starting again from the good bank removes the first fault, so that only the tone count can
    // be refused.
    bad = *bank;
    bad.programs[5]->tones.resize(17);
    EXPECT_EQ(codec::decode<Bank>(codec::encode(bad)).error(), "Invalid VAB program tones");
}

}  // namespace
}  // namespace morvek_assets::audio::bank

namespace morvek_assets::audio::bank {
namespace {

class BankLoad : public testing::Test {
protected:
    void SetUp() override {
        morvek_test::ExeBuilder main;
        // The prefixes are reached through a table of 4-byte pointers indexed by sound stage. Only
        // entry 3 is filled in.
        main.poke_u32(kBankPrefixes + 4 * 3, 0x800B0000);
        main.poke_text(0x800B0000, "SOUND/SE");
        vab::Bank v = sample_bank();
        // The two files differ only in volume, so the volume tells which one was loaded.
        v.volume = 11;
        game.files["SOUND/SESTAGE3V.VAB"] = vab::build(v);
        v.volume = 22;
        game.files["SOUND/SESTAGE3Q.VAB"] = vab::build(v);
        // 64 bytes are enough for the 32-byte header, so parsing gets as far as the magic and does
        // not stop at a length error.
        Bytes wrong(64, 0);
        wrong[0] = 'V';
        game.files["SOUND/SESTAGE4V.VAB"] = wrong;
        game.main = main.build();
        auto created = executable::Executable::create(game.main);
        ASSERT_TRUE(created.ok()) << created.error();
        exe.emplace(*created);
    }

    Result<Bank> load(uint32_t stage, uint16_t hero, uint8_t sound_stage) const {
        return Bank::load(game, *exe, stage, hero, sound_stage);
    }

    // exe is built from game.main. Members are destroyed in reverse order, so declaring game first
    // keeps those bytes alive for as long as exe exists.
    morvek_test::FakeAssets game;
    std::optional<executable::Executable> exe;
};

// The name is the prefix, "STAGE", the stage plus one, then V for hero 0 or Q otherwise. Stage 2
// with hero 1 and sound stage 3 gives SOUND/SESTAGE3Q.VAB.
TEST_F(BankLoad, NamesTheBankByStageAndHero) {
    auto q = load(2, 1, 3);
    ASSERT_TRUE(q.ok()) << q.error();
    EXPECT_EQ(q->volume, 22);
    EXPECT_TRUE(q->programs[5].has_value());
    // Any non-zero hero flag is the second hero.
    EXPECT_EQ(load(2, 0x8000, 3)->volume, 22);
    auto v = load(2, 0, 3);
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_EQ(v->volume, 11);
}

TEST_F(BankLoad, Failures) {
    // The error of the asset source has to come through unchanged, so it is compared with what the
    // source itself reports for the same name.
    EXPECT_EQ(load(4, 1, 3).error(), game.asset("SOUND/SESTAGE5Q.VAB").error());
    EXPECT_EQ(load(3, 0, 3).error(), "Invalid VAB bank magic");
    // Sound stage 0 has no prefix pointer.
    EXPECT_EQ(load(2, 1, 0).error(), "EXE string before base");
}

}  // namespace
}  // namespace morvek_assets::audio::bank
