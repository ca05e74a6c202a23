// The second game's hero and mission selection screen, frame by frame: the
// carousel of the three heroes, the mission list under the cursor, the two
// secret button sequences and the fade-out that ends the screen. The native
// front end draws it and plays its sound events.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/fields.h"
#include "assets/morvek2/selection.h"
#include "assets/result.h"
#include "core/morvek2/input.h"
#include "core/morvek2/progress.h"

namespace morvek_core::morvek2::selection {

using Rules = morvek_assets::morvek2::selection::Rules;

inline constexpr size_t kHeroes = progress::kHeroes;
inline constexpr size_t kSlots = morvek_assets::morvek2::selection::kSlotsPerHero;
// Pad values remembered, newest first.
inline constexpr size_t kHistory = 30;
// The list shows this many rows.
inline constexpr size_t kRows = 4;
// The third hero, locked until unlocked.
inline constexpr size_t kLockedHero = 2;

// Sound events of a step.
inline constexpr uint8_t kAccept = 2;
inline constexpr uint8_t kMove = 4;

// The pad bits the front-end screens read.
using input::kCircle;
using input::kCross;
using input::kDown;
using input::kLeft;
using input::kRight;
using input::kSelect;
using input::kStart;
using input::kUp;

// An angle of 4096 is a full turn.
inline constexpr int16_t kHalfTurn = 2048;
inline constexpr int32_t kTurnStep = 128;
inline constexpr int16_t kFadeStep = 8;
inline constexpr int16_t kFadeEnd = -240;

struct Selection {
    size_t hero = 0;
    size_t shown = 0;   // the hero facing the player; lags `hero` while the carousel turns
    size_t cursor = 0;  // mission slot under the cursor
    size_t first = 0;   // first list row visible
    int32_t turn = 0;   // +128 per turning frame
    int32_t frames = 0;
    std::array<uint16_t, kHistory> history{};
    progress::Progress progress{};  // as shown and unlocked here
    std::array<int16_t, kHeroes> angles{};
    int16_t fade = 0;  // 0, or the running fade-out
    uint16_t previous = 0;
    bool cancelled = false;  // left with Cross
    bool done = false;       // the fade-out has finished
    bool unrestricted = false;  // every offered slot may be chosen

    MORVEK_FIELDS(hero, shown, cursor, first, turn, frames, history, progress, angles, fade, previous, cancelled,
                  done, unrestricted)
    bool operator==(const Selection&) const = default;

    // The screen as it opens on `hero`: "Invalid Morvek 2 selection hero"
    // for one above 2.
    static morvek_assets::Result<Selection> make(size_t hero, const progress::Progress& progress, bool unrestricted);

    // One frame with the pad's buttons: the sound events, each kAccept or
    // kMove. A finished screen does nothing; so does one whose hero or
    // cursor no screen could reach.
    std::vector<uint8_t> step(uint16_t pad, const Rules& rules);

    // A restored screen's hero, shown hero and rows within the list.
    morvek_assets::Status validate() const;
};

}  // namespace morvek_core::morvek2::selection
