// Builds VAB sound bank files for tests: header, program table, tone groups,
// sample sizes and the ADPCM sample area, with every count overridable so that
// broken banks can be made too; and parsed banks made in memory from PCM:
//
//     Bytes adpcm = vab::encode(sine, 0);              // looping from block 0
//     auto bank = vab::memory_bank({program}, {pcm});  // sample 1 is pcm
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "assets/audio/bank.h"

namespace morvek_test::vab {

using Bytes = std::vector<uint8_t>;

struct Tone {
    uint8_t mode = 0;
    uint8_t volume = 100;
    uint8_t pan = 64;
    uint8_t center = 60;
    uint8_t fine = 0;
    uint16_t adsr1 = 0x80FF;
    uint16_t adsr2 = 0x5FC0;
    int16_t sample = 0;
};

struct Program {
    // The record's tone count byte; 0 marks an unused slot.
    uint8_t tone_count = 1;
    uint8_t volume = 127;
    uint8_t pan = 64;
    // Up to 16 tone records; the rest of the group is zero.
    std::vector<Tone> tones;
};

struct Bank {
    uint8_t volume = 127;
    uint8_t pan = 64;
    // Program slots (0 to 127) that hold a record.
    std::map<int, Program> programs;
    // Raw ADPCM bytes of samples 1, 2, ... (each a multiple of 8 bytes long).
    std::vector<Bytes> samples;
    // Size table entry 0: 8-byte units of padding before sample 1.
    uint16_t lead = 0;
    // Header counts; by default the used program slots and the samples.
    std::optional<uint16_t> program_count;
    std::optional<uint16_t> sample_count;
    // Tone groups written; by default one per used program slot.
    std::optional<size_t> tone_groups;
};

Bytes build(const Bank& bank);

// One 16-byte sound block with filter 0, the given shift and flags, and every
// code equal to `code`.
Bytes block(uint8_t shift, uint8_t flags, uint8_t code);

// Sound blocks of the given PCM, zero-padded to whole blocks: filter 0 and a
// shift per block chosen from the block's peak, so that the decoded sample
// stays within half a step of the input. The last block ends the sample; with
// `loop_block` the sample repeats from that block.
Bytes encode(std::span<const int16_t> pcm, std::optional<size_t> loop_block = std::nullopt);

// Short one-shot sounds a kit's banks give a player to hear, as encoded
// sound blocks at a quarter of the base rate, 11,025 Hz, to keep the banks
// small (a tone of centre 60 plays them so at note 36, the note effects
// sound at): a click for a step, a blip for a menu
// move, a rising chime for a choice, a low buzz for a refusal, a noise
// burst for a blow, a thud for a fall, a rising call for an alert and a
// falling cry for a hurt or a death.
enum class Cue { Click, Blip, Chime, Buzz, Burst, Thud, Alert, Cry };
Bytes cue(Cue kind);
// A full-volume tone of centre 60 that plays a cue sample `sample`.
Tone cue_tone(int16_t sample, uint8_t mode = 0);

// A parsed bank without VAB bytes: the program slots as given, sample 0 the
// empty placeholder and samples 1, 2, ... as given.
std::shared_ptr<const morvek_assets::audio::bank::Bank> memory_bank(
    std::vector<std::optional<morvek_assets::audio::bank::Program>> programs,
    std::vector<morvek_assets::audio::adpcm::Sample> samples, uint8_t volume = 127);

// A parsed VAB whose program 0 tone 0 loops an encoded 441 Hz sine at the
// base rate (700 frames, seven periods, looped whole) at its centre note, with
// a three-tick attack, one decay step and a frozen sustain.
std::shared_ptr<const morvek_assets::audio::bank::Bank> sine_bank(double amplitude = 20000.0, uint8_t center = 60);

// A parsed bank without VAB bytes whose program 0 holds 16 tones of one
// looping sine (700 frames, looped whole) whose sustain never ends.
std::shared_ptr<const morvek_assets::audio::bank::Bank> looping_bank();

}  // namespace morvek_test::vab
