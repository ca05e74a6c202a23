// A TAR reader for ustar, GNU and PAX archives: applies GNU long names and
// PAX path and size records, checks header checksums and stops at the first
// all-zero block.
#pragma once

#include <optional>
#include <string>

#include "pc/source/archive_file.h"

namespace morvek_pc::source::platform::archive {

struct TarEntry {
    std::string path;  // raw bytes, long-name and PAX records applied
    char type = '0';   // the header's type flag
    uint64_t size = 0;

    bool regular() const { return type == '0' || type == '\0'; }
    bool folder() const { return type == '5'; }
};

class TarReader {
public:
    explicit TarReader(ByteStream& input) : input_(input), data_(*this) {}

    // The next entry, or nothing after the end-of-archive block.
    Result<std::optional<TarEntry>> next();
    // The current entry's data; it ends after the entry's size (or earlier
    // when the archive is cut short).
    ByteStream& data() { return data_; }

private:
    class Data final : public ByteStream {
    public:
        explicit Data(TarReader& reader) : reader_(reader) {}
        Result<size_t> read(std::span<uint8_t> buffer) override;

    private:
        TarReader& reader_;
    };

    Status skip_rest();
    Result<std::string> read_record(uint64_t size);

    ByteStream& input_;
    Data data_;
    uint64_t remaining_ = 0;  // data bytes of the current entry not read yet
    uint64_t padding_ = 0;    // zero bytes after them up to the next block
    bool ended_ = false;
};

}  // namespace morvek_pc::source::platform::archive
