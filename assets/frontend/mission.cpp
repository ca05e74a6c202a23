/*
 * Resolves screen pictures and mission briefings through fixed-address tables in the main
 * executable. Screens follow one string pointer per entry, chosen by language; a briefing picks a
 * row by language and mission, then combines its record, a narration track from the audio catalog
 * and a value from each of two parallel tables. One failed read or lookup fails the whole load.
 */
#include "assets/frontend/mission.h"

#include "assets/audio/catalog.h"
#include "assets/executable.h"
#include "assets/format.h"

namespace morvek_assets::frontend::mission {

namespace {

// One text pointer per language, in the order of the screen entries.
constexpr std::array<uint32_t, 6> kScreenTables = {0x8008EF28, 0x800138F8, 0x8008EF38,
                                                   0x8008EF48, 0x8008EF68, 0x8008EF58};

// Reads twice: the word at the address is itself the address of the string.
Result<std::string> text_at_pointer(const executable::Executable& exe, uint32_t address) {
    const ByteSpan pointer = MORVEK_TRY(exe.bytes(address, 4));
    return exe.string(load_u32_le(pointer.data()));
}

}  // namespace

Result<Screens> Screens::load(const executable::Executable& exe, uint8_t language) {
    Screens screens;
    for (size_t entry = 0; entry < kScreenTables.size(); ++entry)
        screens.names[entry] = MORVEK_TRY(text_at_pointer(exe, kScreenTables[entry] + 4u * language));
    return screens;
}

Result<Briefing> Briefing::load(const executable::Executable& exe, uint8_t language, uint64_t mission,
                                uint16_t hero) {
    if (mission > 10 || hero > 1) return fail("Invalid mission briefing selection");
    // Each language has 11 rows, one per mission: language 3 and mission 6 give row 39, whose
    // record starts 468 bytes in.
    const uint32_t row = uint32_t(uint8_t(language * 11)) + uint32_t(mission);
    const ByteSpan record = MORVEK_TRY(exe.bytes(kBriefingRecords + 12 * row, 12));

    // The cue follows the two page-name pointers, at byte 8; 32 bits keep the increment below from
    // wrapping.
    int32_t number = load_u16_le(record.data() + 8);
    // The Japanese edition's second hero hears the next cue in missions 6 and 7.
    if (language == 3 && hero == 1 && (mission == 6 || mission == 7)) ++number;
    const auto catalog = MORVEK_TRY(audio::catalog::Catalog::load(exe, language));
    auto narration = catalog.music(number);
    if (!narration) return fail(format("Missing briefing narration cue {}", number));

    Briefing briefing;
    briefing.narration = std::move(*narration);
    briefing.first_page = "DEMO/" + MORVEK_TRY(exe.string(load_u32_le(record.data())));
    briefing.second_page = "DEMO/" + MORVEK_TRY(exe.string(load_u32_le(record.data() + 4)));
    const ByteSpan first = MORVEK_TRY(exe.bytes(kBriefingFirstValues + 2 * row, 2));
    const ByteSpan second = MORVEK_TRY(exe.bytes(kBriefingSecondValues + 2 * row, 2));
    briefing.values = {load_i16_le(first.data()), load_i16_le(second.data())};
    return briefing;
}

}  // namespace morvek_assets::frontend::mission
