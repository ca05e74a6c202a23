/*
 * Copies whole files between disk and memory byte for byte; both readers share one template, the
 * byte writer goes through the text writer, and a failed read or write is recorded without ending
 * the test.
 */
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace morvek_test {

namespace fs = std::filesystem;

namespace {

template <class Out>
Out read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Not fatal: the failed stream then yields an empty result.
    if (!in) ADD_FAILURE() << "cannot read " << path;
    return Out(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

morvek_assets::Bytes read_bytes(const fs::path& path) { return read_all<morvek_assets::Bytes>(path); }
std::string read_text(const fs::path& path) { return read_all<std::string>(path); }

bool write_text(const fs::path& path, std::string_view text) {
    std::error_code ec;
    // An error here is left to the open below, which fails without the folder.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    // Closing flushes the buffer, so a late write error shows in the check.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << path;
    return bool(out);
}

bool write_bytes(const fs::path& path, morvek_assets::ByteSpan bytes) {
    return write_text(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // On an error the iterator equals the end, so nothing is listed.
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace morvek_test
