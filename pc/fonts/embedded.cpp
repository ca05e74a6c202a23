#include "pc/fonts/embedded.h"

#ifndef MORVEK_PROGRAM_FONT
#error "MORVEK_PROGRAM_FONT names the built font file"
#endif

// The file goes in as it is, a few megabytes that no compiler has to read as
// a C array.
asm(".section .rodata,\"a\",@progbits\n"
    ".balign 16\n"
    ".globl morvek_program_font_begin\n"
    ".hidden morvek_program_font_begin\n"
    "morvek_program_font_begin:\n"
    ".incbin \"" MORVEK_PROGRAM_FONT "\"\n"
    ".globl morvek_program_font_end\n"
    ".hidden morvek_program_font_end\n"
    "morvek_program_font_end:\n"
    ".previous\n");

extern "C" const uint8_t morvek_program_font_begin[];
extern "C" const uint8_t morvek_program_font_end[];

namespace morvek_pc::fonts {

std::span<const uint8_t> embedded() {
    return {morvek_program_font_begin, size_t(morvek_program_font_end - morvek_program_font_begin)};
}

}  // namespace morvek_pc::fonts
