/*
 * Turns cue records in the executable into streamed tracks, and a map's sample bank into its
 * ambience. Both start from the verified executable, whose edition selects the table addresses and
 * the tick rate. For tracks, each_cue walks the table and hands over raw records, and their times
 * are decoded just for the cues that fill a slot. Ambience copies one program into a fresh bank
 * and fits the stored interval to the edition's rate.
 */
#include "assets/morvek2/music.h"

#include <algorithm>
#include <optional>

#include "assets/disc.h"
#include "assets/executable.h"
#include "assets/morvek2/audio.h"
#include "assets/morvek2/executable.h"
#include "assets/morvek2/volume.h"
#include "assets/wrap.h"

namespace morvek_assets::morvek2::music {

namespace {

using morvek_assets::audio::bank::Bank;
using morvek_assets::audio::stream::Track;
using morvek_assets::executable::Executable;

// Japanese ambience maps with the alternate secondary calls.
constexpr uint32_t kAlternateMaps[] = {21, 23};
constexpr uint32_t kJapanRate = 30;
constexpr uint32_t kEuropeRate = 25;

// The two BCD digits of a byte, or none.
std::optional<uint32_t> bcd(uint8_t byte) {
    // A high digit of ten or more is the same as a byte from 0xA0 up. So 0x59 gives 59, while 0x5A
    // and 0xA0 give none.
    if ((byte & 0x0F) >= 10 || byte >= 0xA0) return std::nullopt;
    return uint32_t(byte >> 4) * 10 + (byte & 0x0F);
}

}  // namespace

Result<Cue> cue(ByteSpan bytes, uint64_t offset) {
    const ByteSpan record = MORVEK_TRY(slice(bytes, offset, kCueRecordSize));
    return Cue{.number = load_u16_le(record.data()),
               .flag = record[2],
               .channel = record[3],
               .start = {record[4], record[5]},
               .end = {record[6], record[7]}};
}

// Running out of records is not an error here: the result is false and the caller decides. The end
// record counts toward the limit and is not visited, so a limit of 64 allows at most 63 visits
// before true.
Result<bool> each_cue(const Executable& exe, uint32_t address, size_t limit,
                      const std::function<Status(const Cue&)>& visit) {
    for (uint32_t i = 0; i < limit; ++i) {
        const ByteSpan bytes = MORVEK_TRY(exe.bytes(address + uint32_t(kCueRecordSize) * i, kCueRecordSize));
        const Cue record = MORVEK_TRY(cue(bytes, 0));
        if (record.ends_table()) return true;
        MORVEK_TRY(visit(record));
    }
    return false;
}

// The bytes 0x30, 0x02 mean 2 minutes 30 seconds: 150 seconds, or 22,500 sectors.
Result<uint32_t> time(std::array<uint8_t, 2> bytes) {
    const std::optional<uint32_t> seconds = bcd(bytes[0]);
    if (!seconds) return fail("Invalid Morvek 2 music time");
    if (*seconds >= 60) return fail("Morvek 2 music seconds outside minute");
    const std::optional<uint32_t> minutes = bcd(bytes[1]);
    if (!minutes) return fail("Invalid Morvek 2 music time");
    return (*minutes * 60 + *seconds) * kSectorsPerSecond;
}

std::string stream_path(std::string_view text) {
    // Text that is empty or all backslashes has no first other character; the minimum turns that
    // into the full length and leaves an empty path.
    text.remove_prefix(std::min(text.find_first_not_of('\\'), text.size()));
    text = text.substr(0, text.find(';'));
    std::string path(text);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

Result<std::vector<Track>> tracks(const DiscInput& input) {
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    const auto& tables = edition::addresses(verified.edition).music_tables;
    const std::string path = stream_path(MORVEK_TRY(exe.string(tables[0])));
    const disc::DiscFile file = MORVEK_TRY(input.disc.file(path));
    // Rounded up, so a partly filled last block counts as a sector.
    const uint64_t sectors = (file.len() + disc::kBlockSize - 1) / disc::kBlockSize;

    std::array<std::optional<Track>, kMusicSlots> slots;
    const bool terminated = MORVEK_TRY(each_cue(exe, tables[1], kMaxMusicRecords, [&](const Cue& record) -> Status {
        // Slots follow kMusicCues, not table order. Other cue numbers are passed over before their
        // times are decoded, so a malformed time there does no harm. If a number repeats, the
        // later record replaces the earlier.
        const auto slot = std::find(kMusicCues.begin(), kMusicCues.end(), record.number);
        if (slot == kMusicCues.end()) return {};
        const uint32_t start = MORVEK_TRY(time(record.start));
        const uint32_t end = MORVEK_TRY(time(record.end));
        // An end equal to the sector count is accepted, since the piece may run to the end of the
        // file.
        if (start >= end || record.channel > morvek_assets::audio::stream::kMaxChannel || end > sectors)
            return fail("Invalid Morvek 2 music cue");
        slots[size_t(slot - kMusicCues.begin())] =
            Track{.path = path, .channel = record.channel, .start = start, .end = end, .repeat = true};
        return {};
    }));
    if (!terminated) return fail("Unterminated Morvek 2 music table");

    std::vector<Track> out;
    out.reserve(kMusicSlots);
    for (auto& slot : slots) {
        if (!slot) return fail("Missing Morvek 2 music cue");
        out.push_back(std::move(*slot));
    }
    return out;
}

Result<Ambience> ambience(const DiscInput& input, uint32_t map) {
    if (map >= audio::kMaps) return fail("Invalid Morvek 2 ambience map");
    const VerifiedExecutable verified = MORVEK_TRY(executable(input));
    const Executable exe = MORVEK_TRY(Executable::create(verified.bytes));
    const int16_t stored = MORVEK_TRY(audio::interval_at(exe, verified.edition, map));

    const volume::Volume volume = MORVEK_TRY(volume::Volume::open(input));
    const Bytes bytes = MORVEK_TRY(volume.read(audio::kStageFolder, audio::bank_name(kAmbienceLetter, map)));
    const Bank parsed = MORVEK_TRY(Bank::parse(bytes));
    auto bank = std::make_shared<Bank>();
    bank->volume = parsed.volume;
    bank->pan = parsed.pan;
    // An empty sample takes index 0 before the program is imported.
    bank->samples.emplace_back();
    MORVEK_TRY(bank->import_program(parsed, kAmbientProgram));

    const bool japan = verified.edition == edition::Edition::Japan;
    Ambience out;
    out.bank = std::move(bank);
    out.rate = japan ? kJapanRate : kEuropeRate;
    // Five sixths keeps the duration when ticks slow from 30 to 25 a second: 60 ticks become 50,
    // both two seconds. The sign, which selects random calls, survives as −60 becomes −50.
    // Division truncates toward zero, so 1 becomes 0, the silent value.
    out.interval = japan ? stored : wrap::to_i16(int32_t(wrap::mul16(stored, 5)) / 6);
    out.alternate = japan && std::ranges::find(kAlternateMaps, map) != std::end(kAlternateMaps);
    return out;
}

}  // namespace morvek_assets::morvek2::music
