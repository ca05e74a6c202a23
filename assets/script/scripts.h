// A stage's cutscene script, its subtitles in all four languages and its
// stage events, read once per mission load and kept in save states.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_reader.h"
#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "assets/script/command.h"
#include "assets/script/language.h"

namespace morvek_assets::script {

// The cutscene script of one stage, hero and language: its commands and the
// whole file, into which Text commands point.
struct Cutscenes {
    std::vector<Command> commands;
    Bytes bytes;
    MORVEK_FIELDS(commands, bytes)
    bool operator==(const Cutscenes&) const = default;

    static Result<Cutscenes> parse(Bytes bytes);

    // The zero-ended text at a byte offset of the file, without its zero.
    // The span points into `bytes`.
    Result<ByteSpan> text(size_t offset) const;

    struct Found {
        size_t index;   // position in `commands`
        int16_t value;  // the Sequence command's value
        bool operator==(const Found&) const = default;
    };
    // The first Sequence command with that id.
    std::optional<Found> sequence(int16_t id) const;

    // A decoded script must point only at texts inside its file.
    Status validate() const;
};

struct Subtitle {
    int16_t time = 0;  // frame of the sequence from which it shows
    std::string text;
    MORVEK_FIELDS(time, text)
    bool operator==(const Subtitle&) const = default;
};

// One language's captions, per sequence id, in the order of their texts.
struct Subtitles {
    std::map<int16_t, std::vector<Subtitle>> sequences;
    MORVEK_FIELDS(sequences)
    bool operator==(const Subtitles&) const = default;

    // `control_texts`: captions starting with a digit are control texts on
    // this script and show nothing.
    static Result<Subtitles> from_script(const Cutscenes& script, Language language, bool control_texts);

    // The text to show at a frame of a sequence; empty when there is none.
    std::string_view text(int16_t sequence, int16_t frame) const;
};

// One 20-byte record of a stage event file.
struct Event {
    uint8_t id = 0;
    uint8_t param = 0;
    uint8_t next_first = 0;
    uint8_t next_second = 0;
    uint8_t actor = 0;  // 255: the player
    uint8_t mode = 0;   // trigger mode, 0 to 8
    int16_t value = 0;
    // Lower and upper bounds, in thousands of world units.
    std::array<int16_t, 2> x{};
    std::array<int16_t, 2> y{};
    std::array<int16_t, 2> z{};
    MORVEK_FIELDS(id, param, next_first, next_second, actor, mode, value, x, y, z)
    bool operator==(const Event&) const = default;
};

// The records of a stage event file, up to its 0xFFFFFFFF end mark.
Result<std::vector<Event>> events(ByteSpan bytes);

// Asset names of a stage's files; the stage index runs from 0, the hero is 0
// (V) or 1 (Q).
std::string cutscene_script_name(Language language, size_t stage, uint16_t hero);
std::string stage_events_name(size_t stage);

struct Scripts {
    Language language = Language::English;
    std::vector<Event> events;
    Cutscenes cutscenes;
    // Indexed by language; every language is filled.
    std::array<Subtitles, 4> subtitles;
    MORVEK_FIELDS(language, events, cutscenes, subtitles)
    bool operator==(const Scripts&) const = default;

    // Reads a stage's scripts from the game's data volume: the chosen
    // language's cutscene script, then every language's, then the events.
    static Result<Scripts> load(const AssetReader& assets, size_t stage, uint16_t hero, Language language);
};

}  // namespace morvek_assets::script
