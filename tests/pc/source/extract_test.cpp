/*
 * Tests unpacking of disc archives, from the check of a single path up to whole ZIP and compressed
 * TAR files. contained_path cleans or refuses a name, an Extractor writes entries one at a time
 * while it counts names and bytes, and extract decodes an archive of a given kind into a folder.
 * The Extractor tests feed it small in-memory streams, and because its counts carry over between
 * calls, their order matters. The extract tests build archives with helpers and command-line
 * tools, then compare the resulting tree or the error text.
 */
#include "pc/source/extract.h"

#include <gtest/gtest.h>

#include <cstring>

#include "assets/format.h"
#include "pc/source/archive_file.h"
#include "tests/support/archive_builder.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::source::platform::archive {
namespace {

namespace fs = std::filesystem;
using morvek_test::ArchiveEntry;
using morvek_test::TempDir;
using morvek_test::read_text;
using morvek_test::write_text;

// Every file below a folder with its content, paths relative and sorted.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = e.path().lexically_relative(root).generic_string();
        // A folder is entered as "/", which keeps an empty folder apart from an empty file, whose
        // content is "".
        out[rel] = e.is_directory() ? "/" : read_text(e.path());
    }
    return out;
}

// Serves a fixed text in pieces no larger than the caller's buffer, and returns 0 once the text is
// used up. Its position lives on between calls, so a stream that has been read through cannot
// serve a second entry.
class TextStream final : public ByteStream {
public:
    explicit TextStream(std::string text) : text_(std::move(text)) {}
    Result<size_t> read(std::span<uint8_t> buffer) override {
        // at_ never passes the size of the text, so the subtraction cannot wrap below zero.
        const size_t n = std::min(buffer.size(), text_.size() - at_);
        std::memcpy(buffer.data(), text_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    std::string text_;
    size_t at_ = 0;
};

// Fails on the first read, to show how a source error is passed on while an entry is being copied.
class FailingStream final : public ByteStream {
public:
    Result<size_t> read(std::span<uint8_t>) override { return morvek_assets::fail("broken stream"); }
};

// Opens the archive before creating the destination, so an archive that cannot be opened leaves no
// folder behind. The kind comes from the caller and is not taken from the name.
Status extract_file(const fs::path& archive, Kind kind, const fs::path& destination) {
    auto file = ArchiveFile::open(archive);
    if (!file.ok()) return morvek_assets::fail(file.error());
    fs::create_directories(destination);
    return extract(*file, kind, destination);
}

TEST(ArchivePath, ContainedPath) {
    struct Case {
        std::string text;
        std::string expected;  // the path, or "!" + message
    };
    // The limit is 1024 bytes for the whole path: 1020 letters plus "/bcd" just fit, and one more
    // letter is refused.
    const std::string long_ok = std::string(1020, 'a') + "/bcd";
    const std::string too_long = std::string(1021, 'a') + "/bcd";
    // "." and empty parts are dropped, while ".." is refused even where the path would stay
    // inside, as in a/../b. "//" starts with a slash and is reported as leaving the folder, not as
    // empty. The NUL case gives its length, since the string would otherwise end after "a".
    const std::vector<Case> cases = {
        {"a/./b", "a/b"},
        {"./a", "a"},
        {"a//b/", "a/b"},
        {"disc.cue", "disc.cue"},
        {".", "!Empty disc archive path"},
        {"./", "!Empty disc archive path"},
        {"", "!Empty disc archive path"},
        {"//", "!Disc archive path leaves its folder: //"},
        {"../a", "!Disc archive path leaves its folder: ../a"},
        {"a/../b", "!Disc archive path leaves its folder: a/../b"},
        {"a/..", "!Disc archive path leaves its folder: a/.."},
        {"/a", "!Disc archive path leaves its folder: /a"},
        {"a\\b", "!Invalid disc archive path: a\\b"},
        {"C:a", "!Invalid disc archive path: C:a"},
        {std::string("a\0b", 3), "!Invalid disc archive path: " + std::string("a\0b", 3)},
        {"..a/b..", "..a/b.."},
        {long_ok, long_ok},
        {too_long, "!Invalid disc archive path: " + too_long},
    };
    for (const Case& c : cases) {
        auto r = contained_path(c.text);
        const std::string got = r.ok() ? *r : "!" + r.error();
        // The label is cut to 40 bytes to keep the 1 KiB paths out of the failure output.
        EXPECT_EQ(got, c.expected) << c.text.substr(0, 40);
    }
}

TEST(ArchivePath, LowerCase) {
    EXPECT_EQ(lower_case("Disc.BIN"), "disc.bin");
    EXPECT_EQ(lower_case("ÉCOLE/Ärger"), "école/ärger");
    // Sigma depends on its place: at the end of a word it becomes ς, elsewhere σ. The slash has to
    // count as the end of a word.
    EXPECT_EQ(lower_case("ΟΔΟΣ/ΣΑ"), "οδος/σα");
    // One character becomes two here, an i and a combining dot, so lower case can be longer than
    // its input: two bytes grow to three.
    EXPECT_EQ(lower_case("İ"), "i\u0307");
    EXPECT_EQ(lower_case("日本.iso"), "日本.iso");
}

TEST(ArchiveExtractor, EntryRules) {
    TempDir dir;
    Extractor x(dir.path());
    TextStream none("");
    // The archive's own root is accepted without being entered as a name, so "." and "./" may both
    // appear and are not duplicates.
    EXPECT_TRUE(x.entry(none, ".", 0, true).ok());
    EXPECT_TRUE(x.entry(none, "./", 0, true).ok());
    EXPECT_TRUE(x.names().empty());

    TextStream a("abc");
    ASSERT_TRUE(x.entry(a, "Disc.bin", 3, false).ok());
    TextStream b("xyz");
    // Names are compared after cleaning and in lower case, so disc.BIN and ./Disc.bin both collide
    // with Disc.bin. On a file system that ignores case they would be one file.
    EXPECT_EQ(x.entry(b, "disc.BIN", 3, false).error(), "Duplicate or excessive disc archive entries");
    EXPECT_EQ(x.entry(none, "./Disc.bin", 0, false).error(), "Duplicate or excessive disc archive entries");
    EXPECT_EQ(x.entry(none, ".morvek-disc-ready", 0, false).error(), "Reserved disc archive filename");
    EXPECT_EQ(x.entry(none, "./.morvek-disc-ready", 0, false).error(), "Reserved disc archive filename");
    TextStream marker("sub");
    // The name is reserved at the top of the destination only. No entry for "sub/" came before, so
    // the parent folder is created along with the file.
    EXPECT_TRUE(x.entry(marker, "sub/.morvek-disc-ready", 3, false).ok());
    EXPECT_EQ(x.entry(none, "data/", 5, true).error(), "Disc archive exceeds 2 GiB or has invalid directory data");
    // 3 for Disc.bin, 3 for the marker and 5 for the folder make 11. The refused disc.BIN adds
    // nothing, because names are checked before sizes.
    EXPECT_EQ(x.total(), 11u);  // the refused folder's size was counted before it was refused
    EXPECT_EQ(read_text(dir / "Disc.bin"), "abc");
    EXPECT_EQ(read_text(dir / "sub/.morvek-disc-ready"), "sub");
    EXPECT_FALSE(fs::exists(dir / "data"));
}

TEST(ArchiveExtractor, SizeLimits) {
    TempDir dir;
    {
        Extractor x(dir.path());
        TextStream none("");
        // Checked before anything is written: no file appears.
        EXPECT_EQ(x.entry(none, "big.bin", 2147483649ull, false).error(),
                  "Disc archive exceeds 2 GiB or has invalid directory data");
        EXPECT_FALSE(fs::exists(dir / "big.bin"));
    }
    {
        // A new Extractor starts with a total of 0; the one above has already counted its refused
        // size.
        Extractor x(dir.path());
        TextStream none("");
        ASSERT_TRUE(x.entry(none, "a/", 0, true).ok());
        // 0 + UINT64_MAX still fits in 64 bits, so this entry fails on the limit and its size
        // stays counted. The single byte of x2 then overflows the sum, which has its own message.
        EXPECT_EQ(x.entry(none, "x1", UINT64_MAX, false).error(),
                  "Disc archive exceeds 2 GiB or has invalid directory data");
        EXPECT_EQ(x.entry(none, "x2", 1, false).error(), "Disc archive size overflow");
    }
}

TEST(ArchiveExtractor, SizeMismatchAndCopyFailures) {
    TempDir dir;
    Extractor x(dir.path());
    TextStream shorter("12");
    EXPECT_EQ(x.entry(shorter, "short.bin", 3, false).error(), "Disc archive size mismatch: short.bin");
    TextStream longer("1234");
    // The message repeats the name as the archive gave it, with "./", while the file itself is
    // written under the cleaned path long.bin.
    EXPECT_EQ(x.entry(longer, "./long.bin", 3, false).error(), "Disc archive size mismatch: ./long.bin");
    EXPECT_EQ(read_text(dir / "long.bin"), "1234");  // at most one byte more is copied
    FailingStream broken;
    // A stream's own error gets the entry's name in front, so that the user can tell which file
    // failed.
    EXPECT_EQ(x.entry(broken, "broken.bin", 3, false).error(), "broken.bin: broken stream");
    // Files are created new-only.
    write_text(dir / "there.bin", "old");
    TextStream data("new");
    EXPECT_EQ(x.entry(data, "there.bin", 3, false).error(), "there.bin: File exists");
    EXPECT_EQ(read_text(dir / "there.bin"), "old");
}

TEST(ArchiveExtractor, EntryCountLimit) {
    TempDir dir;
    Extractor x(dir.path());
    TextStream none("");
    // The entries are empty, so the byte limit cannot interfere with the count. Entry 4096 is the
    // last one accepted; the next gets the same message as a duplicate.
    for (int i = 0; i < 4096; ++i) ASSERT_TRUE(x.entry(none, morvek_assets::format("f{}", i), 0, false).ok()) << i;
    EXPECT_EQ(x.entry(none, "one-more", 0, false).error(), "Duplicate or excessive disc archive entries");
    EXPECT_FALSE(fs::exists(dir / "one-more"));
}

// The same little disc in every archive kind.
const std::vector<ArchiveEntry> kDiscEntries = {
    morvek_test::folder("Game/"),
    morvek_test::file("Game/disc.iso", morvek_test::tiny_image(70000)),
    morvek_test::file("Game/readme.txt", "Ünïcödé readme\n"),
    morvek_test::file("empty.dat", ""),
};

// What tree() should return for kDiscEntries: the entry "Game/" loses its slash in the key and has
// "/" as its content.
std::map<std::string, std::string> disc_tree() {
    return {{"Game", "/"},
            {"Game/disc.iso", morvek_test::tiny_image(70000)},
            {"Game/readme.txt", "Ünïcödé readme\n"},
            {"empty.dat", ""}};
}

TEST(ArchiveExtract, EveryKind) {
    TempDir dir;
    const fs::path tar = dir / "game.tar";
    morvek_test::write_tar(tar, kDiscEntries);
    // The last argument chooses between compressed and stored entries, so both ways of holding
    // data in a ZIP are read.
    morvek_test::write_zip(dir / "game.zip", kDiscEntries, true);
    morvek_test::write_zip(dir / "stored.zip", kDiscEntries, false);
    morvek_test::write_tar(dir / "pax.tar", kDiscEntries, "pax");
    morvek_test::write_tar(dir / "ustar.tar", kDiscEntries, "ustar");
    morvek_test::compress(tar, dir / "game.tar.gz", {"gzip", "-c", "-9"});
    morvek_test::compress(tar, dir / "game.tar.zst", {"zstd", "-q", "-c", "--check"});
    // The checksum of a zstd frame is optional, and a frame that declares none has to unpack as
    // well.
    morvek_test::compress(tar, dir / "nocheck.tar.zst", {"zstd", "-q", "-c", "--no-check"});
    morvek_test::compress(tar, dir / "game.tar.xz", {"xz", "-c", "-9"});
    // xz normally writes CRC64, so this adds the other common check type.
    morvek_test::compress(tar, dir / "crc32.tar.xz", {"xz", "-c", "-0", "--check=crc32"});
    const std::vector<std::pair<std::string, Kind>> cases = {
        {"game.tar", Kind::Tar},        {"pax.tar", Kind::Tar},           {"ustar.tar", Kind::Tar},
        {"game.zip", Kind::Zip},        {"stored.zip", Kind::Zip},        {"game.tar.gz", Kind::TarGz},
        {"game.tar.zst", Kind::TarZst}, {"nocheck.tar.zst", Kind::TarZst}, {"game.tar.xz", Kind::TarXz},
        {"crc32.tar.xz", Kind::TarXz},
    };
    for (const auto& [name, kind] : cases) {
        // Every archive gets its own folder, because files are created new-only and a second
        // unpacking into the same place would fail.
        const fs::path out = dir / ("out-" + name);
        const Status s = extract_file(dir / name, kind, out);
        ASSERT_TRUE(s.ok()) << name << ": " << s.error();
        EXPECT_EQ(tree(out), disc_tree()) << name;
    }
}

TEST(ArchiveExtract, ArchivesMadeByTheTools) {
    for (const char* tool : {"tar", "zip", "zstd"})
        if (!morvek_test::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    TempDir dir;
    fs::create_directories(dir / "src/Game");
    write_text(dir / "src/Game/disc.iso", morvek_test::tiny_image(100000));
    write_text(dir / "src/Game/track.bin", morvek_test::tiny_image(3000));
    // "tar -C src ." begins with the folder "./".
    ASSERT_EQ(morvek_test::run({"tar", "-C", (dir / "src").string(), "-cf", (dir / "game.tar").string(), "."}).status, 0);
    ASSERT_EQ(morvek_test::run({"tar", "-C", (dir / "src").string(), "--zstd", "-cf",
                                (dir / "game.tar.zst").string(), "Game"}).status, 0);
    // The posix format writes pax headers, so this also tests pax records made by the real tool,
    // inside gzip.
    ASSERT_EQ(morvek_test::run({"tar", "-C", (dir / "src").string(), "--format=posix", "-czf",
                                (dir / "game.tgz").string(), "Game"}).status, 0);
    // zip stores paths as seen from its working folder. Running it in src gives names that begin
    // with Game/, as -C does for tar.
    morvek_test::RunOptions in_src;
    in_src.cwd = (dir / "src").string();
    ASSERT_EQ(morvek_test::run({"zip", "-q", "-r", (dir / "game.zip").string(), "Game"}, in_src).status, 0);
    const std::vector<std::pair<std::string, Kind>> cases = {
        {"game.tar", Kind::Tar}, {"game.tar.zst", Kind::TarZst}, {"game.tgz", Kind::TarGz}, {"game.zip", Kind::Zip}};
    for (const auto& [name, kind] : cases) {
        const fs::path out = dir / ("out-" + name);
        const Status s = extract_file(dir / name, kind, out);
        ASSERT_TRUE(s.ok()) << name << ": " << s.error();
        // The expected tree is read from the source folder, so the archives must reproduce exactly
        // what the tools packed.
        EXPECT_EQ(tree(out), tree(dir / "src")) << name;
    }
}

TEST(ArchiveExtract, LongNamesAndCodePage437) {
    TempDir dir;
    // The path is 220 bytes long, more than the 100-byte name field of a TAR header can hold. The
    // GNU and pax formats solve this in different ways, and both must give back the full path.
    const std::string deep = std::string(120, 'd') + "/" + std::string(90, 'e') + "/disc.iso";
    morvek_test::write_tar(dir / "gnu.tar", {morvek_test::file(deep, "gnu")}, "gnu");
    morvek_test::write_tar(dir / "pax.tar", {morvek_test::file(deep, "pax")}, "pax");
    ArchiveEntry dos = morvek_test::file("caf\x82 \x9c.bin", "dos");
    // Without the UTF-8 flag the name is read as code page 437, where 0x82 is é and 0x9c is £. The
    // second entry in the same ZIP is UTF-8, so the choice has to be made for each entry.
    dos.zip_utf8 = false;
    morvek_test::write_zip(dir / "dos.zip", {dos, morvek_test::file("naïve.iso", "utf8")});
    ASSERT_TRUE(extract_file(dir / "gnu.tar", Kind::Tar, dir / "gnu").ok());
    EXPECT_EQ(read_text(dir / "gnu" / deep), "gnu");
    ASSERT_TRUE(extract_file(dir / "pax.tar", Kind::Tar, dir / "pax").ok());
    EXPECT_EQ(read_text(dir / "pax" / deep), "pax");
    const Status s = extract_file(dir / "dos.zip", Kind::Zip, dir / "dos");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(read_text(dir / "dos/café £.bin"), "dos");
    EXPECT_EQ(read_text(dir / "dos/naïve.iso"), "utf8");
}

TEST(ArchiveExtract, TrailingDataAndFrames) {
    TempDir dir;
    const fs::path tar = dir / "game.tar";
    morvek_test::write_tar(tar, kDiscEntries);
    const std::string tar_bytes = read_text(tar);
    write_text(dir / "zeros.tar", tar_bytes + std::string(10240, '\0'));
    // Zeros may follow the end of a TAR in any amount, but a single other byte after 700 of them
    // must still be found, so the rest of the stream has to be read to its end.
    write_text(dir / "junk.tar", tar_bytes + std::string(700, '\0') + "x");
    // Two gzip members that together hold one TAR stream.
    write_text(dir / "half1", tar_bytes.substr(0, 30000));
    write_text(dir / "half2", tar_bytes.substr(30000));
    morvek_test::compress(dir / "half1", dir / "half1.gz", {"gzip", "-c"});
    morvek_test::compress(dir / "half2", dir / "half2.gz", {"gzip", "-c"});
    write_text(dir / "two.tar.gz", read_text(dir / "half1.gz") + read_text(dir / "half2.gz"));
    morvek_test::compress(tar, dir / "one.tar.zst", {"zstd", "-q", "-c"});
    // The zstd tool itself would accept two frames in a row. Here a second frame is refused, as is
    // the lone byte in the next file.
    write_text(dir / "two.tar.zst", read_text(dir / "one.tar.zst") + read_text(dir / "one.tar.zst"));
    write_text(dir / "byte.tar.zst", read_text(dir / "one.tar.zst") + "\x01");

    EXPECT_TRUE(extract_file(dir / "zeros.tar", Kind::Tar, dir / "zeros").ok());
    EXPECT_EQ(extract_file(dir / "junk.tar", Kind::Tar, dir / "junk").error(), "Unexpected data after disc tar entries");
    const Status two = extract_file(dir / "two.tar.gz", Kind::TarGz, dir / "gz");
    ASSERT_TRUE(two.ok()) << two.error();
    EXPECT_EQ(tree(dir / "gz"), disc_tree());
    EXPECT_EQ(extract_file(dir / "two.tar.zst", Kind::TarZst, dir / "zst2").error(),
              "Disc archive must contain one zstd frame");
    EXPECT_EQ(extract_file(dir / "byte.tar.zst", Kind::TarZst, dir / "zst3").error(),
              "Disc archive must contain one zstd frame");
}

TEST(ArchiveExtract, ZstdChecksum) {
    TempDir dir;
    const fs::path tar = dir / "game.tar";
    morvek_test::write_tar(tar, kDiscEntries);
    morvek_test::compress(tar, dir / "good.tar.zst", {"zstd", "-q", "-c", "--check"});
    const std::string good = read_text(dir / "good.tar.zst");
    std::string wrong = good;
    // A zstd frame ends with its 4-byte checksum. Changing the last byte leaves the data intact,
    // so nothing but the comparison can fail.
    wrong[wrong.size() - 1] ^= 0x55;
    write_text(dir / "wrong.tar.zst", wrong);
    // Dropping exactly those 4 bytes gives complete data with no checksum behind it, which is
    // reported like a wrong one.
    write_text(dir / "missing.tar.zst", good.substr(0, good.size() - 4));
    write_text(dir / "cut.tar.zst", good.substr(0, good.size() / 2));
    EXPECT_EQ(extract_file(dir / "wrong.tar.zst", Kind::TarZst, dir / "w").error(), "Disc archive zstd checksum mismatch");
    EXPECT_EQ(extract_file(dir / "missing.tar.zst", Kind::TarZst, dir / "m").error(),
              "Disc archive zstd checksum mismatch");
    const Status cut = extract_file(dir / "cut.tar.zst", Kind::TarZst, dir / "c");
    ASSERT_FALSE(cut.ok());
    // Half a file ends within the data, before any checksum is due, so the error must be a
    // different one; its wording is left open.
    EXPECT_NE(cut.error(), "Disc archive zstd checksum mismatch");
}

TEST(ArchiveExtract, DecoderLimits) {
    TempDir dir;
    // Zero blocks alone form a valid empty TAR, so the outcome depends on the decoder's memory
    // limits and not on any entry.
    write_text(dir / "game.tar", std::string(4096, '\0'));
    // A window over 64 MiB is refused by the decoder itself.
    // (From standard input, so that zstd cannot shrink the window to the size.)
    const fs::path wide_path = dir / "wide.tar.zst";
    // --long=27 asks for a window of 2^27 bytes, 128 MiB. The paths go in as $0 and $1, so the
    // shell does not interpret them.
    ASSERT_EQ(morvek_test::run({"sh", "-c", "zstd -q -c --long=27 < \"$0\" > \"$1\"", (dir / "game.tar").string(),
                                wide_path.string()})
                  .status,
              0);
    const Status wide = extract_file(dir / "wide.tar.zst", Kind::TarZst, dir / "wide");
    ASSERT_FALSE(wide.ok());
    // Leaving out the first letter lets the text match with either "Memory" or "memory".
    EXPECT_NE(wide.error().find("emory"), std::string::npos) << wide.error();
    // 2^26 bytes are exactly 64 MiB, and that is still accepted; the same holds for the xz
    // dictionary below.
    morvek_test::compress(dir / "game.tar", dir / "ok.tar.zst", {"zstd", "-q", "-c", "--long=26"});
    EXPECT_TRUE(extract_file(dir / "ok.tar.zst", Kind::TarZst, dir / "ok").ok());
    // An xz dictionary over 64 MiB needs more memory than the decoder may take.
    morvek_test::compress(dir / "game.tar", dir / "wide.tar.xz", {"xz", "-c", "--lzma2=dict=96MiB"});
    EXPECT_EQ(extract_file(dir / "wide.tar.xz", Kind::TarXz, dir / "xz").error(),
              "Disc archive xz dictionary exceeds 64 MiB");
    morvek_test::compress(dir / "game.tar", dir / "ok.tar.xz", {"xz", "-c", "--lzma2=dict=64MiB"});
    EXPECT_TRUE(extract_file(dir / "ok.tar.xz", Kind::TarXz, dir / "xzok").ok());
}

TEST(ArchiveExtract, TarStreamLimit) {
    TempDir dir;
    // 2 GiB + 8 MiB of zeros after the end block, compressed to a few KiB.
    const fs::path zeros = dir / "zeros.tar.zst";
    morvek_test::RunOptions slow;
    // More than 2 GiB pass through the pipe, so the command gets up to five minutes.
    slow.timeout_seconds = 300;
    const morvek_test::RunResult r = morvek_test::run(
        {"sh", "-c", "head -c 2155872256 /dev/zero | zstd -q -c -1 > \"$0\"", zeros.string()}, slow);
    ASSERT_EQ(r.status, 0) << r.err;
    // No entry declares a size here, so the limit on entry sizes never applies; the decoded stream
    // itself has to be counted.
    EXPECT_EQ(extract_file(zeros, Kind::TarZst, dir / "out").error(), "Disc archive is too large");
}

TEST(ArchiveExtract, ZipEntriesListedBeyondTheLimit) {
    TempDir dir;
    std::vector<ArchiveEntry> entries;
    for (int i = 0; i < 4096; ++i) entries.push_back(morvek_test::file(morvek_assets::format("f{}", i), ""));
    morvek_test::write_zip(dir / "full.zip", entries, false);
    entries.push_back(morvek_test::file("one-more", ""));
    morvek_test::write_zip(dir / "over.zip", entries, false);
    EXPECT_TRUE(extract_file(dir / "full.zip", Kind::Zip, dir / "full").ok());
    EXPECT_EQ(extract_file(dir / "over.zip", Kind::Zip, dir / "over").error(), "Disc archive exceeds 4096 entries");
    // The listed number of entries is checked before the first one is written, so the folder stays
    // empty. Going through the entries one by one would have left 4096 files.
    EXPECT_TRUE(fs::is_empty(dir / "over"));
}

TEST(ArchiveExtract, DamagedZip) {
    TempDir dir;
    write_text(dir / "none.zip", "not a zip at all, just text that is long enough");
    EXPECT_FALSE(extract_file(dir / "none.zip", Kind::Zip, dir / "a").ok());
    // A cut central directory.
    morvek_test::write_zip(dir / "game.zip", kDiscEntries);
    const std::string zip = read_text(dir / "game.zip");
    // The end record of a ZIP takes 22 bytes when it has no comment, so cutting 30 removes it and
    // the tail of the directory before it.
    write_text(dir / "cut.zip", zip.substr(0, zip.size() - 30));
    EXPECT_FALSE(extract_file(dir / "cut.zip", Kind::Zip, dir / "b").ok());
    // Damaged Deflate data surfaces with the entry's name.
    std::string damaged = zip;
    // The first match is the name in the entry's local header, ahead of the central directory.
    // Adding its 13 letters leads to just behind the name.
    const size_t data = damaged.find("Game/disc.iso") + 13;
    // The damage starts 100 bytes further on and inverts 100 bytes, leaving the header and the
    // directory readable, so the failure comes while the entry is being unpacked.
    for (size_t i = data + 100; i < data + 200; ++i) damaged[i] = char(~damaged[i]);
    write_text(dir / "damaged.zip", damaged);
    const Status s = extract_file(dir / "damaged.zip", Kind::Zip, dir / "c");
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().starts_with("Game/disc.iso: ")) << s.error();
}

}  // namespace
}  // namespace morvek_pc::source::platform::archive
