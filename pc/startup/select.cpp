#include "pc/startup/select.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "assets/codec_json.h"
#include "assets/utf8.h"

namespace morvek_pc::startup {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::Result;

namespace {

// The whole file, or errno (ENOENT when it does not exist).
Result<std::string> read_whole(const fs::path& file, int& error) {
    error = 0;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return fail(std::strerror(error));
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, size_t(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            ::close(fd);
            return fail(std::strerror(error));
        }
    }
    ::close(fd);
    return text;
}

}  // namespace

void print_line(std::FILE* stream, std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

FileFilter disc_filter() {
    return {"Kelvash Dravel disc or archive",
            {"cue", "bin", "iso", "zip", "tar", "gz", "tgz", "zst", "tzst", "xz", "txz"}};
}

std::string explain_failure(const fs::path& path, std::string_view message) {
    return path.string() + ": " + std::string(message) + "\n\n" + std::string(kExplanation);
}

std::optional<fs::path> remembered_path(const fs::path& file) {
    int error = 0;
    const auto text = read_whole(file, error);
    if (!text.ok()) {
        if (error != ENOENT)
            print_line(stderr, "Could not read previous disc path from " + file.string() + ": " + text.error());
        return std::nullopt;
    }
    const auto json = morvek_assets::codec::parse_json_text(*text);
    std::string path;
    if (json.ok() && json->is_string()) {
        path = json->get<std::string>();
    } else {
        const std::string problem = json.ok() ? "invalid type: " + morvek_assets::codec::detail::json_kind(*json) +
                                                    ", expected a string"
                                              : json.error();
        print_line(stderr, "Could not read previous disc path from " + file.string() + ": " + problem);
        return std::nullopt;
    }
    const fs::path remembered(path);
    std::error_code ec;
    if (!remembered.is_absolute() || !fs::exists(remembered, ec)) return std::nullopt;
    return remembered;
}

Result<std::string> remembered_text(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return fail(ec.message());
    const std::string text = absolute.string();
    if (!morvek_assets::utf8::valid(text)) return fail("path contains invalid UTF-8 characters");
    return morvek_assets::codec::Json(text).dump();
}

}  // namespace morvek_pc::startup
