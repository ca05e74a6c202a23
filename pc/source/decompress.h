// The decompressed streams of TAR disc archives: plain, gzip (every
// concatenated member), Zstandard (one frame, bounded window, checked content
// checksum) and xz (bounded dictionary), and a counting limit.
#pragma once

#include <memory>

#include "pc/source/archive_file.h"

namespace morvek_pc::source::platform::archive {

// Largest Zstandard window accepted: 64 MiB.
inline constexpr int kZstdWindowLog = 26;
// Memory the xz decoder may take: a 64 MiB dictionary and its tables.
inline constexpr uint64_t kXzMemoryLimit = 65ull << 20;

// The file itself through an 8 KiB buffer.
class BufferedStream final : public ByteStream {
public:
    explicit BufferedStream(ByteStream& input) : input_(input) {}
    Result<size_t> read(std::span<uint8_t> buffer) override;

private:
    ByteStream& input_;
    uint8_t buffer_[kReadBuffer];
    size_t begin_ = 0;
    size_t end_ = 0;
};

std::unique_ptr<ByteStream> gzip_stream(ByteStream& input);
std::unique_ptr<ByteStream> xz_stream(ByteStream& input);

// One Zstandard frame. The stream ends with the frame; what follows it stays
// unread until more_input asks.
class ZstdStream final : public ByteStream {
public:
    explicit ZstdStream(ByteStream& input);
    ~ZstdStream() override;
    ZstdStream(const ZstdStream&) = delete;
    ZstdStream& operator=(const ZstdStream&) = delete;

    Result<size_t> read(std::span<uint8_t> buffer) override;
    // After the end: whether a declared content checksum was missing or wrong.
    bool checksum_failed() const { return checksum_failed_; }
    // Whether any byte follows the frame in the input.
    Result<bool> more_input();

private:
    Status fill();
    ByteStream& input_;
    void* context_;
    uint8_t buffer_[kReadBuffer];
    size_t pos_ = 0;
    size_t size_ = 0;
    bool input_ended_ = false;
    bool finished_ = false;
    bool checksum_failed_ = false;
};

// Passes at most `limit` bytes of its input, then reads as ended.
class LimitStream final : public ByteStream {
public:
    LimitStream(ByteStream& input, uint64_t limit) : input_(input), remaining_(limit) {}
    Result<size_t> read(std::span<uint8_t> buffer) override;
    uint64_t remaining() const { return remaining_; }

private:
    ByteStream& input_;
    uint64_t remaining_;
};

}  // namespace morvek_pc::source::platform::archive
