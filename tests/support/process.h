// Running programs from tests: an argument vector (never a shell), optional
// environment changes, captured output and a time limit.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvek_test {

struct RunResult {
    int status = -1;        // exit status, or -1 when killed by a signal / timed out
    int signal = 0;         // terminating signal, if any
    bool timed_out = false;
    std::string out;
    std::string err;
};

struct RunOptions {
    // Variables to set (a value) or remove (nullopt) in the child.
    std::map<std::string, std::optional<std::string>> env = {};
    std::optional<std::string> cwd = {};
    std::string input = {};
    int timeout_seconds = 60;
};

RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});

// The first python3 that imports `module`: the one on the search path, else
// Debian's, whose packages (python3-lz4, ...) a python3 installed elsewhere
// does not see. None when neither does.
std::optional<std::string> python_with(const std::string& module);

}  // namespace morvek_test
