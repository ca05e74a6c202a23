// An archive file opened for reading, and the byte streams that disc archive
// readers and decompressors are chained from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "assets/result.h"

namespace morvek_pc::source::platform::archive {

using morvek_assets::Result;
using morvek_assets::Status;

// Every read of an archive file goes through this size.
inline constexpr size_t kReadBuffer = 8192;

// A sequential source of bytes; read returns 0 only at the end.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual Result<size_t> read(std::span<uint8_t> buffer) = 0;
};

// Reads until the buffer is full or the stream ends; returns the count.
Result<size_t> read_full(ByteStream& stream, std::span<uint8_t> buffer);

class ArchiveFile final : public ByteStream {
public:
    // Failures are the operating system's error text.
    static Result<ArchiveFile> open(const std::filesystem::path& path);
    ArchiveFile(ArchiveFile&& other) noexcept;
    ArchiveFile& operator=(ArchiveFile&& other) noexcept;
    ~ArchiveFile() override;

    uint64_t size() const { return size_; }
    // Last modification, nanoseconds since the epoch, as the file system has it.
    int64_t modified() const { return modified_; }

    // Sequential reads from the current position.
    Result<size_t> read(std::span<uint8_t> buffer) override;
    // Positional reads; the current position does not move.
    Result<size_t> read_at(uint64_t offset, std::span<uint8_t> buffer);
    Status rewind();

    // Told the size of every read that returned data (for tests that count
    // what a resolution reads).
    std::function<void(uint64_t)> on_read;

private:
    ArchiveFile(int fd, uint64_t size, int64_t modified) : fd_(fd), size_(size), modified_(modified) {}
    int fd_ = -1;
    uint64_t size_ = 0;
    int64_t modified_ = 0;
};

}  // namespace morvek_pc::source::platform::archive
