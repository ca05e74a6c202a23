// Input recordings of main-game attempts: the four header lines that fix
// what an attempt started from (its launch options, seed and starting
// inventory), read back for a replay. The run lines after them belong to
// the replay's input reader.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "assets/result.h"
#include "pc/session/options.h"

namespace morvek_pc::recording {

inline constexpr std::string_view kFormatLine = "# morvek-recording 1";

struct Start {
    session::Options options;
    uint32_t seed = 0;
    session::Equipment inventory{};  // the player's twenty starting item counts

    friend bool operator==(const Start&, const Start&) = default;

    // The header of a recording's text; none when the text is no recording.
    static morvek_assets::Result<std::optional<Start>> parse(std::string_view text);
};

// A recording's text up to its last line feed: the recorder writes whole
// lines, so a last line without one was cut off when the program ended
// during a write, and is not played.
std::string_view whole_lines(std::string_view text);

// The lines of a text one at a time, without a list of them: split at
// every line feed, a carriage return just before one belonging to the line
// end.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    std::optional<std::string_view> next();

private:
    std::string_view rest_;
};
// The words of a line between runs of white space.
std::vector<std::string_view> words(std::string_view text);

}  // namespace morvek_pc::recording
