/*
 * Turns the Level Studio library into JSON on disk and back, and reads files the user picked
 * within a byte limit. Loading narrows step by step: size, bounded read, parse, version and
 * counts, then the projects and the draft, and an error on the way returns no library. The
 * importer calls check_size and then read_within with the same limit and message.
 */
#include "pc/level_editor/store.h"

#include <system_error>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "pc/storage/storage.h"

namespace morvek_pc::level_editor::store {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

constexpr const char* kTooLarge = "Level Studio library is too large";
constexpr std::string_view kReadPrefix = "Read Level Studio library: ";

morvek_assets::Error read_failure(const std::string& text) { return fail(std::string(kReadPrefix) + text); }

}  // namespace

Result<Library> Library::load(const std::filesystem::path& path) {
    // 1-2. The size is told before anything is read.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A size that cannot be told is no failure yet: the file may be missing, which the read below
    // settles.
    if (!ec && size > kMaxFile) return fail(kTooLarge);
    auto read = storage::read_if_exists(path, kMaxFile);
    if (!read.ok()) return read_failure(read.error());
    if (!read->has_value()) return Library::defaults();
    // The lambda bounds the life of `shared` to the parse, so it is gone before validation starts.
    auto parsed = [&] {
        const custom::SharedReading shared;
        return morvek_assets::codec::read_json<Library>(**read);
    }();
    if (!parsed.ok()) return read_failure(parsed.error());
    Library library = std::move(parsed).value();
    // Frees the file's text, which can be as large as kMaxFile, before the projects are checked.
    read->reset();
    if (library.version != kVersion || library.projects.size() > kMaxProjects ||
        library.record_name.size() > kMaxRecordName)
        return fail("Unsupported Level Studio library");
    // 5-6. Projects first, the draft last.
    custom::Assets pool;
    // One pool serves the projects and the draft, so payloads are shared across them and not just
    // within one.
    auto admit = [&](project::Project& p) -> Status {
        custom::share_payloads(p.assets, pool);
        return p.validate();
    };
    for (project::Project& p : library.projects) MORVEK_TRY(admit(p));
    if (library.draft) {
        if (const Status valid = admit(*library.draft); !valid.ok()) {
            // A draft that fails here too fails the whole load.
            MORVEK_TRY(library.draft->validate_structure());
            library.draft_problem = valid.error();
        }
    }
    return library;
}

Status Library::write(const std::filesystem::path& path) const {
    const std::string text = morvek_assets::codec::compact(morvek_assets::codec::to_json(*this));
    if (text.size() > kMaxFile) return fail(kTooLarge);
    return storage::atomic_write(
        path, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Status check_size(const std::filesystem::path& path, uint64_t limit, std::string_view too_large) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return fail(ec.message());
    if (size > limit) return fail(std::string(too_large));
    return {};
}

Result<morvek_assets::Bytes> read_within(const std::filesystem::path& path, uint64_t limit,
                                         std::string_view too_large) {
    morvek_assets::Bytes bytes = MORVEK_TRY(storage::read_prefix(path, limit + 1));
    if (bytes.size() > limit) return fail(std::string(too_large));
    return bytes;
}

}  // namespace morvek_pc::level_editor::store
