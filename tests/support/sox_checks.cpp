/*
 * Writes float audio to a WAV file and measures files by running sox and reading the text it
 * prints. Both measurements start from the same argument list, add their own effects and parse the
 * error stream, where sox's stat effect reports. sox_stat keeps labelled values, while
 * peak_frequency keeps bare pairs of numbers.
 */
#include "tests/support/sox_checks.h"

#include <sndfile.h>

#include <sstream>

#include "tests/support/process.h"

namespace morvek_test {

bool write_wav(const std::filesystem::path& path, int rate, int channels, std::span<const float> samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // Counts whole frames, so a leftover sample is not written: 5 stereo samples make 2 frames.
    const sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    // The close comes first in the condition so that it also runs after a short write.
    return sf_close(file) == 0 && ok;
}

namespace {

// The options in `input` describe the file and so must precede its name. "-n" stands for no output
// file, and effects may only follow it, which is why callers append theirs.
std::vector<std::string> sox_args(const std::filesystem::path& path, const std::vector<std::string>& input) {
    std::vector<std::string> args{"sox"};
    args.insert(args.end(), input.begin(), input.end());
    args.push_back(path.string());
    args.push_back("-n");
    return args;
}

}  // namespace

std::map<std::string, double> sox_stat(const std::filesystem::path& path, const std::vector<std::string>& effects,
                                       const std::vector<std::string>& input) {
    std::vector<std::string> args = sox_args(path, input);
    args.insert(args.end(), effects.begin(), effects.end());
    // Comes last, so that it measures the sound after the other effects.
    args.push_back("stat");
    const RunResult r = run(args);
    std::map<std::string, double> out;
    if (r.status != 0) return out;
    std::istringstream lines(r.err);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string label = line.substr(0, colon);
        // sox pads labels: "Mean    norm" is "Mean norm".
        std::string tidy;
        for (char c : label)
            if (c != ' ' || (!tidy.empty() && tidy.back() != ' ')) tidy += c;
        while (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
        try {
            // The right side is evaluated first, so a value that is not a number throws before its
            // label is added, and the line is skipped.
            out[tidy] = std::stod(line.substr(colon + 1));
        } catch (...) {
        }
    }
    return out;
}

Peak peak_frequency(const std::filesystem::path& path, int channel, const std::vector<std::string>& input) {
    std::vector<std::string> args = sox_args(path, input);
    args.insert(args.end(), {"remix", std::to_string(channel), "stat", "-freq"});
    const RunResult r = run(args);
    std::map<double, double> power;
    std::istringstream lines(r.err);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        double hz, amplitude;
        std::string rest;
        // Only lines of exactly two numbers belong to the spectrum. The same frequency returns for
        // each stretch of the file, and its values are added up.
        if (!(words >> hz >> amplitude) || (words >> rest)) continue;
        power[hz] += amplitude;
    }
    Peak peak;
    // Starts below zero so that a silent spectrum still yields a frequency; on a tie the lowest
    // wins. Without any pairs, hz and bin stay 0.
    double best = -1;
    for (const auto& [hz, p] : power)
        if (p > best) {
            best = p;
            peak.hz = hz;
        }
    if (power.size() > 1) peak.bin = std::next(power.begin())->first - power.begin()->first;
    return peak;
}

}  // namespace morvek_test
