/*
 * Forks a child to run the work and watches its resident memory from the parent, which kills it
 * past a ceiling. The child sends its memory growth and the work's text back through a pipe, the
 * number first on a line of its own. The parent alternates between emptying the pipe, checking for
 * the child's exit and sampling its /proc status, and parses the text only after a clean exit.
 */
#include "tests/support/peak_memory.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

namespace morvek_test {

namespace {

// A "Vm...:   123 kB" line of a /proc status file, in bytes; 0 when absent.
uint64_t status_bytes(const std::string& file, const char* field) {
    std::ifstream in(file);
    std::string line;
    // Only a line that begins with the field counts. The number parser skips the padding and stops
    // at the unit, so 123 kB gives 125952.
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field))) * 1024;
    return 0;
}

void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

}  // namespace

ChildPeak peak_in_child(const std::function<std::string()>& work, uint64_t limit) {
    int answer[2];
    if (::pipe(answer) != 0) return {};
    // The fork copies unflushed stdio buffers, so they are emptied first or the child could print
    // the same text again.
    std::fflush(nullptr);
    const uint64_t ceiling = status_bytes("/proc/self/status", "VmRSS:") + limit;
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        ::close(answer[0]);
        const uint64_t start = status_bytes("/proc/self/status", "VmRSS:");
        const std::string text = work();
        const uint64_t peak = status_bytes("/proc/self/status", "VmHWM:");
        write_all(answer[1], std::to_string(peak > start ? peak - start : 0) + "\n" + text);
        ::_exit(0);
    }
    ::close(answer[1]);
    ::fcntl(answer[0], F_SETFL, O_NONBLOCK);
    ChildPeak result;
    const std::string status_file = "/proc/" + std::to_string(child) + "/status";
    std::string text;
    char buffer[4096];
    // The read end is non-blocking, so this returns once the pipe is empty. Without repeated
    // draining, a long answer would fill the pipe and the child would never exit.
    const auto drain = [&] {
        for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    };
    int status = 0;
    for (;;) {
        drain();
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (status_bytes(status_file, "VmRSS:") > ceiling) {
            result.over_limit = true;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Picks up what the child wrote between the last drain and its exit.
    drain();
    ::close(answer[0]);
    result.finished = !result.over_limit && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result.finished) return result;
    // Only the first newline separates; later ones belong to the answer.
    const size_t newline = text.find('\n');
    result.growth = std::stoull(text.substr(0, newline));
    result.answer = text.substr(newline + 1);
    return result;
}

}  // namespace morvek_test
