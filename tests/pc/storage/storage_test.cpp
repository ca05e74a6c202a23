/*
 * Drives path selection, atomic replacement and size-limited reading of user files, using real
 * temporary folders and the real process environment. The path tests lay a case's variables over
 * an environment with the others removed, so the result depends on the case and not on the shell
 * that runs it. The write tests follow atomic_write from its numbered temporary file to the final
 * rename, and look afterwards at the target's contents and often at the folder listing, where a
 * forgotten temporary would show. Hard-to-reach failures come from scripted rename results, a
 * file-size limit in a forked child, or a child killed while it writes. Reads that could block run
 * on their own thread with a deadline.
 */
#include "pc/storage/storage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "assets/format.h"
#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::storage {
namespace {

namespace fs = std::filesystem;
using morvek_assets::format;
using morvek_test::folder_names;
using morvek_test::read_text;
using morvek_test::ScopedEnv;
using morvek_test::write_text;
using Env = std::map<std::string, std::optional<std::string>>;

// Every variable the path rules look at, removed.
Env bare_environment() {
    Env env;
    // The override names come from UserFile::all(), so a new entry is covered here by itself. The
    // folder variables in the next loop are spelled out and have to be extended by hand. An empty
    // optional means removed, which the tests keep apart from a variable set to "".
    for (UserFile f : UserFile::all()) env[std::string(f.variable())] = std::nullopt;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "APPDATA", "LOCALAPPDATA", "HOME"})
        env[name] = std::nullopt;
    return env;
}

// Works on its own copy of env, and an entry in changes wins over one already there: HOME set to
// "/h" over the bare environment gives HOME=/h with the rest still removed.
Env with(Env env, const Env& changes) {
    for (const auto& [k, v] : changes) env[k] = v;
    return env;
}

// Passes the length along and adds no terminator, so span("") has length 0, which is how the tests
// write an empty file.
morvek_assets::ByteSpan span(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The cases fix the order of choice. A non-empty override is taken as it stands, even a relative
// one; next comes the XDG folder for the entry's kind, if absolute; then .config or .local/share
// under HOME; and last a message naming the variables that would help. With XDG_DATA_HOME "./data"
// and HOME "/h", the save goes under /h/.local/share.
TEST(UserFilePath, Rules) {
    struct Case {
        const char* what;
        UserFile file;
        Env env;
        std::string expected;  // a path, or "!" + the message
    };
    // Has a slash at both ends because it sits between a base folder and a file name: "/xd" + p +
    // "states".
    const std::string p = "/morvek-kelvash-dravel-pc/";
    const std::vector<Case> cases = {
        {"override used as given", UserFile::Settings, {{"MORVEK_SETTINGS", "/no/such/folder/x.cfg"}, {"HOME", "/h"}},
         "/no/such/folder/x.cfg"},
        {"relative override used as given", UserFile::Settings, {{"MORVEK_SETTINGS", "x.cfg"}}, "x.cfg"},
        {"empty override is unset", UserFile::Settings, {{"MORVEK_SETTINGS", ""}, {"HOME", "/h"}},
         "/h/.config" + p + "settings.json"},
        {"empty MORVEK_SAVE is unset", UserFile::Save, {{"MORVEK_SAVE", ""}, {"XDG_DATA_HOME", "/xd"}},
         "/xd" + p + "progress.sav"},
        {"XDG data folder before HOME", UserFile::Save, {{"HOME", "/h"}, {"XDG_DATA_HOME", "/xd"}},
         "/xd" + p + "progress.sav"},
        {"config folder never serves data", UserFile::Save, {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/xc"}},
         "/h/.local/share" + p + "progress.sav"},
        {"config entry under XDG config", UserFile::Controls, {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/xc"}},
         "/xc" + p + "controls.json"},
        {"folder entry", UserFile::States, {{"XDG_DATA_HOME", "/xd"}}, "/xd" + p + "states"},
        {"empty XDG folder is unset", UserFile::Save, {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
         "/h/.local/share" + p + "progress.sav"},
        {"relative XDG config folder is ignored", UserFile::Settings, {{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/h"}},
         "/h/.config" + p + "settings.json"},
        {"relative XDG data folder is ignored", UserFile::Save, {{"XDG_DATA_HOME", "./data"}, {"HOME", "/h"}},
         "/h/.local/share" + p + "progress.sav"},
        {"home config default", UserFile::LastDisc, {{"HOME", "/h"}}, "/h/.config" + p + "last-disc.json"},
        {"home data default", UserFile::M2Save, {{"HOME", "/h"}}, "/h/.local/share" + p + "morvek2-jp-progress.json"},
        {"APPDATA does not count", UserFile::Trials, {{"HOME", "/h"}, {"APPDATA", "/a"}},
         "/h/.local/share" + p + "trials.json"},
        {"nothing set", UserFile::Settings, {}, "!Set HOME, XDG_CONFIG_HOME or MORVEK_SETTINGS"},
        {"nothing set, data entry", UserFile::ArtworkDownloads, {},
         "!Set HOME, XDG_DATA_HOME or MORVEK_ARTWORK_DOWNLOADS"},
        {"only APPDATA and a relative XDG folder", UserFile::Trials, {{"APPDATA", "/a"}, {"XDG_DATA_HOME", "d"}},
         "!Set HOME, XDG_DATA_HOME or MORVEK_TRIALS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bare environment lies under each case, so a variable the case leaves out is unset
        // rather than inherited. Without it, a developer's own XDG_CONFIG_HOME would change the
        // results.
        ScopedEnv env(with(bare_environment(), c.env));
        auto path = UserFile::path(c.file);
        // The leading "!" only marks an expected failure and is cut off before the comparison. A
        // real path in this table never starts with it.
        if (c.expected.starts_with("!")) {
            ASSERT_FALSE(path.ok());
            EXPECT_EQ(path.error(), c.expected.substr(1));
        } else {
            ASSERT_TRUE(path.ok()) << path.error();
            EXPECT_EQ(path->string(), c.expected);
        }
    }
}

// Sets drop duplicates, so two entries sharing a variable or a name would leave fewer than 16
// elements. Sharing a name could put two kinds of data in one file, and sharing a variable would
// move both with one override.
TEST(UserFilePath, EveryEntryHasItsOwnVariableAndName) {
    std::set<std::string_view> variables, names;
    for (UserFile f : UserFile::all()) {
        // The views stay in the sets after the loop's copy f is gone, so variable() and name()
        // have to refer to text that lives outside the UserFile object.
        variables.insert(f.variable());
        names.insert(f.name());
    }
    // A new entry needs all three counts raised together.
    EXPECT_EQ(UserFile::all().size(), 16u);
    EXPECT_EQ(variables.size(), 16u);
    EXPECT_EQ(names.size(), 16u);
    EXPECT_TRUE(UserFile(UserFile::States).folder());
    EXPECT_TRUE(UserFile(UserFile::ArtworkDownloads).folder());
    EXPECT_FALSE(UserFile(UserFile::M2Moves).folder());
    EXPECT_EQ(UserFile(UserFile::M2Moves).name(), "brennomar.m2moves");
}

// An absolute XDG_CACHE_HOME comes first, then .cache under HOME, then the message. The Windows
// variables are not consulted here, and the XDG data and config folders do not serve as a cache.
TEST(CacheDirectory, Rules) {
    struct Case {
        Env env;
        std::string expected;
    };
    // No slash at the end, unlike the prefix in the UserFilePath rules: the expected value is the
    // folder itself.
    const std::string p = "/morvek-kelvash-dravel-pc";
    const std::string none = "!Cannot find the cache directory; use an unpacked disc/artwork folder";
    const std::vector<Case> cases = {
        {{{"LOCALAPPDATA", "/l"}, {"APPDATA", "/a"}, {"XDG_CACHE_HOME", "/c"}}, "/c" + p},
        {{{"APPDATA", "/a"}, {"HOME", "/h"}}, "/h/.cache" + p},
        {{{"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}}, "/c" + p},
        {{{"XDG_CACHE_HOME", "cache"}, {"HOME", "/h"}}, "/h/.cache" + p},
        {{{"LOCALAPPDATA", "/l"}}, none},
        {{{"HOME", "/h"}}, "/h/.cache" + p},
        {{{"XDG_DATA_HOME", "/xd"}, {"XDG_CONFIG_HOME", "/xc"}}, none},
        {{}, none},
    };
    for (const Case& c : cases) {
        ScopedEnv env(with(bare_environment(), c.env));
        auto dir = cache_directory();
        if (c.expected.starts_with("!")) {
            ASSERT_FALSE(dir.ok());
            EXPECT_EQ(dir.error(), c.expected.substr(1));
        } else {
            ASSERT_TRUE(dir.ok()) << dir.error();
            EXPECT_EQ(dir->string(), c.expected);
        }
    }
}

// A relative base folder leaves the environment, so that no library the
// program loads writes under it either; absolute and empty values stay.
TEST(DropRelativeXdg, RemovesOnlyRelativeValues) {
    // One value of each kind: a plain relative name, an absolute path, a relative path with a dot,
    // and an empty string. The relative HOME shows that the rule goes by variable and not by value
    // alone.
    ScopedEnv env({{"XDG_CONFIG_HOME", "rel"},
                   {"XDG_DATA_HOME", "/abs/data"},
                   {"XDG_CACHE_HOME", "./cache"},
                   {"XDG_RUNTIME_DIR", ""},
                   {"HOME", "home"}});
    const std::vector<std::string_view> dropped = drop_relative_xdg();
    // Vectors compare in order, so the config folder has to be reported before the cache folder.
    EXPECT_EQ(dropped, (std::vector<std::string_view>{"XDG_CONFIG_HOME", "XDG_CACHE_HOME"}));
    EXPECT_EQ(std::getenv("XDG_CONFIG_HOME"), nullptr);
    EXPECT_EQ(std::getenv("XDG_CACHE_HOME"), nullptr);
    ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr);
    EXPECT_STREQ(std::getenv("XDG_DATA_HOME"), "/abs/data");
    // getenv gives a null pointer for a removed variable and "" for an empty one, so this check
    // tells the two apart.
    ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    // Only the four base folders: HOME is not one of them.
    ASSERT_NE(std::getenv("HOME"), nullptr);
    EXPECT_STREQ(std::getenv("HOME"), "home");
    // The first call has removed the relative values, so a second finds nothing left to report.
    EXPECT_TRUE(drop_relative_xdg().empty());
}

TEST(AtomicWrite, CreatesFoldersAndReplaces) {
    morvek_test::TempDir dir;
    // None of a, b and c exists yet, so the first write has to create the whole chain.
    const fs::path target = dir / "a/b/c/settings.json";
    ScopedEnv env({{"MORVEK_SETTINGS", target.string()}});
    ASSERT_EQ(UserFile::path(UserFile::Settings).value(), target);
    ASSERT_TRUE(atomic_write(target, span("first")).ok());
    EXPECT_EQ(read_text(target), "first");
    // The contents go from 5 bytes to 14 and then to 0, so each replacement has to set the length
    // too, and an empty write counts as a valid file rather than a failure.
    ASSERT_TRUE(atomic_write(target, span("second, longer")).ok());
    EXPECT_EQ(read_text(target), "second, longer");
    ASSERT_TRUE(atomic_write(target, span("")).ok());
    EXPECT_EQ(read_text(target), "");
    // The listing is compared whole, so a temporary file left by one of the three writes would
    // show up here.
    EXPECT_EQ(folder_names(target.parent_path()), std::vector<std::string>{"settings.json"});
}

TEST(AtomicWrite, BareFileNameUsesCurrentFolder) {
    morvek_test::TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    // A bare name has an empty parent path, which has to mean the current folder and not a folder
    // to create.
    const Status s = atomic_write("bare.json", span("{}"));
    // Goes back before anything is asserted: a failing ASSERT returns at once and would leave
    // later tests running inside the temporary folder.
    fs::current_path(before);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(read_text(dir / "bare.json"), "{}");
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"bare.json"});
}

TEST(AtomicWrite, SkipsLeftoverTemporaryNames) {
    morvek_test::TempDir dir;
    // The leftovers take n and n + 1, so the write has to settle on n + 2, and the next number is
    // then n + 3. With n = 7, files 7 and 8 stay, 9 becomes save.json and 10 comes next.
    const uint64_t n = detail::next_temporary_number();
    // Temporary names carry the process id, so the leftovers need this process's own id to be in
    // the way.
    const std::string pid = format("{}", uint64_t(getpid()));
    const std::string first = format(".morvek-{}-{}.tmp", pid, n);
    const std::string second = format(".morvek-{}-{}.tmp", pid, n + 1);
    write_text(dir / first, "left behind");
    write_text(dir / second, "left behind too");
    ASSERT_TRUE(atomic_write(dir / "save.json", span("new")).ok());
    EXPECT_EQ(read_text(dir / "save.json"), "new");
    // A name already taken is neither overwritten nor deleted, since its contents may belong to
    // someone else.
    EXPECT_EQ(read_text(dir / first), "left behind");
    EXPECT_EQ(read_text(dir / second), "left behind too");
    EXPECT_EQ(detail::next_temporary_number(), n + 3);
    EXPECT_EQ(folder_names(dir.path()).size(), 3u);
}

TEST(AtomicWrite, FolderFailureIsTheSystemTextAlone) {
    morvek_test::TempDir dir;
    // A regular file stands where a folder is needed, so creating "file/sub" fails before there is
    // any temporary file.
    write_text(dir / "file", "x");
    const Status s = atomic_write(dir / "file/sub/target", span("data"));
    ASSERT_FALSE(s.ok());
    // A folder failure carries no "Save <target>: " prefix, unlike the failures of the later steps
    // tested below. The exact text is left open and only has to be non-empty.
    EXPECT_FALSE(s.error().starts_with("Save ")) << s.error();
    EXPECT_FALSE(s.error().empty());
}

TEST(AtomicWrite, CreateFailureNamesTheTarget) {
    // procfs takes no new files, whoever asks.
    const Status s = atomic_write("/proc/self/morvek-target", span("data"));
    ASSERT_FALSE(s.ok());
    // The message names the file the caller asked for, not the temporary file that could not be
    // created.
    EXPECT_TRUE(s.error().starts_with("Save /proc/self/morvek-target: ")) << s.error();
}

TEST(AtomicWrite, FailedWriteLeavesOldFile) {
    morvek_test::TempDir dir;
    const fs::path target = dir / "progress.sav";
    write_text(target, "old contents");
    // The size limit holds for a whole process, and a lowered hard limit cannot be raised again
    // without privilege, so it is set in a child and the test program keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file-size limit makes the write itself fail part-way.
        signal(SIGXFSZ, SIG_IGN);
        // The 100000 bytes below go well past 4096. SIGXFSZ would end the child by default;
        // ignored, it lets the write return EFBIG, whose text is the "File too large" compared
        // below.
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(100000, 'n');
        const Status s = atomic_write(target, span(big));
        const bool expected = !s.ok() && s.error() == "Save " + target.string() + ": File too large";
        // _exit runs no destructors, so the child does not delete the temporary folder the parent
        // still checks. The exit code carries the verdict, because assertions recorded in the
        // child would not reach the parent.
        _exit(expected ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_text(target), "old contents");
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"progress.sav"});
}

// Scripts the outcome of each rename attempt and records the pauses, so the retry schedule can be
// checked without waiting. The functions from ops() hold this object's address, so it has to
// outlive them and stay where it is.
struct FakeRename {
    std::vector<int> results;  // errno per attempt; the last repeats
    int calls = 0;
    std::vector<int> sleeps;
    detail::RenameOps ops() {
        return detail::RenameOps{
            [this](const fs::path& from, const fs::path& to) {
                // The index stops at the last entry: {EACCES} answers EACCES on all attempts, and
                // {EACCES, EACCES, 0} succeeds on the third. results needs at least one entry,
                // because size() - 1 would wrap around on an empty vector.
                const int r = results[std::min<size_t>(size_t(calls), results.size() - 1)];
                ++calls;
                // A scripted success does the real rename too, so the file ends up where the
                // caller expects it.
                if (r == 0) fs::rename(from, to);
                return r;
            },
            [this](std::chrono::milliseconds ms) { sleeps.push_back(int(ms.count())); },
        };
    }
};

// Only EACCES and EPERM are tried again, at most six attempts in all, with five doubling pauses
// that add up to 31 ms. Another error ends the loop at once and is the one reported: after
// {EACCES, EBUSY} the message is the one for EBUSY.
TEST(ReplaceFile, RetriesOnlyPermissionDenied) {
    struct Case {
        std::vector<int> results;
        int calls;
        std::vector<int> sleeps;
        std::string error;  // "" for success
    };
    const std::vector<Case> cases = {
        {{EACCES}, 6, {1, 2, 4, 8, 16}, "Permission denied"},
        {{EPERM}, 6, {1, 2, 4, 8, 16}, "Operation not permitted"},
        {{EACCES, EACCES, 0}, 3, {1, 2}, ""},
        {{EACCES, EACCES, EACCES, EACCES, EACCES, 0}, 6, {1, 2, 4, 8, 16}, ""},
        {{EXDEV}, 1, {}, "Invalid cross-device link"},
        {{EACCES, EBUSY}, 2, {1}, "Device or resource busy"},
        {{0}, 1, {}, ""},
    };
    for (const Case& c : cases) {
        morvek_test::TempDir dir;
        write_text(dir / "from", "new");
        FakeRename fake{c.results, 0, {}};
        const Status s = detail::replace_file(dir / "from", dir / "to", fake.ops());
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(fake.sleeps, c.sleeps);
        EXPECT_EQ(s.ok() ? "" : s.error(), c.error);
    }
}

TEST(AtomicWrite, RefusedRenameLeavesOldFileAndNoTemporary) {
    morvek_test::TempDir dir;
    const fs::path target = dir / "held.json";
    write_text(target, "old");
    FakeRename fake{{EACCES}, 0, {}};
    // The overload with rename operations shares the call's shape with the public one, but its
    // pauses are only recorded, so the six refused attempts cost no time.
    const Status s = detail::atomic_write(target, span("new"), fake.ops());
    ASSERT_FALSE(s.ok());
    // replace_file reports the bare system text, as the table above shows; the "Save <target>: "
    // part is added around it by atomic_write.
    EXPECT_EQ(s.error(), "Save " + target.string() + ": Permission denied");
    EXPECT_EQ(fake.calls, 6);
    EXPECT_EQ(read_text(target), "old");
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"held.json"});
}

TEST(AtomicWrite, TargetThatIsAFolderFailsOnce) {
    morvek_test::TempDir dir;
    // rename cannot put a file over a folder, so the failure comes at the last step, when the
    // temporary file already exists and has to be removed again.
    fs::create_directories(dir / "target/inside");
    const Status s = atomic_write(dir / "target", span("data"));
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().starts_with("Save " + (dir / "target").string() + ": ")) << s.error();
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"target"});
}

TEST(AtomicWrite, ConcurrentSavesLeaveOneWholeVersion) {
    morvek_test::TempDir dir;
    const fs::path target = dir / "shared.json";
    std::vector<std::string> versions;
    // Versions differ in both letter and length, from 20000 times 'a' to 27000 times 'h', so a mix
    // of two writers or a cut-off file equals none of them.
    for (int t = 0; t < 8; ++t) versions.push_back(std::string(20000 + t * 1000, char('a' + t)));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // The threads share one process id, so only the number in the temporary name keeps their files
    // apart.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                if (!atomic_write(target, span(versions[size_t(t)])).ok()) ++failures;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string result = read_text(target);
    // Which thread renames last is open, so any one whole version is accepted.
    EXPECT_NE(std::find(versions.begin(), versions.end(), result), versions.end());
    EXPECT_EQ(folder_names(dir.path()), std::vector<std::string>{"shared.json"});
}

TEST(AtomicWrite, KilledWriterLeavesOldOrNewNeverTorn) {
    morvek_test::TempDir dir;
    const fs::path target = dir / "progress.sav";
    // Three MiB per version makes a write take long enough for the kill to have a fair chance of
    // landing inside it.
    const std::string a(3 << 20, 'A');
    const std::string b(3 << 20, 'B');
    write_text(target, a);
    for (int round = 0; round < 12; ++round) {
        // The child sends one byte when it is running, so the delay below is counted from there
        // and not from the fork.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            (void)!::write(ready[1], "x", 1);
            // The loop has no end; only the kill stops the child. It starts with b, so the first
            // completed write already changes the a that was put there at the start.
            for (uint64_t i = 0;; ++i) (void)atomic_write(target, span(i % 2 ? a : b));
        }
        // With the parent's copy of the write end closed, the read below returns even if the child
        // dies before sending its byte.
        close(ready[1]);
        char c;
        (void)!::read(ready[0], &c, 1);
        close(ready[0]);
        // The delay grows from 2000 to 20700 microseconds over the twelve rounds, so the kill
        // falls at different points of the write.
        usleep(useconds_t(2000 + round * 1700));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting first makes sure the child is gone, so no late rename can happen during the
        // read. The folder is not listed here, because SIGKILL leaves the child no chance to
        // remove its temporary file.
        waitpid(child, &status, 0);
        const std::string now = read_text(target);
        ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
}

// An empty MORVEK_SAVE leaves the progress file in the data folder: it saves
// and loads there instead of failing on an empty path.
TEST(StorageSave, EmptySaveVariableUsesTheDataFolder) {
    morvek_test::TempDir dir;
    ScopedEnv env(with(bare_environment(), {{"MORVEK_SAVE", ""}, {"XDG_DATA_HOME", dir.path().string()}}));
    const Storage storage = Storage::make().value();
    EXPECT_EQ(storage.path, dir / "morvek-kelvash-dravel-pc/progress.sav");
    morvek_core::progress::save::Save save;
    save.mission = 3;
    // Keeps whatever write prints out of the test log; the text itself is not checked.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(storage.write(save).ok());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(storage.load().value(), save);
}

// What a user variable may name that is no regular file, and files beyond the
// limit: each gives its message at once, without waiting for a writer or
// reading a device without end.
TEST(StorageRead, OnlyRegularFilesWithinTheLimit) {
    morvek_test::TempDir dir;
    write_text(dir / "four", "1234");
    write_text(dir / "five", "12345");
    fs::create_directory(dir / "folder");
    // Opening a FIFO for reading normally blocks until a writer comes, and here none does, so a
    // plain open would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* what;
        fs::path path;
        std::string expected;  // the text read, or "!" + the message
    };
    const std::vector<Case> cases = {
        {"within the limit", dir / "four", "1234"},
        {"over the limit", dir / "five", "!File exceeds 4 bytes"},
        {"fifo without a writer", dir / "fifo", "!Not a regular file"},
        {"endless device", "/dev/zero", "!Not a regular file"},
        {"folder", dir / "folder", "!Is a directory"},
        {"missing", dir / "missing", "!No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv env({{"MORVEK_SETTINGS", c.path.string()}});
        const fs::path path = UserFile::path(UserFile::Settings).value();
        // A thread of its own rather than std::async, whose moved result g++ 12
        // wrongly warns about freeing.
        std::string got;
        std::atomic<bool> ready{false};
        // The read has its own thread so that a blocked one can be noticed and reported. got is
        // filled before ready is set, and the test looks at it only after join.
        std::thread reader([&] {
            // The limit is inclusive: "1234" is exactly 4 bytes and is read, "12345" is refused.
            const auto bytes = read(path, 4);
            got = bytes.ok() ? std::string(bytes->begin(), bytes->end()) : "!" + bytes.error();
            ready = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ready && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!ready) {
            // Let the blocked open return before failing.
            const int writer = ::open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
            // The open gives a negative result when no reader is waiting on the FIFO. Otherwise,
            // opening the write end is enough to wake the reader, and no data is needed.
            if (writer >= 0) ::close(writer);
            // Has to come before FAIL, which returns: destroying a thread that is still joinable
            // ends the whole program.
            reader.join();
            FAIL() << "the read waited";
        }
        reader.join();
        EXPECT_EQ(got, c.expected);
    }
    // A missing file counts as success with no contents, while the other failures stay errors, so
    // a caller can tell "not there yet" from "there but unusable".
    EXPECT_FALSE(read_if_exists(dir / "missing", 4).value());
    EXPECT_EQ(read_if_exists(dir / "fifo", 4).error(), "Not a regular file");
    EXPECT_EQ(read_if_exists(dir / "five", 4).error(), "File exceeds 4 bytes");
}

}  // namespace
}  // namespace morvek_pc::storage
