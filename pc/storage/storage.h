// Per-user files: where each one lives, and the one routine that writes any
// of them, so that a crash or a full disk during a save never leaves a
// half-written file in place of the old one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/bytes.h"
#include "assets/result.h"

namespace morvek_pc::storage {

using morvek_assets::Bytes;
using morvek_assets::ByteSpan;
using morvek_assets::Result;
using morvek_assets::Status;

// The project folder inside every base folder.
inline constexpr std::string_view kProjectFolder = "morvek-kelvash-dravel-pc";

class UserFile {
public:
    enum Entry : uint8_t {
        ArtworkDownloads,
        Save,
        Settings,
        Presets,
        Controls,
        Randomizer,
        M2Randomizer,
        Trials,
        Studio,
        M2Moves,
        States,
        LastDisc,
        M2Config,
        M2Save,
        Profile,
        M2Profile,
    };
    static constexpr size_t kCount = 16;

    enum class Base : uint8_t { Config, Data };

    constexpr UserFile(Entry entry) : entry_(entry) {}
    constexpr Entry entry() const { return entry_; }
    constexpr bool operator==(const UserFile&) const = default;

    // The variable whose value, when set and not empty, is the whole path.
    std::string_view variable() const;
    Base base() const;
    // The file or folder name inside the project folder.
    std::string_view name() const;
    bool folder() const;

    // The entry's path; reads the environment at every call and never
    // touches the file system. Order: the entry's variable, then an
    // absolute XDG_CONFIG_HOME / XDG_DATA_HOME, then the XDG defaults under
    // HOME (~/.config, ~/.local/share); on Windows APPDATA after the
    // entry's variable.
    static Result<std::filesystem::path> path(UserFile file);

    static std::span<const UserFile> all();

private:
    Entry entry_;
};

// The variable's value as a path; nothing when it is unset or empty (an
// empty value would name whatever the current folder happens to be).
std::optional<std::filesystem::path> path_variable(std::string_view name);

// The XDG base-directory variables (XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME, XDG_RUNTIME_DIR) that hold a relative path removed from
// the process's environment: the XDG rules call such values invalid, and a
// library the program loads would otherwise still write under them. The
// names removed, in that order.
std::vector<std::string_view> drop_relative_xdg();

// The project's cache folder (not created here): an absolute
// XDG_CACHE_HOME or ~/.cache; on Windows LOCALAPPDATA, then APPDATA.
Result<std::filesystem::path> cache_directory();

// Writes bytes to a fresh temporary file beside the target, flushes it to
// stable storage and renames it over the target. Missing parent folders are
// created. On failure the target is untouched and the temporary file gone.
Status atomic_write(const std::filesystem::path& target, ByteSpan bytes);

// Renames source over target, retrying a permission-denied rename (another
// process holding the target) up to six attempts in all. The failure is the
// operating system's error text.
Status replace_file(const std::filesystem::path& source, const std::filesystem::path& target);

// The whole of a regular file of at most `limit` bytes; the failure is the
// operating system's error text, "Not a regular file" (a FIFO or a device is
// refused without waiting or reading) or "File exceeds {limit} bytes".
Result<Bytes> read(const std::filesystem::path& path, uint64_t limit);
// As read, but a longer file gives its first `limit` bytes: a reader that
// refuses an oversized file by its own rule sees that it is too long
// without it being loaded whole.
Result<Bytes> read_prefix(const std::filesystem::path& path, uint64_t limit);
// As read, but a file that does not exist gives nothing instead of a failure.
Result<std::optional<Bytes>> read_if_exists(const std::filesystem::path& path, uint64_t limit);

// A document the user may edit by hand (settings.json, presets.json):
// nothing when it does not exist, else the whole of a regular file of at
// most `limit_mib` MiB. Failures: "Not a regular file", "Larger than {n}
// MiB" (told from the size, before anything is read) or the operating
// system's error text.
Result<std::optional<Bytes>> read_document(const std::filesystem::path& path, uint64_t limit_mib);

namespace detail {

// The rename and the pause between its attempts, replaceable where a test
// must make the operating system refuse.
struct RenameOps {
    // Returns 0 or the errno of the failure.
    std::function<int(const std::filesystem::path&, const std::filesystem::path&)> rename;
    std::function<void(std::chrono::milliseconds)> sleep;
};
RenameOps system_rename();

Status atomic_write(const std::filesystem::path& target, ByteSpan bytes, const RenameOps& ops);
Status replace_file(const std::filesystem::path& source, const std::filesystem::path& target,
                    const RenameOps& ops);

// The counter value the next temporary name will use.
uint64_t next_temporary_number();

}  // namespace detail

// An existing file that could not be loaded, moved to the first free name
// of {path}.bad, {path}.bad-2, ... so that the next save does not destroy
// it; the name used, or nothing when the file has gone meanwhile. The
// failure is "Could not keep the unreadable file {path}: {text}".
Result<std::optional<std::filesystem::path>> keep_unreadable(const std::filesystem::path& path,
                                                             const detail::RenameOps& ops);

}  // namespace morvek_pc::storage
