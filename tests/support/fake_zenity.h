// zenity replaced on the search path, for the file dialogs' tests: a script
// that logs its arguments (one per line) and then runs `body` (print a
// chosen path, exit 1 as a cancel, fail). The search path holds only the
// script's folder while the object lives, so the body calls other programs
// by their full path. DISPLAY is set, so the dialogs try to run it; the
// search path and the display variables are put back afterwards.
//
//     FakeZenity zenity("printf '%s\\n' '/tmp/x.json'");
//     ... a dialog runs ...
//     EXPECT_EQ(zenity.args(), "--file-selection\n...");
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/env.h"
#include "tests/support/files.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

class FakeZenity {
public:
    explicit FakeZenity(const std::string& body) {
        const std::filesystem::path script = dir_ / "zenity";
        write_text(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                               (dir_ / "args").string() + "'\n" + body + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        env_.set("PATH", dir_.path().string());
        env_.set("DISPLAY", ":97");
        env_.set("WAYLAND_DISPLAY", std::nullopt);
    }
    FakeZenity(const FakeZenity&) = delete;
    FakeZenity& operator=(const FakeZenity&) = delete;
    // Empty when zenity never ran.
    std::string args() const {
        const std::filesystem::path log = dir_ / "args";
        return std::filesystem::exists(log) ? read_text(log) : "";
    }
    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    TempDir dir_;
    ScopedEnv env_{{}};
};

}  // namespace morvek_test
