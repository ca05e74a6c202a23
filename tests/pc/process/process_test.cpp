/*
 * Runs real system programs through `run` and `Child` and checks captured text, exit descriptions,
 * system error numbers and the fate of pipes and processes. `run` carries one command to its end,
 * while a spawned `Child` is driven step by step through its pipes, `kill` and `wait`. The `sleep
 * 30` children are killed or dropped, so no test lasts that long.
 */
#include "pc/process/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace {

namespace process = morvek_pc::process;
using morvek_assets::ByteSpan;

TEST(Process, RunCapturesBothStreamsAndTheExit) {
    auto done = process::run({"sh", "-c", "printf out; printf err >&2; exit 3"});
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(done->out, "out");
    EXPECT_EQ(done->err, "err");
    EXPECT_EQ(done->exit.text(), "exit status: 3");
    EXPECT_FALSE(done->exit.success());
}

TEST(Process, AMissingProgramGivesTheSystemsText) {
    // Spawn itself reports the failed start, so the caller need not wait for an exit status to
    // learn of it.
    auto child = process::Child::spawn({"/nonexistent/program"}, {});
    EXPECT_EQ(child.error(), "No such file or directory");
    EXPECT_EQ(child.os_error(), ENOENT);
}

TEST(Process, AKilledChildEndsBySignal) {
    auto child = process::Child::spawn({"sleep", "30"}, {});
    ASSERT_TRUE(child.ok()) << child.error();
    ASSERT_TRUE(child->kill().ok());
    auto exit = child->wait();
    ASSERT_TRUE(exit.ok()) << exit.error();
    EXPECT_EQ(exit->text(), "signal: 9");
    // Waiting again gives the same answer; killing now does nothing.
    EXPECT_EQ(child->wait()->text(), "signal: 9");
    EXPECT_TRUE(child->kill().ok());
}

// A pipe end leaking into a later child would keep the first child's input
// open: `cat` would never see its end.
TEST(Process, NoOtherChildHoldsAPipeEnd) {
    auto cat = process::Child::spawn({"cat"}, {true, true, process::Errors::Discard, {}});
    ASSERT_TRUE(cat.ok()) << cat.error();
    // Starts while both of cat's pipes are open and lives past the read below, so it would hold on
    // to an end it had inherited.
    auto other = process::Child::spawn({"sleep", "30"}, {});
    ASSERT_TRUE(other.ok()) << other.error();
    const std::string text = "through the pipe";
    ASSERT_TRUE(cat->input.write_all(ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size())).ok());
    // cat ends at the end of its input; without this close the read would wait forever.
    cat->input.close();
    auto out = cat->output.read_to_end();
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(*out, text);
    EXPECT_TRUE(cat->wait()->success());
}

// The program must survive writing into a pipe whose reader has gone.
TEST(Process, WritingToAnEndedChildFailsInsteadOfEndingTheProgram) {
    auto child = process::Child::spawn({"true"}, {true, false, process::Errors::Discard, {}});
    ASSERT_TRUE(child.ok()) << child.error();
    // Once the child has been waited for, nothing holds the read end, and the write must fail.
    ASSERT_TRUE(child->wait()->success());
    const std::vector<uint8_t> block(1 << 16, 1);
    const auto written = child->input.write_all(block);
    EXPECT_EQ(written.os_error(), EPIPE);
    EXPECT_EQ(written.error(), "Broken pipe");
    // Children get the default back: `yes` ends silently by the signal
    // instead of reporting the broken pipe.
    auto done = process::run({"sh", "-c", "yes | head -c 1 > /dev/null"});
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(done->err, "");
}

TEST(Process, StandardErrorGoesToAFile) {
    const auto path = std::filesystem::temp_directory_path() / ("morvek-process-" + std::to_string(getpid()));
    auto child = process::Child::spawn({"sh", "-c", "echo problem >&2"}, {false, false, process::Errors::File, path});
    ASSERT_TRUE(child.ok()) << child.error();
    ASSERT_TRUE(child->wait()->success());
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_TRUE(f);
    char line[32] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    std::fclose(f);
    std::filesystem::remove(path);
    EXPECT_STREQ(line, "problem\n");
}

TEST(Process, ADroppedChildIsKilledAndReaped) {
    pid_t pid = 0;
    {
        // The inner scope drops the child before the check, so the pid has to be copied out.
        auto child = process::Child::spawn({"sleep", "30"}, {});
        ASSERT_TRUE(child.ok()) << child.error();
        pid = child->pid();
    }
    int status = 0;
    // A killed but unreaped child would be returned here by its pid, and a running one would give
    // 0; -1 with ECHILD means there is no such child left to wait for.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
