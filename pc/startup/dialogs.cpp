#include "pc/startup/dialogs.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>

#include "assets/ascii.h"
#include "assets/format.h"
#include "assets/os_error.h"

extern char** environ;

namespace morvek_pc::startup {

using morvek_assets::fail;
using morvek_assets::Result;

namespace {

constexpr std::string_view kCommandLineHint = "Pass the disc on the command line: morvek-pc play '/path/to/game.cue'";

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool box_display_available() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return std::string_view(driver) != "dummy" && std::string_view(driver) != "offscreen";
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

struct Child {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program found on the search path with an argument vector (never a
// shell), standard output and error captured.
Result<Child> run_child(const std::vector<std::string>& argv) {
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return morvek_assets::os_fail(errno);
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        const int e = errno;
        close(out_pipe[0]);
        close(out_pipe[1]);
        return morvek_assets::os_fail(e);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return morvek_assets::os_fail(spawned);
    }

    Child child;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&child.out, &child.err};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return morvek_assets::os_fail(errno);
    }
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return child;
}

std::string trim_line_ends(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

class NativeDialogs final : public Dialogs {
public:
    void message_box(std::string_view title, std::string_view text, BoxLevel level) override {
        if (!box_display_available()) return;
        const std::string t(title), m = wrap_text(text);
        SDL_ShowSimpleMessageBox(level == BoxLevel::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                                 t.c_str(), m.c_str(), nullptr);
    }

    Result<std::optional<std::filesystem::path>> open_file(std::string_view title,
                                                           const FileFilter& filter) override {
        if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
            return fail(morvek_assets::format("No display is available for the file picker. {}", kCommandLineHint));
        std::vector<std::string> argv = {"zenity"};
        for (std::string& a : zenity_arguments(title, filter)) argv.push_back(std::move(a));
        auto child = run_child(argv);
        if (!child.ok()) {
            if (child.os_error() == ENOENT)
                return fail(morvek_assets::format("No file picker is available: zenity was not found. {}",
                                                  kCommandLineHint));
            return fail(morvek_assets::format("The file picker could not be started: {}. {}", child.error(),
                                              kCommandLineHint));
        }
        if (child->status == 0) {
            std::string chosen = trim_line_ends(std::move(child->out));
            if (chosen.empty()) return std::optional<std::filesystem::path>();
            return std::optional<std::filesystem::path>(std::filesystem::path(chosen));
        }
        if (child->status == 1) return std::optional<std::filesystem::path>();
        std::string detail = trim_line_ends(child->err);
        if (detail.empty()) detail = morvek_assets::format("exit status {}", child->status);
        return fail(morvek_assets::format("The file picker failed: {}. {}", detail, kCommandLineHint));
    }
};

// The letters of an extension in both cases, as a glob the picker matches
// without regard to case.
std::string any_case_glob(std::string_view extension) {
    std::string out = "*.";
    for (char c : extension) {
        if (c >= 'a' && c <= 'z') {
            out += '[';
            out += c;
            out += morvek_assets::ascii::upper(c);
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string wrap_text(std::string_view text, size_t width) {
    // Code points, so that a dash or an accent counts once.
    const auto length = [](std::string_view s) {
        size_t n = 0;
        for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    };
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        size_t used = 0;
        size_t at = 0;
        while (at < line.size()) {
            const size_t space = std::min(line.find(' ', at), line.size());
            const std::string_view word = line.substr(at, space - at);
            if (used > 0 && used + 1 + length(word) > width) {
                out += '\n';
                used = 0;
            } else if (used > 0 || at > 0) {
                out += ' ';
                ++used;
            }
            out += word;
            used += length(word);
            at = space + 1;
        }
        if (end == text.size()) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::vector<std::string> zenity_arguments(std::string_view title, const FileFilter& filter) {
    std::string patterns;
    for (const std::string& e : filter.extensions) {
        if (!patterns.empty()) patterns += ' ';
        patterns += any_case_glob(e);
    }
    return {"--file-selection", "--title=" + std::string(title), "--file-filter=" + filter.name + " | " + patterns};
}

Dialogs& native_dialogs() {
    static NativeDialogs dialogs;
    return dialogs;
}

}  // namespace morvek_pc::startup
