/*
 * Runs the title screen and the movie captions as state machines stepped by their caller. Each
 * title tick reports sounds, counts the running timers, turns the angle and then steps the
 * timeline, so a timer started by the timeline is first seen on the next tick. Presses act between
 * ticks by resetting the frame count or jumping past the intro. Captions keep their place in a
 * command list and resume there on each call.
 */
#include "core/frontend.h"

#include <algorithm>

namespace morvek_core::frontend {

namespace caption = morvek_assets::frontend::caption;

namespace {

constexpr int16_t kFirstCueSound = 31;
constexpr int16_t kSecondCueSound = 1;
constexpr uint32_t kTurn = 4096;
constexpr uint32_t kIdleTicks = 3000;  // 100 seconds without a press
constexpr int32_t kFadeStep = 8;
constexpr int32_t kFadedOut = 128;
constexpr int32_t kFadeDone = 120;
constexpr int32_t kMinSpeed = 5;

// How far each timer counts once started.
constexpr std::array<uint32_t, Title::kTimers> kTimerEnds = {128, 96, 200, 30, 10, 128, 28};

struct Cue {
    uint32_t after;  // the state ends when the frame passes this
    Title::Timer timer;
};
// States 4 to 9: each starts one timer and hands over to the next.
constexpr std::array<Cue, 6> kCues = {{{399, Title::A},
                                       {499, Title::D},
                                       {609, Title::E},
                                       {619, Title::G},
                                       {649, Title::B},
                                       {699, Title::F}}};

}  // namespace

Title Title::at_menu() {
    Title t;
    t.skip_intro();
    return t;
}

void Title::skip_intro() {
    frame = 0;
    // Timers placed at their ends neither count nor sound their cues, while the angle keeps
    // turning because C counts as started.
    timers = kTimerEnds;
    timers[F] = kNotStarted;
    state = kMenu;
    fade = 0;
    menu = true;
    cursor = 0;
}

std::vector<int16_t> Title::tick() {
    ++frame;
    std::vector<int16_t> sounds;
    // Tested before the counting below, so each cue sounds once: E is set to 0 on frame 610,
    // sounds on 611 and becomes 1 in that tick.
    if (timers[E] == 0) sounds.push_back(kFirstCueSound);
    if (timers[G] == 0) sounds.push_back(kSecondCueSound);

    for (size_t i = 0; i < kTimers; ++i)
        if (timers[i] < kTimerEnds[i]) ++timers[i];

    // As a signed number `kNotStarted` is -1, so nothing turns until C is started. Once C has
    // reached 200, the speed loses 1 on every tenth frame until it is 5.
    if (static_cast<int32_t>(timers[C]) >= 0) {
        angle = (angle + static_cast<uint32_t>(speed)) % kTurn;
        if (frame % 10 == 0 && timers[C] == kTimerEnds[C] && speed > kMinSpeed) --speed;
    }

    switch (state) {
        case 0:
            if (fade >= 9) {
                fade -= kFadeStep;
            } else {
                fade = 0;
                state = 1;
            }
            break;
        case 1:
            if (frame > 119) {
                timers[C] = 0;
                state = 2;
            }
            break;
        case 2:
            // The fade falls from 0 to -128 over frames 250 to 265, then climbs back by 2 a tick
            // from frame 301 and reaches 0 on frame 364.
            if (frame > 249) {
                fade -= kFadeStep;
                if (fade <= -128) state = 3;
            }
            break;
        case 3:
            if (frame > 300) {
                const int32_t sum = fade + 2;
                fade = std::min(sum, 0);
                if (sum >= 0) state = 4;
            }
            break;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: {
            const Cue& cue = kCues[static_cast<size_t>(state - 4)];
            if (frame > cue.after) {
                timers[cue.timer] = 0;
                ++state;
            }
            break;
        }
        case 10: state = kMenu; break;
        case kMenu:
            // Arriving here through the timeline does not clear `frame`, so the intro's ticks
            // count toward the idle limit.
            if (frame > kIdleTicks) {
                menu = false;
                state = kFadingOut;
            }
            break;
        case kFadingOut:
            // Tests the fade before stepping it: from 0, the sixteenth tick finds 120, sets
            // `faded` and brings the fade to 128.
            faded = fade >= kFadeDone;
            fade = std::min(fade + kFadeStep, kFadedOut);
            break;
        default: break;
    }
    return sounds;
}

bool Title::navigate(int32_t step) {
    if (menu) {
        if (state != kMenu) return false;
        // Even a press that leaves the cursor at the end of the list restarts the idle count.
        frame = 0;
        const int64_t moved = std::clamp<int64_t>(int64_t{cursor} + step, 0, kEntries - 1);
        const bool changed = static_cast<uint32_t>(moved) != cursor;
        cursor = static_cast<uint32_t>(moved);
        return changed;
    }
    if (state != kFadingOut) skip_intro();
    return true;
}

Captions Captions::make(std::vector<CaptionCommand> commands) {
    Captions c;
    c.commands = std::move(commands);
    return c;
}

std::vector<uint16_t> Captions::frame(uint32_t movie_frame) {
    std::vector<uint16_t> shown;
    while (position < commands.size()) {
        const CaptionCommand& command = commands[position];
        // A wait for frame 10 passes once the movie frame is 10 or more. The call stops at the
        // wait even when it passes, so the commands behind it run on the next call.
        if (const auto* wait = std::get_if<caption::Wait>(&command)) {
            // A wait of 0 never passes: it ends the list.
            if (uint32_t{wait->frame} - 1u < movie_frame) ++position;
            break;
        }
        if (const auto* sprite = std::get_if<caption::Sprite>(&command)) shown.push_back(sprite->number);
        else if (const auto* text = std::get_if<caption::Text>(&command)) this->text = text->bytes;
        else this->text.clear();
        ++position;
    }
    return shown;
}

}  // namespace morvek_core::frontend
