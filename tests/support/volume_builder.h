// Builds main-game data volumes (DATA.VOL) in memory: the header, each file's
// bytes on a 2048-byte boundary, then the 36-byte directory records.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace morvek_test {

class VolumeBuilder {
public:
    using Bytes = std::vector<uint8_t>;
    // Edits one finished 36-byte record (after offsets are laid out).
    using Patch = std::function<void(std::span<uint8_t, 36>)>;

    // A directory record; returns its record index. Names are raw bytes (up to
    // 20; exactly 20 leaves no zero byte).
    size_t directory(std::string name);
    // A file record whose offset and sizes point at its data.
    size_t file(std::string name, Bytes data);
    void patch(size_t record, Patch patch);

    // Zero-filled bytes between the header and the first file.
    void reserve(size_t bytes) { reserve_ = bytes; }

    Bytes build() const;

private:
    struct Record {
        std::string name;
        uint16_t type;
        Bytes data;
        std::vector<Patch> patches;
    };
    std::vector<Record> records_;
    size_t reserve_ = 0;
};

// Writers for big-endian fields of hand-made records.
void put_u16_be(std::span<uint8_t> at, uint16_t value);
void put_u32_be(std::span<uint8_t> at, uint32_t value);

}  // namespace morvek_test
