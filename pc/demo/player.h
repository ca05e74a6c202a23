// The showcase clip player of `demo`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "assets/result.h"
#include "pc/campaign/campaign.h"
#include "pc/demo/catalog.h"
#include "pc/demo/presentation.h"
#include "pc/session/options.h"

namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::demo {

inline constexpr unsigned __int128 kTick = 1'000'000'000;  // clock units of one clip tick (1/60 s)

struct Player {
    presentation::Scene scene;                   // staged scene of the current clip
    std::optional<std::filesystem::path> video;  // an offline video export (--video)
    // The rolled run of the current randomizer clip.
    std::optional<campaign::Randomized> randomized;
    unsigned __int128 clock = 0;  // pending clip time, nanoseconds × 60
    std::vector<catalog::Clip> clips;  // in catalog order
    std::vector<size_t> order;    // into `clips`
    std::vector<bool> checked;    // the picker's check marks, one per clip
    std::optional<std::vector<uint16_t>> recorded;  // pad masks per update of the current clip
    size_t position = 0;          // into `order`
    uint64_t ticks = 0;           // clip ticks (60 a second) of the current clip
    uint64_t updates = 0;         // game updates of the current clip
    uint16_t phase = 0;           // 0 to 199: hundredths of a clip frame; 200 make an update
    uint16_t speed = 100;         // percent, of the last clip tick
    bool cinematic = false;       // the game's cinematic flag, refreshed by the driver
    bool halted = false;          // a play order that does not loop has run out
    bool picker = false;          // the clip picker is shown
    bool captions = true;
    bool transport = true;
    bool loop = false;            // the play order restarts after the last clip
    bool exit = false;            // --exit: the program ends when the order has run out
    bool muted = false;
    bool sound = false;           // an offline video export carries the game's sound
    // The shell's own: a clip shows a front-end scene; the player is paused.
    bool front_end_scene = false;
    bool paused = false;

    // A player over a catalog: every clip in catalog order, each checked.
    static Player create(std::vector<catalog::Clip> catalog);
    // The player of a `demo` run from the arguments after the disc, or the
    // first misuse's message.
    static morvek_assets::Result<Player> parse(std::span<const std::string> arguments);
    // Prints the showcase catalog, or the level-studio catalog, two lines a
    // clip.
    static morvek_assets::Status list(bool studio);
    // The player of a benchmark run: its scenes, each `seconds` long, quiet
    // and without captions.
    static morvek_assets::Result<Player> benchmark(uint16_t seconds);

    bool exports() const { return video.has_value(); }
    // The clip at the current position of the order, if any.
    const catalog::Clip* clip() const {
        if (position >= order.size() || order[position] >= clips.size()) return nullptr;
        return &clips[order[position]];
    }
    // Moves to the next clip of the order, or back to the first when
    // looping, with the clock restarted; false halts the player where it is.
    bool next();
    // Restarts the clock at an index into the order, the last one past its end.
    void reset(size_t index);
    // Consumes one clip tick (10^9 units of `clock`) and answers the game
    // updates to run for it; none while less than a tick is pending or halted.
    std::optional<uint16_t> step(bool cinematic);
    // The playback speed at the current moment, percent.
    uint16_t current_speed() const;
    // The blend factor between the last two game updates, 0 to 1.
    float alpha() const;
    // The scripted pad mask of a game update of the current clip.
    uint16_t buttons(uint64_t update) const;
    // The randomizer menu's tab the current clip shows now, if any.
    std::optional<uint8_t> randomizer_tab() const;
    // The current clip's progress, 0 to 1.
    float progress() const;
    // The current clip's game in its repeatable starting state, with its
    // launch options, or one message. `recorded` and `randomized` are
    // cleared first and set anew for the clip. A randomizer clip needs the
    // character model library.
    morvek_assets::Result<std::pair<morvek_core::game::Game, session::Options>> load_game(
        const morvek_assets::game::GameAssets& assets, std::optional<morvek_assets::script::Language> language,
        const visuals::appearance::library::Library* library);
};

// The section of `count` equal sections a fraction falls in: clamped, the
// last for a fraction that is not a number, 0 for no sections.
size_t section(float fraction, size_t count);

}  // namespace morvek_pc::demo
