// Disc archives for tests, written by python3's tarfile and zipfile modules
// (never by the code under test), and compressed by the real tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morvek_test {

struct ArchiveEntry {
    enum class Type { File, Folder, Symlink, Hardlink, Fifo };
    std::string name;
    std::string data;
    Type type = Type::File;
    std::string link;  // target of a link
    // TAR: write this size in the header and stop the archive there (no
    // data, no end blocks). ZIP: record this size in the central directory.
    std::optional<uint64_t> declared_size;
    std::optional<uint32_t> zip_crc;   // a CRC-32 to record instead of the right one
    bool zip_utf8 = true;              // false: the name is stored as code page 437 bytes
};

inline ArchiveEntry file(std::string name, std::string data) {
    ArchiveEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    return e;
}
inline ArchiveEntry folder(std::string name) {
    ArchiveEntry e;
    e.name = std::move(name);
    e.type = ArchiveEntry::Type::Folder;
    return e;
}
inline ArchiveEntry link(std::string name, ArchiveEntry::Type type, std::string target) {
    ArchiveEntry e;
    e.name = std::move(name);
    e.type = type;
    e.link = std::move(target);
    return e;
}

// Writes a TAR archive; format is "gnu", "pax" or "ustar". Fails the running
// test on error.
void write_tar(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries,
               const std::string& format = "gnu");
// Writes a ZIP archive, Deflate-compressed or stored.
void write_zip(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries, bool deflate = true);

// Several archives in one run of python3: a path ending in ".zip" is a ZIP
// archive, any other a TAR archive.
struct ArchiveJob {
    std::filesystem::path path;
    std::vector<ArchiveEntry> entries;
    std::string format = "gnu";  // TAR only
    bool deflate = true;         // ZIP only
};
void write_archives(const std::vector<ArchiveJob>& jobs);

// Runs a compressor that writes to standard output, for example
// {"zstd", "-c", "--check"}; the input path is appended and the output
// saved to `out`.
void compress(const std::filesystem::path& in, const std::filesystem::path& out, std::vector<std::string> command);

// A small raw disc image that every test can use as the one disc.
std::string tiny_image(size_t bytes = 4096);

}  // namespace morvek_test
