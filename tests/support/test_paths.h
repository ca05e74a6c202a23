// Paths the tests share: the built program, the source tree and a per-test
// scratch folder.
#pragma once

#include <filesystem>
#include <string>

namespace morvek_test {

// The morvek-pc executable of this build.
inline std::filesystem::path program() { return MORVEK_PC_BINARY; }
inline std::filesystem::path source_dir() { return MORVEK_SOURCE_DIR; }

// A fresh, empty folder for the running test, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Folder for test artefacts a person may look at (MORVEK_TEST_OUTPUT, else
// the system temp folder), created on demand.
std::filesystem::path output_dir();

// Whether a command-line tool is on the search path.
bool have_tool(const std::string& name);

}  // namespace morvek_test
