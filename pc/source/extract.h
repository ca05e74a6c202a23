// Unpacking a disc archive into an empty folder, trusting nothing in it:
// every entry path is reduced to a plain relative path, links and special
// files are refused, names equal but for letter case are refused, and the
// number of entries, their declared sizes and the decompressed data are
// bounded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "pc/source/archive_file.h"
#include "pc/source/disc_names.h"

namespace morvek_pc::source::platform::archive {

inline constexpr size_t kMaxEntries = 4096;
inline constexpr uint64_t kMaxTotalSize = 2147483648ull;  // 2 GiB
inline constexpr uint64_t kMaxTarStream = kMaxTotalSize + (8ull << 20);
inline constexpr size_t kMaxPathBytes = 1024;
// The readiness marker of an unpack folder, which no archive may bring.
inline constexpr std::string_view kReadyMarker = ".morvek-disc-ready";

// A path from an archive, a CUE sheet or a marker as a plain relative path
// ("a/./b//" is "a/b"); refuses anything that could leave its folder.
Result<std::string> contained_path(std::string_view text);

// The state of one extraction.
class Extractor {
public:
    explicit Extractor(std::filesystem::path destination) : destination_(std::move(destination)) {}

    // Writes one entry; `name` as the archive gives it, `size` as declared.
    Status entry(ByteStream& reader, std::string_view name, uint64_t size, bool folder);

    uint64_t total() const { return total_; }
    const std::set<std::string>& names() const { return names_; }

private:
    std::filesystem::path destination_;
    uint64_t total_ = 0;
    std::set<std::string> names_;  // lower-cased relative paths accepted so far
};

// Unpacks the archive, read from its start, into the existing empty folder.
// A failure leaves what was written for the caller to remove.
Status extract(ArchiveInput& file, Kind kind, const std::filesystem::path& destination);

// Full Unicode lower case of UTF-8 text.
std::string lower_case(std::string_view text);

}  // namespace morvek_pc::source::platform::archive
