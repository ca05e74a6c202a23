/*
 * Runs the selection screen one frame per step call: record the pad, test the secret sequences,
 * act on a fresh press, then advance the fade or the carousel. The order matters, since a sequence
 * completed in a frame already counts for the locks tested later in that frame. Unlocks go into
 * the screen's own copy of the progress.
 */
#include "core/morvek2/selection.h"

#include <algorithm>
#include <utility>

#include "assets/wrap.h"

namespace morvek_core::morvek2::selection {

namespace {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::fail;
namespace wrap = morvek_assets::wrap;

// History runs newest first, so a sequence must be stored with its last pad value at index 0.
template <size_t N>
bool newest_are(const std::array<uint16_t, kHistory>& history, const std::array<uint16_t, N>& sequence) {
    static_assert(N <= kHistory);
    return std::equal(sequence.begin(), sequence.end(), history.begin());
}

}  // namespace

Result<Selection> Selection::make(size_t hero, const progress::Progress& progress, bool unrestricted) {
    if (hero >= kHeroes) return fail("Invalid Morvek 2 selection hero");
    Selection s;
    s.hero = hero;
    s.shown = hero;
    s.progress = progress;
    s.unrestricted = unrestricted;
    return s;
}

Status Selection::validate() const {
    if (hero >= kHeroes || shown >= kHeroes || cursor >= kSlots || first >= kSlots)
        return fail("Invalid Morvek 2 selection hero or mission slot");
    return {};
}

std::vector<uint8_t> Selection::step(uint16_t pad, const Rules& rules) {
    std::vector<uint8_t> events;
    if (done || !validate().ok()) return events;

    const uint16_t p = previous;
    previous = pad;
    // The sequences are compared as the history changes: a pad held after
    // the last value neither repeats the unlock nor its sound.
    if (pad != p) {
        // Shifts the history one place, dropping the oldest value, to free index 0 for the new
        // one.
        std::move_backward(history.begin(), history.end() - 1, history.end());
        history[0] = pad;
        if (newest_are(history, rules.first_sequence)) {
            progress.brennomar_unlocked = true;
            events.push_back(kAccept);
        }
        if (newest_are(history, rules.second_sequence)) {
            // Only closed records change, so completed missions keep their times.
            for (auto& hero_records : progress.records)
                for (auto& record : hero_records)
                    if (record.time_tenths == progress::kClosed) record.time_tenths = progress::kOpen;
            events.push_back(kAccept);
        }
    }

    // The bound is tested first because Down asks about cursor + 1, which on the last slot lies
    // past both arrays.
    const auto open = [&](size_t slot) {
        return slot < kSlots && rules.slots[hero][slot].has_value() &&
               (unrestricted || progress.records[hero][slot].time_tenths != progress::kClosed);
    };

    // A press counts only when the previous frame had no button at all and no fade is running.
    if (p == 0 && fade == 0) {
        const size_t old_hero = hero;
        const size_t old_cursor = cursor;
        if ((pad & kUp) != 0 && cursor > 0) {
            --cursor;
            first = std::min(first, cursor);
        }
        if ((pad & kDown) != 0 && open(cursor + 1)) {
            ++cursor;
            // Keeps the cursor in the four visible rows: at cursor 5, first becomes at least 2.
            if (cursor >= kRows - 1) first = std::max(first, cursor - (kRows - 1));
        }
        const bool locked = !unrestricted && !progress.brennomar_unlocked;
        // With hero 2 locked, Right from hero 1 goes to 0 and Left from hero 0 goes to 1.
        const auto turn_to = [&](size_t next, size_t instead) {
            const size_t from = hero;
            hero = next == kLockedHero && locked ? instead : next;
            cursor = 0;
            first = 0;
            if (hero != from) {
                angles[hero] = kHalfTurn;
                angles[from] = 0;
            }
        };
        if ((pad & kRight) != 0 && hero == shown) turn_to((hero + 1) % kHeroes, 0);
        if ((pad & kLeft) != 0 && hero == shown) turn_to((hero + 2) % kHeroes, 1);
        if ((pad & kCircle) != 0 && open(cursor)) {
            cancelled = false;
            fade = -kFadeStep;
        }
        // Tested after Circle, so Cross wins when both are pressed.
        if ((pad & kCross) != 0) {
            cancelled = true;
            fade = -kFadeStep;
        }
        // Only a press makes a sound: the fade's own frames are silent.
        if (hero != old_hero || cursor != old_cursor)
            events.push_back(kMove);
        else if (fade != 0)
            events.push_back(kAccept);
    }

    if (fade != 0) {
        // The press frame already takes a second step, from -8 to -16. The fade passes -240 at
        // -248, on the thirtieth frame counting the press.
        fade = wrap::sub16(fade, kFadeStep);
        if (fade < kFadeEnd) {
            done = true;
            return events;
        }
    }

    if (hero != shown) {
        // A turn takes 2048 / 128 = 16 frames, the new hero's angle running from 2048 to 0 and the
        // old one's from 0 to -2048.
        turn = wrap::add32(turn, kTurnStep);
        angles[hero] = wrap::sub16(angles[hero], kTurnStep);
        angles[shown] = wrap::sub16(angles[shown], kTurnStep);
        // A whole half turn brings the new hero round.
        if (turn % kHalfTurn == 0) shown = hero;
    }
    frames = wrap::add32(frames, 1);
    return events;
}

}  // namespace morvek_core::morvek2::selection
