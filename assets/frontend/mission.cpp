#include "assets/frontend/mission.h"

#include "assets/executable.h"

namespace morvek_assets::frontend::mission {

namespace {

// One text pointer per language, in the order of the screen entries.
constexpr std::array<uint32_t, 6> screen_tables = {0x8008EF28, 0x800138F8, 0x8008EF38,
                                                   0x8008EF48, 0x8008EF68, 0x8008EF58};

Result<std::string> text_at_pointer(const executable::Executable& exe, uint32_t address) {
    const ByteSpan pointer = MORVEK_TRY(exe.bytes(address, 4));
    return exe.string(load_u32_le(pointer.data()));
}

}  // namespace

Result<Screens> Screens::load(ByteSpan main, uint8_t language) {
    const auto exe = MORVEK_TRY(executable::Executable::create(main));
    Screens screens;
    for (size_t entry = 0; entry < screen_tables.size(); ++entry)
        screens.names[entry] = MORVEK_TRY(text_at_pointer(exe, screen_tables[entry] + 4u * language));
    return screens;
}

}  // namespace morvek_assets::frontend::mission
