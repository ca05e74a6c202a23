/*
 * Turns a VAB file into programs whose tones index a list of decoded samples, and lets one bank
 * take over programs from another. Parsing decodes the samples first, then matches the packed tone
 * groups to the occupied program slots. Loading only works out the file's name from the
 * executable's prefix table and passes the bytes on to the parser. Importing renumbers tones,
 * because the copied samples land at the end of this bank's list.
 */
#include "assets/audio/bank.h"

#include <algorithm>
#include <map>
#include <string>

#include "assets/executable.h"

namespace morvek_assets::audio::bank {

namespace {

constexpr size_t kHeaderBytes = 32;
constexpr size_t kProgramTable = 32;
constexpr size_t kProgramRecord = 16;
// The program table's 128 slots end here: 32 + 128 * 16 = 2080.
constexpr size_t kToneTable = 2080;
constexpr size_t kToneRecord = 32;
constexpr size_t kToneGroup = kToneRecord * kTonesPerProgram;  // 512
constexpr size_t kSizeTableEntries = 256;

}  // namespace

Result<Bank> Bank::parse(ByteSpan bytes) {
    const ByteSpan header = MORVEK_TRY(slice(bytes, 0, kHeaderBytes));
    if (!(header[0] == 'p' && header[1] == 'B' && header[2] == 'A' && header[3] == 'V'))
        return fail("Invalid VAB bank magic");
    const size_t program_count = load_u16_le(header.data() + 18);
    const size_t sample_count = load_u16_le(header.data() + 22);
    if (program_count > kMaxPrograms || sample_count > kMaxSamples) return fail("Invalid VAB table sizes");

    const ByteSpan programs = MORVEK_TRY(slice(bytes, kProgramTable, kMaxPrograms * kProgramRecord));
    const ByteSpan tones = MORVEK_TRY(slice(bytes, kToneTable, kToneGroup * program_count));
    // Tone groups are stored for occupied slots only, so the size table moves with the program
    // count: with 3 programs it starts at 2080 + 3 * 512 = 3616.
    const uint64_t size_at = kToneTable + kToneGroup * program_count;
    const ByteSpan sizes = MORVEK_TRY(slice(bytes, size_at, kSizeTableEntries * 2));

    Bank bank;
    bank.volume = header[24];
    bank.pan = header[25];

    bank.samples.reserve(sample_count + 1);
    // Sample numbers in tones count from 1, so this empty entry lets them index the list directly
    // and gives 0 a valid target.
    bank.samples.emplace_back();
    // Sample data follows the 512-byte size table, moved on by entry 0 of that table. With 3
    // programs and an entry 0 of zero it starts at 4128.
    uint64_t position = size_at + kSizeTableEntries * 2 + 8 * uint64_t(load_u16_le(sizes.data()));
    for (size_t i = 1; i <= sample_count; ++i) {
        // Sizes are in units of 8 bytes: 4 means 32 bytes, two ADPCM blocks. An odd size leaves
        // half a block, which the decoder refuses.
        const uint64_t length = 8 * uint64_t(load_u16_le(sizes.data() + 2 * i));
        const ByteSpan data = MORVEK_TRY(slice(bytes, position, length));
        bank.samples.push_back(MORVEK_TRY(adpcm::Sample::decode(data)));
        position += length;
    }

    bank.programs.reserve(kMaxPrograms);
    size_t used = 0;
    for (size_t slot = 0; slot < kMaxPrograms; ++slot) {
        const uint8_t* record = programs.data() + slot * kProgramRecord;
        const uint8_t tone_count = record[0];
        if (tone_count == 0) {
            // Gaps are kept so that a program's index stays its slot number.
            bank.programs.emplace_back();
            continue;
        }
        // Testing used before the tones are read keeps the group index below inside the slice,
        // which holds program_count groups.
        if (tone_count > kTonesPerProgram || used == program_count) return fail("Invalid VAB program tones");
        Program program;
        program.volume = record[1];
        program.pan = record[4];
        program.tones.reserve(kTonesPerProgram);
        // All 16 records are read whatever tone_count says, so a bad sample number in any of them
        // refuses the bank.
        for (size_t t = 0; t < kTonesPerProgram; ++t) {
            const uint8_t* r = tones.data() + used * kToneGroup + t * kToneRecord;
            const int16_t sample = load_i16_le(r + 22);
            if (sample < 0 || size_t(sample) > sample_count) return fail("VAB tone sample outside bank");
            Tone tone;
            tone.mode = r[1];
            tone.volume = r[2];
            tone.pan = r[3];
            tone.center = r[4];
            tone.fine = r[5];
            tone.adsr = {load_u16_le(r + 16), load_u16_le(r + 18)};
            tone.sample = size_t(sample);
            program.tones.push_back(tone);
        }
        bank.programs.push_back(std::move(program));
        ++used;
    }
    // Too many occupied slots already failed in the loop; this catches too few.
    if (used != program_count) return fail("VAB program count mismatch");
    return bank;
}

Result<Bank> Bank::load(const AssetReader& assets, const executable::Executable& exe, uint32_t stage, uint16_t hero,
                        uint8_t sound_stage) {
    const ByteSpan pointer = MORVEK_TRY(exe.bytes(kBankPrefixes + 4u * sound_stage, 4));
    const std::string prefix = MORVEK_TRY(exe.string(load_u32_le(pointer.data())));
    // Stage 0 with hero 0 gives the prefix plus "STAGE1V.VAB". The sum is made in 64 bits, so the
    // highest stage number does not wrap to 0.
    const std::string name = prefix + "STAGE" + std::to_string(uint64_t(stage) + 1) + (hero == 0 ? "V" : "Q") + ".VAB";
    const Bytes bytes = MORVEK_TRY(assets.asset(name));
    return parse(bytes);
}

Result<size_t> Bank::import_program(const Bank& source, size_t index) {
    if (index >= source.programs.size()) return fail("Invalid imported voice program");
    const std::optional<Program>& from = source.programs[index];
    // An absent program is imported as a gap, so the caller still gets an index that exists.
    if (!from) {
        programs.emplace_back();
        return programs.size() - 1;
    }
    // A hand-built source may name a sample it lacks; refuse before appending.
    for (const Tone& tone : from->tones)
        if (tone.sample >= source.samples.size()) return fail("VAB tone sample outside bank");

    Program program;
    program.pan = from->pan;
    const unsigned divisor = volume == 0 ? 1u : volume;
    // Rescales the program from the source bank's volume to this one's: 100 * 64 / 80 gives 80,
    // while 100 * 127 / 64 gives 198 and is cut to 127.
    program.volume = uint8_t(std::min(127u, unsigned(from->volume) * unsigned(source.volume) / divisor));
    program.tones.reserve(from->tones.size());
    std::map<size_t, size_t> copied;
    for (Tone tone : from->tones) {
        // The size before the push is the index the copy will get. Tones that share a source
        // sample find the first copy and share it too.
        auto [at, fresh] = copied.try_emplace(tone.sample, samples.size());
        if (fresh) samples.push_back(source.samples[tone.sample]);
        tone.sample = at->second;
        program.tones.push_back(tone);
    }
    programs.push_back(std::move(program));
    return programs.size() - 1;
}

Status Bank::validate() const {
    for (const auto& program : programs) {
        if (!program) continue;
        if (program->tones.size() > kTonesPerProgram) return fail("Invalid VAB program tones");
        for (const Tone& tone : program->tones)
            if (tone.sample >= samples.size()) return fail("VAB tone sample outside bank");
    }
    return {};
}

}  // namespace morvek_assets::audio::bank
