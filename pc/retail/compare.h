// Whether the native main game is in the retail game's state after an
// update: a fixed list of fields compared one by one against the retail RAM
// image, each difference one line "{expression}: native {}, retail {}" in
// the debug form of the values, at most 30 lines in comparison order (every
// field is still visited after that). The expressions are the harness's
// vocabulary; lines of an actor or an item carry its index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/retail/observation.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::retail::compare {

// Lines kept in a difference text.
inline constexpr size_t kMaxLines = 30;

// The retail procedure of each item behaviour variant (0: an empty slot).
inline constexpr std::array<uint32_t, 27> kProcedures = {
    0,          0x8003E454, 0x80047B94, 0x80046528, 0x80040500, 0x8003F304, 0x8003FF68, 0x80044DE0, 0x800482AC,
    0x80041090, 0x800469C0, 0x80043710, 0x800458A8, 0x8004A1D8, 0x80040C0C, 0x8004333C, 0x8003F8A0, 0x80041BF4,
    0x80042120, 0x80042C1C, 0x80043DD4, 0x800460D0, 0x80047048, 0x8003EA84, 0x8003EEA4, 0x8004488C, 0x8003F18C};

// None when every compared field matches, else the lines joined with "\n".
std::optional<std::string> state(const morvek_core::game::Game& game, const observation::Ram& ram);

}  // namespace morvek_pc::retail::compare
