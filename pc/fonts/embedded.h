// The program font's TrueType bytes ("Morvek UI Sans", a Japanese subset of
// Noto Sans CJK JP made at build time), compiled into the program: handed
// out by reference, never copied and never freed.
#pragma once

#include <cstdint>
#include <span>

namespace morvek_pc::fonts {

std::span<const uint8_t> embedded();

}  // namespace morvek_pc::fonts
