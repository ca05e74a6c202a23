/*
 * Gives tests scratch folders, a folder for lasting output and a search for command-line tools. A
 * TempDir makes its folder when constructed and deletes it when destroyed, whereas output_dir()
 * leaves its folder in place.
 */
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>

namespace morvek_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::string name = "morvek-test";
    // Null when no test is running, for instance in a static initialiser; the name then goes
    // without the test's part.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name += "-";
        name += info->test_suite_name();
        name += "-";
        name += info->name();
    }
    // Parameterised tests have slashes in their names, which would otherwise nest folders.
    for (char& c : name)
        if (c == '/' || c == ' ') c = '_';
    std::ostringstream unique;
    unique << name << "-" << getpid() << "-" << counter++;
    path_ = fs::temp_directory_path() / unique.str();
    // An earlier process with the same ID may have left a folder of this name.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders made read-only by a test are made writable again first.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Done before the increment that descends into the folder, so its contents can be listed.
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

fs::path output_dir() {
    const char* env = std::getenv("MORVEK_TEST_OUTPUT");
    fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "morvek-test-output";
    fs::create_directories(dir);
    return dir;
}

bool have_tool(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty()) continue;
        if (access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace morvek_test
