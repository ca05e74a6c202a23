/*
 * Builds recordings in memory, writes them out gzipped and checks what the retail reader makes of
 * them, then checks Ram's address arithmetic on images filled by hand. trace opens a recording,
 * pulls observations until the end or the first error, and turns the run into a list of strings,
 * so one comparison covers both the records accepted and the message that stopped them. The reader
 * keeps one RAM image that patches change in place, so a record's result depends on those before
 * it. The Ram tests write bytes through image() and need no recording.
 */
#include "pc/retail/observation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assets/format.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/retail_recording.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::retail::observation {
namespace {

using morvek_assets::Bytes;
using morvek_test::RetailHeader;
using morvek_test::RetailPatch;
using morvek_test::RetailRecording;
using morvek_test::TempDir;

// Two MiB, 0x200000 bytes. Offsets run from 0 to 0x1FFFFF, so 21 address bits are enough to index
// the image.
constexpr size_t kRam = size_t(2) << 20;

// Every observation as "field F patched|plain", then "end" or the message
// that stopped the reader.
std::vector<std::string> trace(const std::filesystem::path& path) {
    std::vector<std::string> out;
    auto reader = Reader::open(path);
    if (!reader.ok()) return {reader.error()};
    for (;;) {
        // The result has two layers: a failed one is a fault, while a good one holding nothing is
        // the regular end of the stream. The error has to be tested first, because only a good
        // result may be dereferenced.
        auto next = reader->next();
        if (!next.ok()) {
            out.push_back(next.error());
            return out;
        }
        if (!*next) {
            out.push_back("end");
            return out;
        }
        out.push_back(morvek_assets::format("field {} {}", (*next)->field, (*next)->patched ? "patched" : "plain"));
    }
}

// The temporary directory is a local that outlives the inner trace, so the file is there for the
// whole read; only the list of strings leaves the function.
std::vector<std::string> trace(const RetailRecording& recording) {
    TempDir dir;
    EXPECT_TRUE(recording.write(dir / "run.ram.gz"));
    return trace(dir / "run.ram.gz");
}

// The recording's first record: the whole RAM, clock 0, seed 5.
RetailRecording snapshot_first() {
    RetailRecording r;
    // The image goes in as zeros, yet the reader accepts seed 5 against it, while the cases
    // further down that send zeros through record are refused. Use snapshot for an image that has
    // to match its header, and record for one sent as it is.
    r.snapshot({.field = 1, .seed = 5}, Bytes(kRam, 0));
    return r;
}

// A payload of exactly 0x210000 bytes: contiguous patches over nearly the
// whole image (8192 of them, so the patch words fill the rest).
Bytes largest_payload() {
    constexpr uint32_t kPatches = 8192;
    std::vector<RetailPatch> patches;
    // The count takes 4 bytes and each patch 8 more for its offset and length, which leaves
    // 2162688 - 4 - 65536 = 2097148 bytes of data, four short of the image.
    size_t left = kMaxPayload - 4 - 8 * kPatches;
    for (uint32_t k = 0; k < kPatches; ++k) {
        // Each patch starts where the one before it ends, 256 bytes on. The first 8191 use up
        // 2096896 bytes, so the last gets 252 and stops at 2097148, still inside the image.
        const size_t length = k + 1 == kPatches ? left : 256;
        patches.push_back({256 * k, Bytes(length, 0)});
        left -= length;
    }
    Bytes payload = RetailRecording::patches(patches);
    EXPECT_EQ(payload.size(), kMaxPayload);
    return payload;
}

// Each case lists its full trace. Records before a fault still come out, so a fault placed after a
// good snapshot expects "field 1 patched" ahead of the message, and one in the first record
// expects the message alone. The recordings are made inside the loop, so the 2 MiB images are not
// all held at once.
TEST(RetailReader, ReadsRecordsAndRefusesEachFault) {
    using Make = std::function<RetailRecording()>;
    struct Case {
        const char* name;
        Make make;
        std::vector<std::string> expected;
    };
    const std::string kMissing = "Missing initial RAM snapshot";
    const std::string kPatch = "Invalid RAM patch";
    const std::string kSize = "Invalid observation size";
    const std::string kDisagrees = "Observation header disagrees with RAM snapshot";
    const std::vector<Case> cases = {
        {"magic only", [] { return RetailRecording(); }, {"end"}},
        {"a header alone first: unpatched, clock and seed unchecked",
         [] {
             RetailRecording r;
             // Without a payload there is no RAM to compare the header with, so clock 9 and seed 3
             // pass. The first record that has a payload is the one that must bring the whole
             // image.
             r.record({.field = 4, .clock = 9, .seed = 3});
             return r;
         },
         {"field 4 plain", "end"}},
        {"the snapshot, then a header alone",
         [] {
             auto r = snapshot_first();
             r.record({.field = 2, .clock = 77});
             return r;
         },
         {"field 1 patched", "field 2 plain", "end"}},
        {"two patches before the snapshot",
         [] {
             RetailRecording r;
             // The first payload must be a single patch that covers the image from offset 0. Two
             // adjoining patches like these are accepted once a snapshot has been read.
             r.record({}, RetailRecording::patches({{0, {1}}, {1, {2}}}));
             return r;
         },
         {kMissing}},
        {"a partial first patch",
         [] {
             RetailRecording r;
             r.record({}, RetailRecording::patches({{0, Bytes(kRam - 1, 0)}}));
             return r;
         },
         {kMissing}},
        {"a first patch at offset 1",
         [] {
             RetailRecording r;
             r.record({}, RetailRecording::patches({{1, Bytes(kRam - 1, 0)}}));
             return r;
         },
         {kMissing}},
        {"no patch before the snapshot",
         [] {
             RetailRecording r;
             // A count of 0 makes a payload of four bytes. As the first payload it is refused,
             // with the length message and not the one about the snapshot; after a snapshot the
             // same payload is valid, as the next case shows.
             r.record({}, RetailRecording::patches({}));
             return r;
         },
         {"Invalid RAM patch length"}},
        {"a count of 0 after the snapshot re-checks the header",
         [] {
             auto r = snapshot_first();
             // No byte changes, but having a payload is what makes an observation patched and what
             // sets off the comparison with the RAM. The image still holds seed 5, so this header
             // passes and the next, with seed 6, is refused.
             r.record({.field = 2, .seed = 5}, RetailRecording::patches({}));
             r.record({.field = 3, .seed = 6}, RetailRecording::patches({}));
             return r;
         },
         {"field 1 patched", "field 2 patched", kDisagrees}},
        {"a patch starting at the previous end",
         [] {
             auto r = snapshot_first();
             // Patches must rise without overlap. The first covers 100 and 101, so 102 is the
             // lowest offset the second may have; the case after this one uses 101 and is refused.
             r.record({.field = 2, .seed = 5}, RetailRecording::patches({{100, {1, 2}}, {102, {3}}}));
             return r;
         },
         {"field 1 patched", "field 2 patched", "end"}},
        {"a patch starting a byte before the previous end",
         [] {
             auto r = snapshot_first();
             r.record({.field = 2, .seed = 5}, RetailRecording::patches({{100, {1, 2}}, {101, {3}}}));
             return r;
         },
         {"field 1 patched", kPatch}},
        {"an empty patch",
         [] {
             auto r = snapshot_first();
             r.record({.field = 2, .seed = 5}, RetailRecording::patches({{100, {}}}));
             return r;
         },
         {"field 1 patched", kPatch}},
        {"a patch past the image",
         [] {
             auto r = snapshot_first();
             // Offset 0x1FFFFF is inside the image, but two bytes from there end at 0x200001, one
             // past its size. Patches are refused here where a word read through Ram would wrap.
             r.record({.field = 2, .seed = 5}, RetailRecording::patches({{uint32_t(kRam - 1), {1, 2}}}));
             return r;
         },
         {"field 1 patched", kPatch}},
        {"a patch longer than the payload",
         [] {
             auto r = snapshot_first();
             Bytes payload = RetailRecording::patches({{100, {1, 2, 3}}});
             // The count fills bytes 0 to 3, the offset 4 to 7 and the length 8 to 11, low byte
             // first. The patch now claims 4 bytes while only 3 are left.
             payload[8] = 4;  // the length word
             r.record({.field = 2, .seed = 5}, payload);
             return r;
         },
         {"field 1 patched", kPatch}},
        {"a count cut off",
         [] {
             RetailRecording r;
             r.record({}, {1, 0, 0});
             return r;
         },
         {"Truncated RAM patch"}},
        {"a length cut off",
         [] {
             auto r = snapshot_first();
             // The count of 1 and the offset of 100 are whole, then comes one of the four length
             // bytes. A word cut short gives the truncation message, while data shorter than its
             // length gives the patch message, as two cases above.
             r.record({.field = 2, .seed = 5}, {1, 0, 0, 0, 100, 0, 0, 0, 1});
             return r;
         },
         {"field 1 patched", "Truncated RAM patch"}},
        {"payload bytes left over",
         [] {
             auto r = snapshot_first();
             Bytes payload = RetailRecording::patches({{100, {1}}});
             // The patch ends the payload at 4 + 8 + 1 = 13 bytes, so this fourteenth belongs to
             // no patch. The patches must use up the payload exactly.
             payload.push_back(0);
             r.record({.field = 2, .seed = 5}, payload);
             return r;
         },
         {"field 1 patched", "Invalid RAM patch length"}},
        {"size 55",
         [] {
             RetailRecording r;
             // size counts the 56-byte header together with the payload, so 56 is the smallest
             // value, used when no payload follows.
             r.record({.size = 55});
             return r;
         },
         {kSize}},
        {"size 0",
         [] {
             RetailRecording r;
             r.record({.size = 0});
             return r;
         },
         {kSize}},
        {"a payload one byte over the limit",
         [] {
             RetailRecording r;
             // No payload follows in the stream, yet the size message is expected and not an end
             // of file: the limit is checked before the payload is read.
             r.record({.size = 56 + kMaxPayload + 1});
             return r;
         },
         {kSize}},
        {"a payload at the limit",
         [] {
             RetailRecording r;
             // Both headers leave the seed out. The second payload writes zeros over all but the
             // image's last four bytes, so a nonzero seed set by the snapshot could be wiped out.
             r.snapshot({.field = 1}, Bytes(kRam, 0));
             r.record({.field = 2}, largest_payload());
             return r;
         },
         {"field 1 patched", "field 2 patched", "end"}},
        {"equal observation clocks",
         [] {
             RetailRecording r;
             r.record({.field = 1, .observed = 5});
             r.record({.field = 2, .observed = 5});
             return r;
         },
         {"field 1 plain", "field 2 plain", "end"}},
        {"an observation clock moving backwards",
         [] {
             RetailRecording r;
             // The clocks are compared in 64 bits. The low 32 bits alone would go from 0 to 5 and
             // look like a step forward.
             r.record({.field = 1, .observed = uint64_t(1) << 32});
             r.record({.field = 2, .observed = 5});
             return r;
         },
         {"field 1 plain", "Observation clock moved backwards"}},
        {"the stream cut inside a header",
         [] {
             RetailRecording r;
             r.record({.field = 1});
             // The magic takes the first 8 bytes, so this copies the opening 30 bytes of the
             // record just written. They come from a header the reader accepts, which leaves the
             // 26 missing bytes as the reason to stop.
             const Bytes header(r.raw().begin() + 8, r.raw().begin() + 8 + 30);
             r.append(header);
             return r;
         },
         {"field 1 plain", "unexpected end of file"}},
        {"the stream cut inside a payload",
         [] {
             RetailRecording r;
             // The payload holds 4 + 8 + 2 = 14 bytes while size promises 20, so the stream ends 6
             // bytes early. That is reported before the patches are looked at.
             r.record({.size = 56 + 20}, RetailRecording::patches({{0, {1, 2}}}));
             return r;
         },
         {"unexpected end of file"}},
        {"a snapshot whose clock word differs from the header",
         [] {
             RetailRecording r;
             // The patch is whole and starts at 0, so it passes as a snapshot. The clock word
             // inside it is 0 against the header's 1.
             r.record({.clock = 1}, RetailRecording::patches({{0, Bytes(kRam, 0)}}));
             return r;
         },
         {kDisagrees}},
        {"a snapshot whose seed word differs from the header",
         [] {
             RetailRecording r;
             r.record({.seed = 1}, RetailRecording::patches({{0, Bytes(kRam, 0)}}));
             return r;
         },
         {kDisagrees}},
    };
    for (const Case& c : cases) EXPECT_EQ(trace(c.make()), c.expected) << c.name;
}

TEST(RetailReader, OpeningFailsWithTheSystemsTextOrTheMagicMessage) {
    TempDir dir;
    EXPECT_EQ(Reader::open(dir / "missing.ram.gz").error(), "No such file or directory");
    // An empty file already fails in open and not in the first next, because open reads the magic.
    ASSERT_TRUE(morvek_test::write_bytes(dir / "empty.ram.gz", Bytes{}));
    EXPECT_EQ(Reader::open(dir / "empty.ram.gz").error(), "unexpected end of file");
    // Not gzip at all: zlib's own text.
    ASSERT_TRUE(morvek_test::write_text(dir / "plain.ram.gz", "MVRUN002"));
    EXPECT_EQ(Reader::open(dir / "plain.ram.gz").error(), "incorrect header check");

    Bytes raw = RetailRecording().raw();
    // The first seven characters are right, so the whole magic has to be compared. gzip's -k keeps
    // the input and writes raw.gz beside it, and -n stores no name or time.
    raw[7] = '1';  // "MVRUN001"
    ASSERT_TRUE(morvek_test::write_bytes(dir / "raw", raw));
    const auto gz = morvek_test::run({"gzip", "-n", "-k", (dir / "raw").string()});
    ASSERT_EQ(gz.status, 0) << gz.err;
    EXPECT_EQ(Reader::open(dir / "raw.gz").error(), "Expected exact-update MVRUN002 recording");
}

// The gzip tool's member of the same stream reads as zlib's does, and
// nothing after the first member is read.
TEST(RetailReader, ReadsTheGzipToolsMemberAndOnlyTheFirstMember) {
    TempDir dir;
    RetailRecording r;
    Bytes ram(kRam, 0);
    ram[0x1234] = 0xAB;
    r.snapshot({.field = 1, .stage = 3, .seed = 0x1234567}, ram);
    r.record({.field = 2, .seed = 0x1234567, .epoch = 9}, RetailRecording::patches({{0x1235, {0xCD}}}));
    ASSERT_TRUE(morvek_test::write_bytes(dir / "run", r.raw()));
    const auto gz = morvek_test::run({"gzip", "-n", "-9", "-k", (dir / "run").string()});
    ASSERT_EQ(gz.status, 0) << gz.err;
    const std::vector<std::string> expected = {"field 1 patched", "field 2 patched", "end"};
    EXPECT_EQ(trace(dir / "run.gz"), expected);
    EXPECT_EQ(trace(r), expected);

    // A second member (another whole recording) and stray bytes follow.
    Bytes joined = r.gzip();
    const Bytes second = snapshot_first().gzip();
    // Reading on would show: the second recording would add an observation, and the bytes 1, 2, 3
    // do not start a gzip member. The unchanged list means that neither is reached.
    joined.insert(joined.end(), second.begin(), second.end());
    joined.insert(joined.end(), {1, 2, 3});
    ASSERT_TRUE(morvek_test::write_bytes(dir / "joined.ram.gz", joined));
    EXPECT_EQ(trace(dir / "joined.ram.gz"), expected);

    // ram() shows the image as of the record last returned, so each read has to stand between the
    // right calls to next. The snapshot leaves AB 00 at 0x1234, read as 0x00AB; the second record
    // patches 0x1235 alone, giving 0xCDAB with the AB kept.
    auto reader = Reader::open(dir / "run.gz").value();
    const Observation first = reader.next().value().value();
    EXPECT_EQ(first, (Observation{.field = 1, .stage = 3, .seed = 0x1234567, .patched = true}));
    EXPECT_EQ(reader.ram().half(0x80001234), 0x00AB);
    const Observation second_obs = reader.next().value().value();
    EXPECT_EQ(second_obs.epoch, 9u);
    EXPECT_EQ(reader.ram().half(0x80001234), 0xCDAB);
}

TEST(RetailRam, ReadsLittleEndianAtReducedAddressesAndNeverLeavesTheImage) {
    Ram ram;
    auto image = ram.image();
    // All three word addresses reduce to 0x0976B0, where the bytes 10 11 12 13 read as 0x13121110.
    // The half at the odd address takes 11 12, so no alignment is needed.
    for (size_t i = 0; i < 4; ++i) image[0x976B0 + i] = uint8_t(0x10 + i);
    EXPECT_EQ(ram.word(0x800976B0), 0x13121110u);
    EXPECT_EQ(ram.word(0x000976B0), 0x13121110u);
    EXPECT_EQ(ram.word(0x002976B0), 0x13121110u);  // bits above the 21st are dropped
    EXPECT_EQ(ram.half(0x800976B1), 0x1211);
    EXPECT_EQ(ram.byte(0x800976B3), 0x13);

    // A word at 0x1FFFFE takes its high half from the image's start.
    image[0x1FFFFE] = 0x01;
    image[0x1FFFFF] = 0x02;
    image[0] = 0x03;
    image[1] = 0x04;
    EXPECT_EQ(ram.word(0x801FFFFE), 0x04030201u);
    EXPECT_EQ(ram.half(0x801FFFFF), 0x0302);
    // A vector whose second word would pass the end continues at 0.
    for (size_t i = 0; i < 4; ++i) image[0x1FFFFC + i] = 0xFF;
    // The first word is FF FF FF FF, or -1. The second address, 0x80200000, reduces to 0, where 03
    // 04 00 00 gives 0x0403, and the third finds zeros at 4. The short vector does the same in
    // steps of two bytes. Both count on a new Ram being zeroed.
    EXPECT_EQ(ram.vector(0x801FFFFC), (morvek_core::math::Vector3<int32_t>{-1, 0x0403, 0}));
    EXPECT_EQ(ram.short_vector(0x801FFFFE), (morvek_core::math::Vector3<int16_t>{-1, 0x0403, 0}));

    // Slices are refused past the end rather than wrapped.
    EXPECT_EQ(ram.bytes(0x801FFFFE, 2).value().size(), 2u);
    // 0x1FFFFE plus 2 is exactly the image's size and passes; plus 3 is one byte too many.
    EXPECT_EQ(ram.bytes(0x801FFFFE, 3).error(), "Retail RAM read outside the image");
    EXPECT_EQ(ram.bytes(0, kRam).value().size(), kRam);
    EXPECT_EQ(ram.bytes(0x80000000, 0).value().size(), 0u);
}

TEST(RetailRam, MatrixIsNineRowMajorHalvesThenTheTranslationAfterPadding) {
    Ram ram;
    auto image = ram.image();
    const uint32_t at = 0x40000;
    for (uint32_t i = 0; i < 9; ++i) {
        // Nine different negative values expose swapped rows and columns as well as a lost sign.
        // Entry 1 is -101, or 0xFF9B, stored as 9B then FF, and has to come out at row 0, column
        // 1.
        const auto v = uint16_t(int16_t(-100 * int32_t(i) - 1));
        image[at + 2 * i] = uint8_t(v);
        image[at + 2 * i + 1] = uint8_t(v >> 8);
    }
    image[at + 18] = 0x55;  // padding, not read
    image[at + 19] = 0x55;
    for (uint32_t k = 0; k < 3; ++k) image[at + 20 + 4 * k] = uint8_t(7 + k);
    const morvek_core::math::Matrix m = ram.matrix(0x80040000);
    EXPECT_EQ(m.rotation, (morvek_core::math::Rotation{{{-1, -101, -201}, {-301, -401, -501}, {-601, -701, -801}}}));
    EXPECT_EQ(m.translation, (morvek_core::math::Vector3<int32_t>{7, 8, 9}));
}

// Vectors, matrices and byte runs copied whole inside the image read what
// their values' words and halves read one by one, at the last whole place
// and past it, where the reads go on at the image's start.
TEST(RetailRam, WholeReadsAndInPlaceComparisonsEqualTheirWordsAtEveryPlaceNearTheImagesEnd) {
    Ram ram;
    auto image = ram.image();
    // The i / 251 term keeps the pattern from repeating every 256 bytes. The image's size is a
    // multiple of 256, so i * 37 alone would run on smoothly from the last byte to the first and
    // hide a wrong wrap.
    for (size_t i = 0; i < kRam; ++i) image[i] = uint8_t(i * 37 + i / 251);
    // A matrix takes 32 bytes, so it fits whole from back 32 up and crosses the end below that.
    // The limit is 12 for a vector, 6 for a short vector and 25 for the byte run, so forty places
    // cover both sides of each.
    for (uint32_t back = 1; back <= 40; ++back)
        for (const uint32_t base : {0x80000000u, 0x00000000u}) {
            const uint32_t a = base + uint32_t(kRam) - back;
            SCOPED_TRACE(testing::Message() << "address " << std::hex << a);
            // The sums may pass the end: with back 1, a + 4 is 0x80200003, which reads from offset
            // 3.
            const morvek_core::math::Vector3<int32_t> v{int32_t(ram.word(a)), int32_t(ram.word(a + 4)),
                                                       int32_t(ram.word(a + 8))};
            EXPECT_EQ(ram.vector(a), v);
            morvek_core::math::Matrix m;
            for (uint32_t k = 0; k < 9; ++k) m.rotation[k / 3][k % 3] = int16_t(ram.half(a + 2 * k));
            m.translation = {int32_t(ram.word(a + 20)), int32_t(ram.word(a + 24)), int32_t(ram.word(a + 28))};
            EXPECT_EQ(ram.matrix(a), m);
            // In place: the same answer, and any one entry changed is seen.
            EXPECT_TRUE(ram.holds(a, m));
            for (uint32_t k = 0; k < 12; ++k) {
                morvek_core::math::Matrix other = m;
                // One bit is flipped, and which one moves with back: entry 0 changes in bit 1 at
                // back 1 and in bit 0 at back 16. Over the loop every bit of every rotation entry
                // is tried.
                if (k < 9) other.rotation[k / 3][k % 3] ^= int16_t(1 << (k + back) % 16);
                else (k == 9 ? other.translation.x : k == 10 ? other.translation.y : other.translation.z) ^= 1 << 31;
                EXPECT_FALSE(ram.holds(a, other)) << k;
            }
            const morvek_core::math::Vector3<int16_t> s = ram.short_vector(a);
            EXPECT_TRUE(ram.holds(a, s));
            for (int16_t morvek_core::math::Vector3<int16_t>::*c : {&morvek_core::math::Vector3<int16_t>::x,
                                                                   &morvek_core::math::Vector3<int16_t>::y,
                                                                   &morvek_core::math::Vector3<int16_t>::z}) {
                morvek_core::math::Vector3<int16_t> other = s;
                other.*c ^= int16_t(0x8000);
                EXPECT_FALSE(ram.holds(a, other));
            }

            std::vector<uint8_t> run(25);
            for (uint32_t k = 0; k < run.size(); ++k) run[k] = ram.byte(a + k);
            EXPECT_TRUE(ram.same(a, run));
            // For back below 25 this is the first byte past the end, the one read from the image's
            // offset 0. With back 10, for example, entries 0 to 9 are the image's last ten bytes
            // and entry 10 is the wrapped one.
            run[back % run.size()] ^= 1;
            EXPECT_FALSE(ram.same(a, run));
        }
    EXPECT_TRUE(ram.same(0x801FFFFF, {}));
}

}  // namespace
}  // namespace morvek_pc::retail::observation
