// XA music for tests: Form 2 audio sectors of random sound groups on a
// channel and file number, an image holding one such file written as a
// CUE/BIN pair, and the track that names it.
//
//     XaDisc d = write_xa_disc(temp.path(), "MORVEK/XA/M01.XA", xa_sectors(40, 1));
//     Track t{"MORVEK/XA/M01.XA", 1, 0, 40, true};
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "assets/bytes.h"
#include "tests/support/iso_builder.h"
#include "tests/support/sector_builder.h"

namespace morvek_test {

inline constexpr uint8_t kXaAudio = kSubmodeAudio | kSubmodeRealTime;
// The stereo frames one sector's 18 sound groups hold (four 28-frame units
// each).
inline constexpr uint64_t kXaStereoFramesPerSector = 18 * 4 * 28;

// 18 sound groups of random codes; shifts of 4 and more keep the stream away
// from the clamp.
morvek_assets::Bytes xa_groups(std::mt19937& rng);
// 18 sound groups of a sine at `hz`, 37,800 Hz stereo with both sides
// alike, its first frame `first` frames into the tone: 4-bit codes of at
// most 7 at `shift` and no prediction. At shift 4 a quiet tone (peaks of
// 1,792), each shift less twice as loud (7,168 at shift 2).
morvek_assets::Bytes xa_tone_groups(double hz, uint64_t first, uint8_t shift = 4);
// One Form 2 audio sector; coding 0x01 is stereo at 37,800 Hz.
RawSector xa_audio(uint8_t file, uint8_t channel, uint8_t coding, morvek_assets::Bytes data);
// `count` stereo 37,800 Hz sectors of one channel.
std::vector<RawSector> xa_sectors(size_t count, uint8_t channel, uint8_t file = 1, uint32_t seed = 1);

// An image with the XA file at `path`, written into the folder.
WrittenDisc write_xa_disc(const std::filesystem::path& folder, const std::string& path,
                          std::vector<RawSector> sectors, const std::string& stem = "disc");

}  // namespace morvek_test
