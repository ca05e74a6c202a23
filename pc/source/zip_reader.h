// A ZIP reader for stored and Deflate entries: the end record (and its
// ZIP64 form), the central directory in order, local headers and CRC-32
// checked entry data.
#pragma once

#include <memory>
#include <string>

#include "pc/source/archive_file.h"

namespace morvek_pc::source::platform::archive {

struct ZipEntry {
    std::string raw_name;  // as stored
    uint16_t made_by = 0;  // upper byte: the system that made the entry
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t external = 0;
    uint64_t compressed = 0;
    uint64_t uncompressed = 0;
    uint64_t local_offset = 0;

    // The name as the format prescribes: UTF-8 when flagged so, code page 437
    // otherwise.
    Result<std::string> name() const;
    // The Unix file mode, when the entry carries one.
    uint32_t unix_mode() const;
};

class ZipReader {
public:
    static Result<ZipReader> open(ArchiveInput& file);
    uint64_t count() const { return count_; }

    // The next central-directory record; call count() times.
    Result<ZipEntry> next();
    // The entry's decompressed data, checked against its CRC-32 at the end.
    Result<std::unique_ptr<ByteStream>> open_entry(const ZipEntry& entry);

private:
    explicit ZipReader(ArchiveInput& file) : file_(&file) {}
    ArchiveInput* file_;
    uint64_t count_ = 0;
    uint64_t directory_ = 0;      // offset of the next central record
    uint64_t directory_end_ = 0;  // end of the central directory
};

}  // namespace morvek_pc::source::platform::archive
