// The second game's equipment screen, from the Japanese disc: the grid of
// item cells the cursor moves between, the item texts and the two stored
// input sequences of the game module, and the screen's picture sheets cut
// from three archives of the volume. The screen logic and its drawing only
// read them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "assets/fields.h"
#include "assets/frontend/image.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_assets::morvek2::equipment {

// Offsets in datamng.bin.
inline constexpr uint32_t kCellsOffset = 0x85F4;
inline constexpr uint32_t kCellSize = 16;
inline constexpr size_t kCells = 19;
inline constexpr uint32_t kTextPointers = 0x859C;
inline constexpr size_t kTexts = 22;
// An item text ends with a zero within this many bytes.
inline constexpr uint64_t kMaxTextBytes = 256;
inline constexpr uint32_t kFirstSequence = 0x8724;
inline constexpr size_t kFirstSequenceLength = 17;
inline constexpr uint32_t kSecondSequence = 0x8748;
inline constexpr size_t kSecondSequenceLength = 7;
inline constexpr uint16_t kMinItem = 1;
inline constexpr uint16_t kMaxItem = 20;
inline constexpr uint16_t kPictures = 20;

struct Cell {
    int16_t x = 0;
    int16_t y = 0;
    // The cell the cursor moves to in each of the four directions.
    std::array<std::optional<uint8_t>, 4> neighbours{};
    uint8_t item = kMinItem;  // 1 to 20
    uint8_t picture = 0;      // 0 to 19

    MORVEK_FIELDS(x, y, neighbours, item, picture)
    bool operator==(const Cell&) const = default;
};

struct Rules {
    std::array<Cell, kCells> cells{};
    std::array<std::string, kTexts> texts{};  // UTF-8
    // Pad masks, entry 0 compared with the newest recorded pad state.
    std::array<uint16_t, kFirstSequenceLength> first_sequence{};
    std::array<uint16_t, kSecondSequenceLength> second_sequence{};

    MORVEK_FIELDS(cells, texts, first_sequence, second_sequence)
    bool operator==(const Rules&) const = default;

    static Result<Rules> load(const DiscInput& input);
};

// The screen's sheets. The screen loads its Rules first, which refuse other
// editions.
struct Images {
    morvek_assets::frontend::Image base{};
    morvek_assets::frontend::Image first_sheet{};   // even width, rows of tenths
    morvek_assets::frontend::Image second_sheet{};  // rows of tenths
    std::array<morvek_assets::frontend::Image, 3> extras{};
    std::array<morvek_assets::frontend::Image, 21> icons{};
    morvek_assets::frontend::Image effect{};  // at least 40 x 5

    bool operator==(const Images&) const = default;

    static Result<Images> load(const DiscInput& input);
};

}  // namespace morvek_assets::morvek2::equipment
