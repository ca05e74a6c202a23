// The menu words the front end puts on its pages in the four languages
// (0 English, 1 French, 2 Italian, 3 Japanese; any other index reads as
// English): mission headings, rank names and colours, and the button
// prompts with the console's marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvek_pc::frontend::labels {

inline constexpr size_t kMissions = 10;
inline constexpr size_t kRanks = 5;

// "Level 3 <title>", or the Japanese "任務 三乃巻　<title>"; mission 0 reads
// as 1 and anything above 10 as 10.
std::string mission(uint8_t language, size_t mission);
// The rank's name, rank clamped to 4.
std::string_view rank(uint8_t language, size_t rank);
// Opaque RGBA (R in the lowest byte), rank clamped to 4.
uint32_t rank_color(size_t rank);
// "○ Select   × Cancel" with circle confirms, the marks swapped otherwise.
std::string menu_buttons(uint8_t language, bool circle_confirms);
// "○ Add   □ Return   START", the first mark × without circle confirms.
std::string shop_buttons(uint8_t language, bool circle_confirms);

}  // namespace morvek_pc::frontend::labels
