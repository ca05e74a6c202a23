#include "pc/fonts/embedded.h"

#include "assets/embed.h"

#ifndef MORVEK_PROGRAM_FONT
#error "MORVEK_PROGRAM_FONT names the built font file"
#endif

// A few megabytes, taken in as they are.
MORVEK_EMBED(morvek_program_font, MORVEK_PROGRAM_FONT);

namespace morvek_pc::fonts {

std::span<const uint8_t> embedded() {
    return morvek_assets::embedded(morvek_program_font_begin, morvek_program_font_end);
}

}  // namespace morvek_pc::fonts
