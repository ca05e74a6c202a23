// Writes "IE_" stage layout files for tests: 30 enemy slots of 136 bytes and
// 30 pickup slots at 5,000; unused slots are marked empty.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "assets/bytes.h"
#include "assets/stage/layout.h"

namespace morvek_test {

class IeWriter {
public:
    // Places an enemy in its `slot`.
    IeWriter& enemy(const morvek_assets::stage::Enemy& enemy);
    // Stores a patrol length that disagrees with the points given.
    IeWriter& patrol_length(uint32_t slot, uint16_t length);
    IeWriter& pickup(uint32_t slot, const morvek_assets::stage::Pickup& pickup);
    // A raw pickup kind word, e.g. an out-of-range one.
    IeWriter& pickup_kind(uint32_t slot, uint32_t kind);
    // The byte every area the reader skips is filled with.
    IeWriter& fill(uint8_t byte);
    // The file length (7,000 by default).
    IeWriter& size(size_t bytes);
    morvek_assets::Bytes build() const;

private:
    std::map<uint32_t, morvek_assets::stage::Enemy> enemies_;
    std::map<uint32_t, uint16_t> lengths_;
    std::map<uint32_t, morvek_assets::stage::Pickup> pickups_;
    std::map<uint32_t, uint32_t> kinds_;
    uint8_t fill_ = 0;
    size_t size_ = 7000;
};

}  // namespace morvek_test
