// VAB sound banks: programs of up to 16 tones over ADPCM samples, decoded to
// PCM when the bank is parsed. The mixer addresses a note as program p, tone t
// in one number p * 16 + t; a tone whose sample is empty is silent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/audio/adpcm.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::executable {
class Executable;
}

namespace morvek_assets::audio::bank {

// Pointers to the bank-name prefixes of the sound stages.
inline constexpr uint32_t kBankPrefixes = 0x8008EA58;

inline constexpr size_t kMaxPrograms = 128;
inline constexpr size_t kMaxSamples = 255;
inline constexpr size_t kTonesPerProgram = 16;

struct Tone {
    uint8_t mode = 0;
    uint8_t volume = 0;
    uint8_t pan = 0;
    // The note at which the sample plays at its recorded rate.
    uint8_t center = 0;
    uint8_t fine = 0;
    // The two envelope words, in record order.
    std::array<uint16_t, 2> adsr{};
    // Index into the bank's samples.
    size_t sample = 0;

    bool operator==(const Tone&) const = default;
    MORVEK_FIELDS(mode, volume, pan, center, fine, adsr, sample)
};

struct Program {
    uint8_t volume = 0;
    uint8_t pan = 0;
    std::vector<Tone> tones;

    bool operator==(const Program&) const = default;
    MORVEK_FIELDS(volume, pan, tones)
};

struct Bank {
    uint8_t volume = 0;
    uint8_t pan = 0;
    // One entry per program slot; absent slots are gaps.
    std::vector<std::optional<Program>> programs;
    // Entry 0 of a parsed bank is the empty sample.
    std::vector<adpcm::Sample> samples;

    static Result<Bank> parse(ByteSpan bytes);

    // The stage's bank from the data volume: the sound stage's name prefix
    // (a table of the main executable), then "STAGE", the stage number plus
    // one, "V" (hero flag 0) or "Q", and ".VAB".
    static Result<Bank> load(const AssetReader& assets, const executable::Executable& main, uint32_t stage,
                             uint16_t hero, uint8_t sound_stage);

    // Appends a copy of the source's program (and of the samples it uses);
    // returns the new program's index. A failure leaves this bank unchanged.
    Result<size_t> import_program(const Bank& source, size_t program);

    Status validate() const;
    bool operator==(const Bank&) const = default;
    MORVEK_FIELDS(volume, pan, programs, samples)
};

}  // namespace morvek_assets::audio::bank
