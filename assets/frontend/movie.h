// The front end's movies: which voice bank and caption script belongs to each
// in a language, and the caption scripts' commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "assets/script/language.h"

namespace morvek_assets::frontend {

enum class Movie : uint8_t { Opening, Training, FirstHeroEnding, SecondHeroEnding, ThirdEnding };

// Data-volume asset names; none for the opening, which has neither.
std::optional<std::string> voices(Movie movie, script::Language language);
std::optional<std::string> subtitles(Movie movie, script::Language language);

namespace caption {
// Show what was collected until this movie frame.
struct Wait {
    uint16_t frame = 0;
    bool operator==(const Wait&) const = default;
    MORVEK_FIELDS(frame)
};
// A sound-effect cue from the movie's voice bank; the player reads the same
// 16 bits as a signed number.
struct Sprite {
    uint16_t number = 0;
    bool operator==(const Sprite&) const = default;
    MORVEK_FIELDS(number)
};
// A caption text, undecoded.
struct Text {
    Bytes bytes;
    bool operator==(const Text&) const = default;
    MORVEK_FIELDS(bytes)
};
// Remove the caption text.
struct Clear {
    bool operator==(const Clear&) const = default;
    MORVEK_NO_FIELDS()
};
}  // namespace caption

using CaptionCommand = std::variant<caption::Wait, caption::Sprite, caption::Text, caption::Clear>;

// A movie's caption script, up to its terminating wait of 0.
Result<std::vector<CaptionCommand>> movie_commands(ByteSpan bytes);

}  // namespace morvek_assets::frontend
