/*
 * Collects pokes in a zero-filled buffer whose first byte stands for the load address, then writes
 * header and segment in one go. Pokes may come in any order, and header settings are merely stored
 * until build(), which leaves the builder unchanged and can be called again after more pokes.
 */
#include "tests/support/exe_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/support/asset_bytes.h"

namespace morvek_test {

namespace {

constexpr size_t kHeader = 2048;
constexpr size_t kSector = 2048;

}  // namespace

ExeBuilder::ExeBuilder(uint32_t load_address) : load_(load_address), pc_(load_address) {}

ExeBuilder& ExeBuilder::poke(uint32_t address, std::span<const uint8_t> bytes) {
    if (address < load_) {
        // Records a test failure without stopping the test, so a chain of calls goes on with this
        // poke skipped.
        ADD_FAILURE() << "ExeBuilder: poke at 0x" << std::hex << address << " below load address 0x" << load_;
        return *this;
    }
    // Widened to 64 bits so that adding the length cannot wrap around at 32 bits.
    const uint64_t at = uint64_t(address - load_);
    if (at + bytes.size() > 0x7FFFFFFFull) {
        ADD_FAILURE() << "ExeBuilder: poke at 0x" << std::hex << address << " leaves the address space";
        return *this;
    }
    // Grows but never shrinks, and fills any gap with zeros. An empty poke also extends the
    // segment up to its address.
    if (text_.size() < at + bytes.size()) text_.resize(static_cast<size_t>(at + bytes.size()), 0);
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(text_.data() + at, bytes.data(), bytes.size());
    return *this;
}

ExeBuilder& ExeBuilder::poke_u8(uint32_t address, uint8_t value) { return poke(address, std::span(&value, 1)); }

ExeBuilder& ExeBuilder::poke_u16(uint32_t address, uint16_t value) {
    // Written low byte first whatever the host's byte order, as the PlayStation expects.
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    return poke(address, b);
}

ExeBuilder& ExeBuilder::poke_i16(uint32_t address, int16_t value) {
    return poke_u16(address, static_cast<uint16_t>(value));
}

ExeBuilder& ExeBuilder::poke_u32(uint32_t address, uint32_t value) {
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return poke(address, b);
}

ExeBuilder& ExeBuilder::poke_i16s(uint32_t address, std::span<const int16_t> values) {
    std::vector<uint8_t> b(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i) {
        const auto u = static_cast<uint16_t>(values[i]);
        b[2 * i] = uint8_t(u);
        b[2 * i + 1] = uint8_t(u >> 8);
    }
    return poke(address, b);
}

ExeBuilder& ExeBuilder::poke_text(uint32_t address, std::string_view text) {
    std::vector<uint8_t> b(text.begin(), text.end());
    b.push_back(0);
    return poke(address, b);
}

ExeBuilder& ExeBuilder::extend_to(uint32_t end_address) {
    // The first test also guards the unsigned subtraction, which would wrap to a huge size for an
    // end below the load address.
    if (end_address > load_ && text_.size() < end_address - load_) text_.resize(end_address - load_, 0);
    return *this;
}

ExeBuilder& ExeBuilder::entry(uint32_t pc) {
    pc_ = pc;
    return *this;
}

ExeBuilder& ExeBuilder::global_pointer(uint32_t gp) {
    gp_ = gp;
    return *this;
}

ExeBuilder& ExeBuilder::stack(uint32_t address, uint32_t size) {
    stack_ = address;
    stack_size_ = size;
    return *this;
}

ExeBuilder& ExeBuilder::region(std::string_view marker) {
    // Keeps a view, not a copy: the marker's characters must stay alive until the last build(),
    // including builds of copies of this builder.
    region_ = marker;
    return *this;
}

uint32_t ExeBuilder::end_address() const {
    // Rounds up to whole sectors: 1 byte gives 2048, 2049 bytes give 4096, and an empty segment
    // stays 0. build() must use the same rounding for the two to agree.
    const size_t padded = (text_.size() + kSector - 1) / kSector * kSector;
    return load_ + static_cast<uint32_t>(padded);
}

std::vector<uint8_t> ExeBuilder::build() const {
    const size_t padded = (text_.size() + kSector - 1) / kSector * kSector;
    std::vector<uint8_t> out(kHeader + padded, 0);
    std::memcpy(out.data(), "PS-X EXE", 8);
    put_u32(out, 0x10, pc_);
    put_u32(out, 0x14, gp_);
    put_u32(out, 0x18, load_);
    // The header states the padded size, which matches the bytes that follow it in the file.
    put_u32(out, 0x1C, static_cast<uint32_t>(padded));
    put_u32(out, 0x30, stack_);
    put_u32(out, 0x34, stack_size_);
    // Cuts the marker to the 2048 - 76 = 1972 bytes left in the header, so a long one cannot run
    // into the segment.
    const size_t marker = std::min<size_t>(region_.size(), kHeader - 0x4C);
    std::memcpy(out.data() + 0x4C, region_.data(), marker);
    if (!text_.empty()) std::memcpy(out.data() + kHeader, text_.data(), text_.size());
    return out;
}

}  // namespace morvek_test
