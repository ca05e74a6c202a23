// An archive file opened for reading, and the byte streams that disc archive
// readers and decompressors are chained from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

// An archive as its readers see it: sequential reads from the current
// position, positional reads, and a rewind to the start.
// A file as the file system identifies it: the same values mean the same
// file with the same contents, unless someone forged its times.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modified = 0;  // nanoseconds since the epoch
    int64_t changed = 0;   // of the status (inode) change, which no call sets
    bool operator==(const FileIdentity&) const = default;
};

class ArchiveInput : public ByteStream {
public:
    virtual uint64_t size() const = 0;
    // Last modification, nanoseconds since the epoch, as the file system has it.
    virtual int64_t modified() const = 0;
    // The file's identity; none for an input that is not a file.
    virtual std::optional<FileIdentity> identity() const { return std::nullopt; }
    // Positional reads; the current position does not move.
    virtual Result<size_t> read_at(uint64_t offset, std::span<uint8_t> buffer) = 0;
    virtual Status rewind() = 0;
};

class ArchiveFile final : public ArchiveInput {
public:
    // Failures are the operating system's error text.
    static Result<ArchiveFile> open(const std::filesystem::path& path);
    ArchiveFile(ArchiveFile&& other) noexcept;
    ArchiveFile& operator=(ArchiveFile&& other) noexcept;
    ~ArchiveFile() override;

    uint64_t size() const override { return size_; }
    int64_t modified() const override { return modified_; }
    std::optional<FileIdentity> identity() const override { return identity_; }
    Result<size_t> read(std::span<uint8_t> buffer) override;
    Result<size_t> read_at(uint64_t offset, std::span<uint8_t> buffer) override;
    Status rewind() override;

private:
    ArchiveFile(int fd, FileIdentity identity)
        : fd_(fd), size_(identity.size), modified_(identity.modified), identity_(identity) {}
    int fd_ = -1;
    uint64_t size_ = 0;
    int64_t modified_ = 0;
    FileIdentity identity_;
};

}  // namespace morvek_pc::source::platform::archive
