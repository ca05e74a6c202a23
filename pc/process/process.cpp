/*
 * Starts child programs with posix_spawnp, moves bytes through their pipes and collects how they
 * ended. Descriptor owns one file descriptor, and Child joins this process's pipe ends with the
 * process id and, once reaped, the stored exit. Child::spawn makes the pipes, describes the
 * child's standard streams as file actions, then hands the kept ends to a Child. run goes through
 * the whole sequence: spawn, drain both streams, close them, then wait.
 */
#include "pc/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "assets/os_error.h"

extern char** environ;

namespace morvek_pc::process {

using morvek_assets::fail;
using morvek_assets::os_fail;
using morvek_assets::Result;
using morvek_assets::Status;

// The descriptor already held is closed before the other's is taken. Without the self test, close
// would drop the descriptor and release would then hand back -1.
Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

int Descriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Descriptor::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Status Descriptor::write_all(morvek_assets::ByteSpan bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        // One write may take fewer bytes than offered: if 4 of 10 go through, done is 4 and the
        // next call offers the remaining 6.
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_fail(errno);
        }
        done += size_t(n);
    }
    return {};
}

Status Descriptor::read_exact(std::span<uint8_t> buffer) const {
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_fail(errno);
        }
        if (n == 0) return fail("unexpected end of file");
        done += size_t(n);
    }
    return {};
}

Result<std::string> Descriptor::read_to_end() const {
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_fail(errno);
        }
        if (n == 0) return out;
        out.append(buffer, size_t(n));
    }
}

std::string Exit::text() const {
    if (signal != 0) return "signal: " + std::to_string(signal);
    return "exit status: " + std::to_string(code);
}

void ignore_broken_pipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, nullptr);
    });
}

namespace {

struct Pipe {
    Descriptor read;
    Descriptor write;
};

Result<Pipe> make_pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return os_fail(errno);
    return Pipe{Descriptor(fds[0]), Descriptor(fds[1])};
}

// The spawn's file actions and attributes, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

Result<Child> Child::spawn(const std::vector<std::string>& argv, const Options& options) {
    if (argv.empty()) return fail("No program to start");
    ignore_broken_pipes();
    std::optional<Pipe> in, out, err;
    if (options.pipe_input) in = MORVEK_TRY(make_pipe());
    if (options.pipe_output) out = MORVEK_TRY(make_pipe());
    if (options.errors == Errors::Capture) err = MORVEK_TRY(make_pipe());

    SpawnSetup setup;
    // dup2 clears close-on-exec on the child's copy only.
    if (in)
        posix_spawn_file_actions_adddup2(&setup.actions, in->read.get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (out)
        posix_spawn_file_actions_adddup2(&setup.actions, out->write.get(), STDOUT_FILENO);
    else if (options.discard_output)
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string error_path = options.error_file.string();
    switch (options.errors) {
        case Errors::Discard:
            posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            break;
        case Errors::Capture: posix_spawn_file_actions_adddup2(&setup.actions, err->write.get(), STDERR_FILENO); break;
        case Errors::File:
            posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, error_path.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            break;
        case Errors::Inherit: break;
    }
    // An ignored signal stays ignored across exec and the blocked set is inherited, so the child
    // is given default SIGPIPE handling and an empty mask. Neither set takes effect without its
    // flag.
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &mask);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (spawned != 0) return os_fail(spawned);

    // Only this process's ends move into the Child. The child's ends stay in the local pipes and
    // close on return; a write end kept here would stop a reader of output from ever seeing the
    // end.
    Child child(pid);
    if (in) child.input = std::move(in->write);
    if (out) child.output = std::move(out->read);
    if (err) child.errors = std::move(err->read);
    return child;
}

Child::Child(Child&& other) noexcept
    : input(std::move(other.input)),
      output(std::move(other.output)),
      errors(std::move(other.errors)),
      pid_(other.pid_),
      exit_(other.exit_) {
    // The moved-from object must neither kill nor reap the process; its destructor and kill act
    // only on a positive id.
    other.pid_ = -1;
}

Child::~Child() {
    input.close();
    output.close();
    errors.close();
    if (pid_ > 0 && !exit_) {
        (void)kill();
        (void)wait();
    }
}

Status Child::kill() const {
    // Once the child is reaped, the system may give its id to another process, so no signal is
    // sent.
    if (pid_ <= 0 || exit_) return {};
    if (::kill(pid_, SIGKILL) != 0) return os_fail(errno);
    return {};
}

Result<Exit> Child::wait() {
    // A process can be reaped only once, so later calls answer from the stored result.
    if (exit_) return *exit_;
    if (pid_ <= 0) return fail("No child to wait for");
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) return os_fail(errno);
    }
    // An exit with status 3 gives code 3 and signal 0; a SIGKILL leaves code at -1 and gives
    // signal 9, so success() is false.
    Exit e;
    if (WIFEXITED(status)) e.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    exit_ = e;
    return e;
}

Result<Finished> run(const std::vector<std::string>& argv) {
    Child child = MORVEK_TRY(Child::spawn(argv, Options{false, true, Errors::Capture, {}}));
    Finished done;
    // Both pipes are watched together: reading one to its end first could leave the child blocked
    // on the other, full pipe, and neither side would move on.
    pollfd fds[2] = {{child.output.get(), POLLIN, 0}, {child.errors.get(), POLLIN, 0}};
    std::string* sinks[2] = {&done.out, &done.err};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed write end may be reported as POLLHUP without POLLIN; the read then returns
            // 0 and retires the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors, so the finished stream stays in its slot and i
                // still matches its sink.
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    // After a failed poll the child may still be writing; with the read ends closed, its writes
    // fail instead of blocking on a full pipe during wait.
    child.output.close();
    child.errors.close();
    done.exit = MORVEK_TRY(child.wait());
    return done;
}

}  // namespace morvek_pc::process
