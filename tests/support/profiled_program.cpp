/*
 * Builds a private folder holding the program and the profile texts a test supplies; a file that
 * can't be put in place throws out of the constructor.
 */
#include "tests/support/files.h"
#include "tests/support/profiled_program.h"

#include <stdexcept>

namespace morvek_test {

namespace fs = std::filesystem;

ProfiledProgram::ProfiledProgram(const std::string& profile_json, const std::optional<std::string>& morvek2_profile_json) {
    program_ = dir_ / program().filename().string();
    std::error_code ec;
    // Hard links fail across file systems, so that error lands in `ec` and the throwing copy takes
    // over.
    fs::create_hard_link(program(), program_, ec);
    if (ec) fs::copy_file(program(), program_);
    fs::create_directories(dir_ / "data");
    if (!write_text(dir_ / "data" / "supported-build.json", profile_json)) throw std::runtime_error("cannot write the test profile");
    if (morvek2_profile_json && !write_text(dir_ / "data" / "morvek2-supported-build.json", *morvek2_profile_json))
        throw std::runtime_error("cannot write the second game's test profile");
}

}  // namespace morvek_test
