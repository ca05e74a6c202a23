// Builds a valid PlayStation executable in memory: bytes are poked at RAM
// addresses, the text segment grows to cover every poke (rounded up to whole
// 2048-byte sectors) and the header is filled in to match.
//
//     Bytes exe = ExeBuilder(0x80010000)
//                     .poke_u32(0x80011F18, 7)
//                     .poke_text(0x80012000, "STAGE01")
//                     .build();
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace morvek_test {

class ExeBuilder {
public:
    static constexpr uint32_t kDefaultLoad = 0x80010000;

    explicit ExeBuilder(uint32_t load_address = kDefaultLoad);

    // Writes bytes at a RAM address at or above the load address (a poke
    // below it is a test failure and is ignored). Later pokes win.
    ExeBuilder& poke(uint32_t address, std::span<const uint8_t> bytes);
    ExeBuilder& poke_u8(uint32_t address, uint8_t value);
    ExeBuilder& poke_u16(uint32_t address, uint16_t value);
    ExeBuilder& poke_i16(uint32_t address, int16_t value);
    ExeBuilder& poke_u32(uint32_t address, uint32_t value);
    ExeBuilder& poke_i16s(uint32_t address, std::span<const int16_t> values);
    // The text and its terminating NUL.
    ExeBuilder& poke_text(uint32_t address, std::string_view text);
    // Makes the segment reach at least `end_address` (exclusive), zero-filled.
    ExeBuilder& extend_to(uint32_t end_address);

    // Header fields beyond the load address and text size (defaults: entry =
    // load address, gp 0, stack 0x801FFFF0).
    ExeBuilder& entry(uint32_t pc);
    ExeBuilder& global_pointer(uint32_t gp);
    ExeBuilder& stack(uint32_t address, uint32_t size = 0);
    ExeBuilder& region(std::string_view marker);

    uint32_t load_address() const { return load_; }
    // The RAM address one past the segment as built.
    uint32_t end_address() const;

    // The file: the 2048-byte header, then the text segment.
    std::vector<uint8_t> build() const;

private:
    uint32_t load_;
    uint32_t pc_;
    uint32_t gp_ = 0;
    uint32_t stack_ = 0x801FFFF0;
    uint32_t stack_size_ = 0;
    std::string_view region_ = "Sony Computer Entertainment Inc. for Japan area";
    std::vector<uint8_t> text_;
};

}  // namespace morvek_test
