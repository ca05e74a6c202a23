// Child programs: started from an argument vector (never a shell) with the
// pipes the caller asks for, killed, waited for. Every pipe end is made
// close-on-exec and put in place by the spawn itself, so no other child
// inherits a copy: a stray write end of a child's input would keep that
// child from ever seeing the end of it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_pc::process {

// One owned file descriptor, closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void close();

    // All of the bytes, retrying short writes; the system's error otherwise
    // (a reader that has gone gives "Broken pipe").
    morvek_assets::Status write_all(morvek_assets::ByteSpan bytes) const;
    // Exactly buffer.size() bytes; "unexpected end of file" when the other
    // end closes first.
    morvek_assets::Status read_exact(std::span<uint8_t> buffer) const;
    // Everything up to the end of the stream.
    morvek_assets::Result<std::string> read_to_end() const;

private:
    int fd_ = -1;
};

// Where a child's standard error goes; Inherit shares the caller's.
enum class Errors : uint8_t { Discard, Capture, File, Inherit };

struct Options {
    bool pipe_input = false;   // else /dev/null
    bool pipe_output = false;  // else inherited
    Errors errors = Errors::Discard;
    std::filesystem::path error_file = {};  // Errors::File: created or truncated
    bool discard_output = false;  // unpiped output to /dev/null, else inherited
};

// How a child ended: "exit status: 1", "signal: 9".
struct Exit {
    int code = -1;    // the exit status when it exited
    int signal = 0;   // the signal that ended it, else 0
    bool success() const { return signal == 0 && code == 0; }
    std::string text() const;
};

class Child {
public:
    // The program is looked up on the search path unless it holds a "/".
    // Fails with the system's text ("No such file or directory").
    static morvek_assets::Result<Child> spawn(const std::vector<std::string>& argv, const Options& options);

    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    // A child not waited for yet is killed and waited for, so none is left
    // behind as a zombie.
    ~Child();

    pid_t pid() const { return pid_; }
    // Ends the child with SIGKILL; nothing once it has been waited for.
    morvek_assets::Status kill() const;
    // Blocks until the child ends; the same result every later call.
    morvek_assets::Result<Exit> wait();

    Descriptor input;   // the child's standard input, when piped
    Descriptor output;  // its standard output, when piped
    Descriptor errors;  // its standard error, when captured

private:
    explicit Child(pid_t pid) : pid_(pid) {}

    pid_t pid_ = -1;
    std::optional<Exit> exit_;
};

// A finished child's captured streams.
struct Finished {
    Exit exit;
    std::string out;
    std::string err;
};

// Runs a program to its end with standard output and error captured.
morvek_assets::Result<Finished> run(const std::vector<std::string>& argv);

// Writes into a pipe whose reader has gone fail with EPIPE instead of
// ending the program with SIGPIPE. Called at program entry and before the
// first spawn; children get the default disposition back.
void ignore_broken_pipes();

}  // namespace morvek_pc::process
