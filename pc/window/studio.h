// What the application puts aside while Level Studio is open, and the sound
// banks and music clips its events play.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/audio/bank.h"
#include "assets/audio/stream.h"
#include "pc/audio/audio.h"
#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/frontend/frontend.h"
#include "pc/level_editor/project.h"
#include "pc/settings/settings.h"
#include "pc/window/morvek2/native.h"
#include "pc/window/view/state.h"

namespace morvek_pc::window::studio {

namespace audio {

using Key = std::pair<level_editor::project::Game, uint64_t>;  // game, bank or track number

// The cache of the sounds a studio session's events play.
struct Sounds {
    std::map<Key, std::shared_ptr<const morvek_assets::audio::bank::Bank>> banks;
    std::map<Key, std::shared_ptr<const morvek_assets::audio::stream::Clip>> clips;  // at most kClips
};

// As many as a project may name distinct music tracks.
inline constexpr size_t kClips = 8;

}  // namespace audio

// From Open to Exit: the main game as it was, and the studio's own state.
struct Session {
    campaign::Campaign main_campaign;
    std::optional<uint64_t> message_deadline;  // the game tick that clears the status line
    std::optional<morvek2::native::Native> native;
    audio::Sounds sounds;
    debug::Debug debug;
    std::optional<frontend::Frontend> frontend;
    std::optional<view::state::State> view_state;
    settings::Settings settings;
    std::vector<std::optional<size_t>> actor_slots;  // per project actor index
    std::optional<std::string> pause_diagnostic;
    std::optional<level_editor::project::Project> snapshot;  // as of the last build
    std::optional<::morvek_pc::audio::State> audio_state;
    uint64_t preview_tick = 0;
    double preview_accumulator = 0;
    bool paused = false;
    bool records_eligible = false;
};

}  // namespace morvek_pc::window::studio
