/*
 * Runs a program with pipes on its three standard streams and collects what it prints, its exit
 * status or the signal that ended it. run() builds the child's environment, finds the program on
 * that environment's PATH, spawns it, writes the whole input, and then polls both outputs until
 * they close or the deadline passes. The child is reaped last, so the status belongs to a finished
 * process.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/support/gpu_device.h"

extern char** environ;

namespace morvek_test {

namespace {
// Monotonic, so a change of the wall clock does not move a deadline.
long long now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// This program's environment with `changes` applied (a value sets, nullopt
// removes).
std::vector<std::string> child_environment(const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        // A changed name is dropped here and added again below only if it has a value, so it
        // cannot appear twice.
        if (changes.count(entry.substr(0, eq))) continue;
        out.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) out.push_back(name + "=" + *value);
    return out;
}

// The file `name` starts, found as execvp finds it but on the child's PATH.
std::optional<std::string> find_program(const std::string& name, const std::vector<std::string>& environment) {
    if (name.empty()) return std::nullopt;
    // A name with a slash is taken as a path and not searched for; if it does not exist, the spawn
    // reports that.
    if (name.find('/') != std::string::npos) return name;
    std::string path = "/bin:/usr/bin";
    for (const auto& e : environment)
        if (e.rfind("PATH=", 0) == 0) path = e.substr(5);
    size_t start = 0;
    // The comparison includes the end so that a trailing colon still yields its empty entry, which
    // stands for the current folder: "/bin:" searches /bin and then ".".
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string folder = end == start ? "." : path.substr(start, end - start);
        const std::string candidate = folder + "/" + name;
        struct stat file{};
        // Folders can pass the execute check too, so the candidate must also be a regular file.
        if (stat(candidate.c_str(), &file) == 0 && S_ISREG(file.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}
}  // namespace

RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
    RunResult result;
    int out_pipe[2], err_pipe[2], in_pipe[2];
    // Close-on-exec leaves the child only the copies made on 0, 1 and 2. If it inherited the write
    // end of its own input, it would never see that input end.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 || pipe2(in_pipe, O_CLOEXEC) != 0) {
        result.err = "pipe failed";
        return result;
    }
    // A child that draws with GL shares the build's shader cache with the
    // tests: most children get a fresh home, where the driver would keep a
    // cache of its own that starts empty and is removed with the home.
    std::map<std::string, std::optional<std::string>> changes = options.env;
    // try_emplace keeps a value, or a removal, that the caller asked for.
    changes.try_emplace("MESA_SHADER_CACHE_DIR", shader_cache_dir().string());
    const std::vector<std::string> environment = child_environment(changes);
    std::vector<char*> envp;
    // These pointers refer into `environment`, which must stay unchanged until the spawn.
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Spawned rather than forked: a fork copies the page tables of the whole
    // test program (a sanitizer build's heap and shadow), which cost far more
    // than the short tools most children are.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (options.cwd) posix_spawn_file_actions_addchdir_np(&actions, options.cwd->c_str());
    pid_t pid = -1;
    const std::optional<std::string> program = find_program(argv.empty() ? std::string() : argv[0], environment);
    const int spawned = program ? posix_spawn(&pid, program->c_str(), &actions, nullptr, args.data(), envp.data())
                                : ENOENT;
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // As a child that failed to change folder (126) or to start (127).
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        struct stat folder{};
        // The spawn's error does not say which step failed, so the folder is examined afterwards
        // to tell the two cases apart.
        const bool bad_cwd = options.cwd && (stat(options.cwd->c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode));
        result.status = bad_cwd ? 126 : 127;
        return result;
    }
    // The child's ends must be closed here: while this process held a write end, reading the
    // outputs would never reach their end.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (!options.input.empty()) {
        size_t off = 0;
        while (off < options.input.size()) {
            ssize_t n = write(in_pipe[1], options.input.data() + off, options.input.size() - off);
            if (n <= 0) break;
            off += size_t(n);
        }
    }
    // Closed even when there was no input, so a child that reads its input sees the end at once.
    close(in_pipe[1]);

    const long long deadline = now_ms() + options.timeout_seconds * 1000LL;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        const long long left = deadline - now_ms();
        if (left <= 0) {
            // What was read up to now stays in the result, and the wait below still reaps the
            // killed child.
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        const int r = poll(fds, 2, int(left));
        if (r < 0 && errno == EINTR) continue;
        // A poll that ran out of time goes back to the top, where the deadline check ends the
        // loop.
        if (r <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts as readable, because the read that returns 0 is what closes the
            // stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the other stream can go on alone.
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? result.out : result.err).append(buf, size_t(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // Only one of status and signal is set here, depending on how the child ended.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// Returns the first interpreter that can import the module, tried by running it. The one on the
// PATH comes first, and the fixed path helps when that one lacks the module.
std::optional<std::string> python_with(const std::string& module) {
    for (const char* python : {"python3", "/usr/bin/python3"})
        if (run({python, "-c", "import " + module}).status == 0) return std::string(python);
    return std::nullopt;
}

}  // namespace morvek_test
