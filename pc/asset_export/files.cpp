/*
 * Writes a whole text through C stdio, in binary mode so line ends stay as given.
 */
#include "pc/asset_export/files.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "assets/os_error.h"

namespace morvek_pc::visuals::exports {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

morvek_assets::Status write_text(const std::filesystem::path& path, std::string_view text) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return morvek_assets::os_fail(errno);
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) return morvek_assets::os_fail(errno);
    // Buffered bytes may fail to reach the file until the close, so its result counts; release()
    // keeps the deleter from closing twice.
    if (std::fclose(file.release()) != 0) return morvek_assets::os_fail(errno);
    return {};
}

}  // namespace morvek_pc::visuals::exports
