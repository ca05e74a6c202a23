/*
 * Exercises the function that reads a named file from a pack folder, on a real temporary folder
 * with links, a pipe and a directory in it. Each test calls read with a root, a relative name and
 * a byte limit, then checks the bytes or the exact message. The name is judged first, without
 * touching the disk; what it resolves to must then be a regular file inside the pack and within
 * the limit. The last test covers ReadLog, which collects the names passed to read during its
 * lifetime.
 */
#include "pc/visuals/pack/read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::visuals::pack {
namespace {

namespace fs = std::filesystem;
using morvek_test::TempDir;
using morvek_test::write_text;

// A pack folder beside a file outside it, with the links and special files
// the reader must tell apart.
class PackRead : public testing::Test {
protected:
    // The link in.png and the folder link inner stay inside the pack, while out.png leads to the
    // file beside it. No step creates pack or sub on its own, so write_text has to make parent
    // folders, and it must run before the links and the pipe are placed there.
    void SetUp() override {
        ASSERT_TRUE(write_text(dir / "pack/at_limit.png", std::string(10, 'a')));
        ASSERT_TRUE(write_text(dir / "pack/over_limit.png", std::string(11, 'b')));
        ASSERT_TRUE(write_text(dir / "pack/sub/deep.obj", "v 0 0 0\n"));
        ASSERT_TRUE(write_text(dir / "outside.png", "secret"));
        fs::create_symlink(dir / "outside.png", dir / "pack/out.png");
        // The relative targets are resolved from the folder that holds the link, so "sub" means
        // pack/sub.
        fs::create_symlink("sub", dir / "pack/inner");
        fs::create_symlink("at_limit.png", dir / "pack/in.png");
        ASSERT_EQ(::mkfifo((dir / "pack/pipe.png").c_str(), 0644), 0);
        fs::create_directory(dir / "pack/folder.png");
        // Gives an absolute root with no links left in it, even if the temporary folder is itself
        // reached through one. It comes after the files because canonical fails on a path that
        // does not exist.
        root = fs::canonical(dir / "pack");
    }
    TempDir dir;
    fs::path root;
};

// The limit is inclusive: 10 bytes pass a limit of 10 and 11 do not. A link is judged by where it
// ends, so in.png and inner/deep.obj are read and out.png is refused, although its 6 bytes are
// well under 100.
TEST_F(PackRead, ReadsOnlyRegularFilesInsideThePackWithinTheLimit) {
    struct Case {
        const char* name;
        uint64_t limit;
        // A value here means the read must succeed with exactly these bytes; nullopt means it must
        // fail with the message.
        std::optional<std::string> bytes;  // else the message
        const char* message = "";
    };
    const Case cases[] = {
        {"at_limit.png", 10, std::string(10, 'a')},
        {"over_limit.png", 10, std::nullopt, "over_limit.png exceeds its file size limit"},
        {"in.png", 10, std::string(10, 'a')},
        {"inner/deep.obj", 100, "v 0 0 0\n"},
        {"out.png", 100, std::nullopt, "Asset path leaves the pack: out.png"},
        {"../outside.png", 100, std::nullopt, "Asset path must stay inside the pack: ../outside.png"},
        {"sub/missing.png", 100, std::nullopt, "sub/missing.png: No such file or directory"},
        {"pipe.png", 100, std::nullopt, "pipe.png: Not a regular file"},
        {"folder.png", 100, std::nullopt, "folder.png: Not a regular file"},
        {"at_limit.png/x", 100, std::nullopt, "at_limit.png/x: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = std::chrono::steady_clock::now();
        auto r = read(root, c.name, c.limit);
        // A FIFO with no writer would block an ordinary open for good.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        if (c.bytes) {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_EQ(std::string(r->begin(), r->end()), *c.bytes);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), c.message);
        }
    }
}

// The same message as for an existing pack shows that the name was refused before the root was
// looked at; otherwise a missing-file error would appear.
TEST_F(PackRead, ThePathRuleComesBeforeAnyFileSystemAccess) {
    // A root that does not exist would fail every resolution.
    for (const char* name : {"../a.png", "/etc/passwd", "a\\b.png", ""}) {
        auto r = read("/nonexistent/pack", name, 100);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), std::string("Asset path must stay inside the pack: ") + name);
    }
}

// One byte decides: a file of exactly kImageLimit bytes is read in full, and one byte more is
// refused.
TEST_F(PackRead, TheImageLimitIsExactAndInclusive) {
    // Sparse files: no real data is written.
    const fs::path exact = root / "exact.png";
    const fs::path over = root / "over.png";
    ASSERT_TRUE(write_text(exact, ""));
    ASSERT_TRUE(write_text(over, ""));
    // Growing an empty file this way gives it the full size, and it reads as zeros.
    fs::resize_file(exact, kImageLimit);
    fs::resize_file(over, kImageLimit + 1);
    auto r = read(root, "exact.png", kImageLimit);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->size(), kImageLimit);
    EXPECT_EQ(read(root, "over.png", kImageLimit).error(), "over.png exceeds its file size limit");
}

// Logs may overlap, and each records the calls made while it exists. The outer one ends up with
// three names in call order: the refused one, the one read while the inner log was alive, and the
// missing one.
TEST_F(PackRead, AReadLogSeesEveryCallWhileItLives) {
    using Names = std::vector<std::string>;
    (void)read(root, "at_limit.png", 100);  // before any log: seen by none
    ReadLog outer;
    (void)read(root, "../refused.png", 100);  // refused calls count too
    {
        ReadLog inner;
        // Reading from another thread shows that a log is not tied to the thread that made it. The
        // join makes the call finish before names() is looked at and fixes its place in the order.
        std::thread([&] { (void)read(root, "in.png", 100); }).join();
        EXPECT_EQ(inner.names(), Names{"in.png"});
    }
    (void)read(root, "sub/missing.png", 100);
    EXPECT_EQ(outer.names(), (Names{"../refused.png", "in.png", "sub/missing.png"}));
}

}  // namespace
}  // namespace morvek_pc::visuals::pack
