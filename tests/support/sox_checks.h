// Sound checked by sox: float frames written as WAV with libsndfile, then
// sox's own statistics and spectrum of the file.
//
//     write_wav(dir / "tone.wav", 48000, 2, frames);
//     EXPECT_NEAR(peak_frequency(dir / "tone.wav").hz, 441, ...);
//     EXPECT_LT(sox_stat(dir / "rain.wav", {"sinc", "4k"}).at("RMS amplitude"), ...);
#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace morvek_test {

// Interleaved float samples as a 32-bit float WAV file; false on failure.
bool write_wav(const std::filesystem::path& path, int rate, int channels, std::span<const float> samples);

// sox's "stat" of the file (all channels mixed to one) after the given
// effects, by label ("RMS amplitude", "Maximum amplitude", ...). `input`
// goes before the file name (for raw files: "-t", "raw", ...). Empty when
// sox fails.
std::map<std::string, double> sox_stat(const std::filesystem::path& path, const std::vector<std::string>& effects = {},
                                       const std::vector<std::string>& input = {});

struct Peak {
    double hz = 0;
    double bin = 0;  // spacing of sox's spectrum
};

// The strongest frequency of one channel (1-based) in "stat -freq", its
// spectra summed over the file.
Peak peak_frequency(const std::filesystem::path& path, int channel = 1, const std::vector<std::string>& input = {});

}  // namespace morvek_test
