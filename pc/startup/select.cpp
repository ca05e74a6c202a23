/*
 * Holds the plain functions that select_with in the header relies on: reading the remembered disc
 * path, producing the JSON text to remember, wording failures and printing notes. remembered_text
 * and remembered_path are the two halves of a round trip: what the first encodes at the end of one
 * selection, the second decodes and checks again before a later one uses it.
 */
#include "pc/startup/select.h"

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/utf8.h"
#include "pc/source/disc_names.h"
#include "pc/storage/storage.h"

namespace morvek_pc::startup {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::Result;

namespace {
// One JSON string of one path, escaped.
constexpr uint64_t kMaxLastDiscFile = 64 * 1024;
}  // namespace

void print_line(std::FILE* stream, std::string_view text) {
    // Standard output is flushed first, so that a note on standard error appears after output
    // already printed when both go to one terminal.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

FileFilter disc_filter() {
    const auto extensions = source::platform::disc_extensions();
    return {"Kelvash Dravel disc or archive", std::vector<std::string>(extensions.begin(), extensions.end())};
}

std::string naming(const fs::path& path, std::string_view message) {
    // A message that already names the path (the file system's own, or
    // "{path} is not a file or folder") gets it once.
    const std::string text = path.string();
    // The separator is part of the test: for /d/a.cue, a message starting with "/d/a.cue2: " still
    // gets the prefix.
    const bool names = message.starts_with(text + ": ") || message.starts_with(text + " ");
    return names ? std::string(message) : text + ": " + std::string(message);
}

std::string explain_failure(const fs::path& path, std::string_view message) {
    return naming(path, message) + "\n\n" + std::string(kExplanation);
}

std::optional<fs::path> remembered_path(const fs::path& file) {
    const auto bytes = storage::read_if_exists(file, kMaxLastDiscFile);
    if (!bytes.ok()) {
        print_line(stderr, "Could not read previous disc path from " + file.string() + ": " + bytes.error());
        return std::nullopt;
    }
    // A successful read without bytes means that the file does not exist, which deserves no note.
    if (!*bytes) return std::nullopt;
    const auto path = morvek_assets::codec::read_json<std::string>(**bytes);
    if (!path.ok()) {
        print_line(stderr, "Could not read previous disc path from " + file.string() + ": " + path.error());
        return std::nullopt;
    }
    const fs::path remembered(*path);
    std::error_code ec;
    // With the error code, exists does not throw; a look-up that fails counts as not there.
    if (!remembered.is_absolute() || !fs::exists(remembered, ec)) return std::nullopt;
    return remembered;
}

Result<std::string> remembered_text(const fs::path& path) {
    std::error_code ec;
    // Resolved against the current folder, because remembered_path drops relative paths.
    const fs::path absolute = fs::absolute(path, ec);
    if (ec) return fail(ec.message());
    const std::string text = absolute.string();
    // File names on Linux may hold bytes that are not UTF-8, which a JSON string cannot carry.
    if (!morvek_assets::utf8::valid(text)) return fail("path contains invalid UTF-8 characters");
    return morvek_assets::codec::compact(morvek_assets::codec::to_json(text));
}

}  // namespace morvek_pc::startup
