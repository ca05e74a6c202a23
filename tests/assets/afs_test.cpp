/*
 * Builds AFS volumes in memory, reads them back and checks the resulting paths, byte ranges and
 * error texts. VolumeBuilder lays out the records, read_bytes turns the finished bytes into an Afs
 * or an error, and the tests look at its entries or ask get for a range. Damaged volumes come from
 * patching a record or the finished bytes. Errors are compared as whole strings, so a changed
 * message or a different order of checks in the reader fails here. The last test also bounds the
 * memory that a directory of the largest size may take.
 */
#include "assets/afs.h"

#include <gtest/gtest.h>

#include "tests/support/peak_memory.h"
#include "tests/support/volume_builder.h"

namespace morvek_assets::afs {
namespace {

using morvek_test::put_u16_be;
using morvek_test::put_u32_be;
using morvek_test::VolumeBuilder;

Bytes data(size_t n, uint8_t fill = 0xAB) { return Bytes(n, fill); }

// The bytes are taken by value, so a caller that passes a named volume keeps its own copy to
// compare ranges with. The reader over them ends with this function, so the tests use the Afs only
// for paths and ranges.
Result<Afs> read_bytes(Bytes bytes) {
    MemoryReadAt file(std::move(bytes));
    return Afs::read(file);
}

// A name of the form "@N:rest" puts the record under the directory in record N. The builder's
// directory call returns that index, which is how the nested names here are made.
TEST(Afs, ReadsFilesUnderTheirParentDirectories) {
    VolumeBuilder v;
    const size_t root = v.directory("K:\\WORK\\CDIMAGE");
    v.file("@0:top.bin", data(10));
    const size_t stage = v.directory("@" + std::to_string(root) + ":stage");
    const size_t folder = v.directory("@" + std::to_string(stage) + ":st01");
    v.file("@" + std::to_string(folder) + ":map.mad", data(3000, 1));
    // A name may bring its own subdirectory without a record for it, and an empty file still
    // becomes an entry.
    v.file("@" + std::to_string(folder) + ":sub\\x.bin", data(0));
    const Bytes bytes = v.build();
    const Afs afs = read_bytes(bytes).value();

    ASSERT_EQ(afs.entries.size(), 3u);  // directories are not entries
    // The entries come in path order, not record order: TOP.BIN was added before the two files
    // under STAGE but is last here.
    auto it = afs.entries.begin();
    EXPECT_EQ(it++->first, "K:/WORK/CDIMAGE/STAGE/ST01/MAP.MAD");
    EXPECT_EQ(it++->first, "K:/WORK/CDIMAGE/STAGE/ST01/SUB/X.BIN");
    EXPECT_EQ(it->first, "K:/WORK/CDIMAGE/TOP.BIN");

    // The offset counts from the start of the volume, so it indexes the built bytes directly. The
    // first and last bytes of the fill show that the range is neither shifted nor short.
    const Range map = afs.get("stage/st01/map.mad").value();
    EXPECT_EQ(map.size, 3000u);
    EXPECT_EQ(bytes.at(map.offset), 1);
    EXPECT_EQ(bytes.at(map.offset + 2999), 1);
}

// A name without a drive and slash is looked up under K:/WORK/CDIMAGE. Case, the kind of slash and
// extra slashes at either end make no difference.
TEST(Afs, GetNormalisesShortNamesAndFullPaths) {
    VolumeBuilder v;
    v.directory("K:/WORK/CDIMAGE");
    v.file("@0:STAGE/X/MAP.MAD", data(4));
    v.file("K:/OTHER/PATH", data(4));
    const Afs afs = read_bytes(v.build()).value();

    for (const char* name : {"stage/x/map.mad", "STAGE\\X\\MAP.MAD", "/STAGE/X/MAP.MAD/", "//stage/x/map.mad//",
                             "K:/WORK/CDIMAGE/STAGE/X/MAP.MAD", "k:\\work\\cdimage\\stage\\x\\map.mad"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(afs.get(name).value().size, 4u);
    }
    EXPECT_TRUE(afs.get("k:/other/path").ok());

    // The messages show how each name was resolved. "K:" lacks the slash and so counts as a short
    // name, while "K:/" is a full path. STAGE/X is only part of a file's path, so it is missing as
    // an asset.
    const struct {
        const char* name;
        const char* message;
    } misses[] = {
        {"k:/missing/path", "Missing AFS asset K:/MISSING/PATH"},
        {"", "Missing AFS asset K:/WORK/CDIMAGE/"},
        {"///", "Missing AFS asset K:/WORK/CDIMAGE/"},
        {"K:", "Missing AFS asset K:/WORK/CDIMAGE/K:"},
        {"K:/", "Missing AFS asset K:/"},
        {"stage/x", "Missing AFS asset K:/WORK/CDIMAGE/STAGE/X"},
    };
    for (const auto& m : misses) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(afs.get(m.name).error(), m.message);
    }
}

TEST(Afs, EmptyVolumeHasNoEntries) {
    const Afs afs = read_bytes(VolumeBuilder().build()).value();
    EXPECT_TRUE(afs.entries.empty());
    EXPECT_EQ(afs.get("A").error(), "Missing AFS asset K:/WORK/CDIMAGE/A");
}

// The prefix of 3 and 17 letters fill the field exactly, so the reader has to stop at the field's
// width rather than look for a terminator.
TEST(Afs, NameFillingTheWholeFieldIsUsedWhole) {
    VolumeBuilder v;
    v.file("K:/ABCDEFGHIJKLMNOPQ", data(1));  // 20 bytes, no zero byte
    const Afs afs = read_bytes(v.build()).value();
    EXPECT_TRUE(afs.entries.contains("K:/ABCDEFGHIJKLMNOPQ"));
}

// The second byte of "te" is 65, an ASCII "e" on its own. Changing case before decoding would turn
// it into 45 and yield another character, so decoding has to come first.
TEST(Afs, ShiftJisNamesDecodeStrictly) {
    VolumeBuilder v;
    // Katakana "te" (83 65), a half-width katakana (B1) and a backslash (5C);
    // only ASCII letters change case.
    v.file("K:/a\x83\x65\xB1\\b", data(1));
    const Afs afs = read_bytes(v.build()).value();
    EXPECT_TRUE(afs.entries.contains("K:/A\xE3\x83\x86\xEF\xBD\xB1/B"));

    // In turn: a lead byte with no second byte, a lead byte with a second byte out of range, and
    // two bytes that stand for no character.
    for (const std::string& bad : {std::string("K:/\x82"), std::string("K:/\x81\x20"), std::string("K:/\xFD"),
                                  std::string("K:/\xA0")}) {
        VolumeBuilder w;
        w.file(bad, data(1));
        EXPECT_EQ(read_bytes(w.build()).error(), "Invalid Shift-JIS AFS filename");
    }
}

// Volumes with one deliberate fault each, and the message that names it.
TEST(Afs, RefusesDamagedVolumes) {
    struct Case {
        const char* what;
        std::function<Bytes()> build;
        std::string message;
    };
    // These helpers return a builder that runs later, inside the loop, so each captures its
    // argument by value. This one damages record 0, header edits the finished volume, and parents
    // writes whole records, with type 2 for a directory.
    auto one_file = [](VolumeBuilder::Patch patch) {
        return [patch] {
            VolumeBuilder v;
            v.file("K:/A", data(8));
            v.patch(0, patch);
            return v.build();
        };
    };
    auto header = [](std::function<void(Bytes&)> edit) {
        return [edit] {
            VolumeBuilder v;
            v.file("K:/A", data(8));
            Bytes b = v.build();
            edit(b);
            return b;
        };
    };
    auto parents = [](std::vector<std::pair<uint16_t, std::string>> records) {
        return [records] {
            VolumeBuilder v;
            for (const auto& [type, name] : records) type == 2 ? v.directory(name) : v.file(name, data(1));
            return v.build();
        };
    };
    // The one-file volume is 4132 bytes long, with its data at 2048 and its single 36-byte record
    // at 4096. Moving the directory to 4132 - 35 = 4097 makes it end at 4133, one byte too far; so
    // does a file size of 2085 from 2048. That case writes both size fields, because sizes that
    // differ, such as 8 and 9, are reported as compression. Where a bad name and a bad type meet,
    // the name is reported.
    const std::vector<Case> cases = {
        {"short header", [] { return Bytes(19, 0); }, "Read outside data: 0+20, length 19"},
        {"magic", header([](Bytes& b) { b[10] = '1'; }), "Not an AFS_VOL_200 volume"},
        {"count limit", header([](Bytes& b) { put_u32_be(std::span(b).subspan(12, 4), 100'001); }),
         "Excessive AFS entry count"},
        {"directory past end", header([](Bytes& b) { put_u32_be(std::span(b).subspan(16, 4), uint32_t(b.size() - 35)); }),
         "Read outside data: 4097+36, length 4132"},
        {"record magic", one_file([](auto r) { r[1] = 'Y'; }), "Invalid AFS record 0"},
        {"compressed", one_file([](auto r) { put_u32_be(r.subspan(12, 4), 9); }), "Compressed AFS entry: K:/A"},
        {"past end", one_file([](auto r) { put_u32_be(r.subspan(8, 4), 2085); put_u32_be(r.subspan(12, 4), 2085); }),
         "Read outside data: 2048+2085, length 4132"},
        {"unknown type", one_file([](auto r) { put_u16_be(r.subspan(2, 2), 3); }), "Unknown AFS record type 3"},
        {"bad name before bad type", one_file([](auto r) { r[16] = 0x82; r[17] = 0; put_u16_be(r.subspan(2, 2), 7); }),
         "Invalid Shift-JIS AFS filename"},
        {"parent later", parents({{1, "@1:F"}, {2, "K:/D"}}), "Missing AFS parent directory"},
        {"parent is a file", parents({{1, "K:/D"}, {1, "@0:F"}}), "Missing AFS parent directory"},
        {"parent index", parents({{2, "K:/D"}, {1, "@x:F"}}), "Invalid AFS parent index"},
        {"parent index empty", parents({{2, "K:/D"}, {1, "@:F"}}), "Invalid AFS parent index"},
        {"parent reference", parents({{2, "K:/D"}, {1, "@0F"}}), "Invalid AFS parent reference"},
        {"duplicate by case", parents({{1, "K:/d/f"}, {1, "K:/D/F"}}), "Duplicate AFS path K:/D/F"},
        {"duplicate by separator", parents({{1, "K:\\D\\F"}, {2, "K:/D"}, {1, "@1:F"}}), "Duplicate AFS path K:/D/F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_bytes(c.build()).error(), c.message);
    }
}

TEST(Afs, FileRangeMayEndExactlyAtTheEnd) {
    VolumeBuilder v;
    v.file("K:/A", data(8));
    // 4000 + 132 = 4132 is accepted, though the range runs over the directory itself. The same end
    // plus one is refused above.
    v.patch(0, [](auto r) {
        // The directory starts at 4096 and holds one record: the volume is 4132 bytes.
        put_u32_be(r.subspan(4, 4), 4000);
        put_u32_be(r.subspan(8, 4), 132);
        put_u32_be(r.subspan(12, 4), 132);
    });
    const Afs afs = read_bytes(v.build()).value();
    // The slashes are stripped and leave the short name A, which does not reach K:/A.
    EXPECT_EQ(afs.get("/A/").error(), "Missing AFS asset K:/WORK/CDIMAGE/A");
    EXPECT_EQ(afs.get("K:/A").value(), (Range{4000, 132}));
}

// Directories of kMaxEntries records: a chain of "@N:" references whose paths
// would grow without end, and the widest volume the path limit allows (every
// file under the deepest directory). Each is refused or read within its
// memory bound, measured in a child that is stopped long before a fault could
// exhaust the machine.
TEST(Afs, DirectoryAtTheRecordLimitStaysWithinItsMemoryBound) {
    struct Case {
        const char* what;
        std::function<void(VolumeBuilder&)> fill;
        std::string answer;
    };
    // Record i has a path of 4 + 2 × i bytes: record 125 reaches 254, and record 126 would need
    // 256, over the limit of 255.
    const auto chain = [](VolumeBuilder& v, uint32_t directories) {
        v.directory("K:/D");  // paths of 4 + 2 * index bytes
        for (uint32_t i = 1; i < directories; ++i) v.directory("@" + std::to_string(i - 1) + ":D");
    };
    const std::vector<Case> cases = {
        {"chain", [&](VolumeBuilder& v) { chain(v, kMaxEntries); }, "AFS path of record 126 exceeds 255 bytes"},
        {"widest",
         [&](VolumeBuilder& v) {
             chain(v, 123);  // the deepest is 248 bytes; "/F99999" makes 255
             // Using the record index as the file's number keeps every path distinct. Records 123
             // to 99,999 make the 99,877 files expected.
             for (uint32_t i = 123; i < kMaxEntries; ++i) v.file("@122:F" + std::to_string(i), {});
         },
         "99877 files"},
    };
    // The paths themselves take at most kMaxEntries * kMaxPathLength bytes.
    constexpr uint64_t kBound = 128ull << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VolumeBuilder v;
        c.fill(v);
        const Bytes bytes = v.build();
        // The volume is built before the measurement, but the copy passed to read_bytes is made
        // inside it and counts towards the growth. The paths need at most 100,000 × 255 bytes,
        // about 25 MB, well under the bound.
        const morvek_test::ChildPeak peak = morvek_test::peak_in_child(
            [&] {
                auto afs = read_bytes(bytes);
                return afs.ok() ? std::to_string(afs->entries.size()) + " files" : afs.error();
            },
            1ull << 30);
        // A child that did not finish has no answer worth comparing, so the case stops here.
        ASSERT_TRUE(peak.finished) << (peak.over_limit ? "over 1 GiB" : "the child died");
        EXPECT_EQ(peak.answer, c.answer);
        EXPECT_LE(peak.growth, kBound);
    }
}

}  // namespace
}  // namespace morvek_assets::afs
