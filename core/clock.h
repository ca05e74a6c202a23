// The fixed-step time accumulator of the main loop: elapsed time in units of
// 1/30 nanosecond, so that 1,000,000,000 units are exactly one update at 30
// updates per second.
#pragma once

#include <cstdint>

#include "assets/codec.h"

namespace morvek_core::clock {

// Both games advance 30 times a second of game time.
inline constexpr uint32_t kUpdatesPerSecond = 30;

using Count = unsigned __int128;

class GameClock {
public:
    static constexpr uint64_t kUpdate = 1'000'000'000;

    // Adds elapsed wall time, saturating at the largest count.
    void add_nanoseconds(uint64_t nanoseconds) {
        const Count added = Count(nanoseconds) * kUpdatesPerSecond;
        const Count max = ~Count(0);
        count_ = count_ > max - added ? max : count_ + added;
    }
    // Takes one update's worth of time when there is one.
    bool take_update() {
        if (count_ < kUpdate) return false;
        count_ -= kUpdate;
        return true;
    }
    // Dropped when updates run back to back instead of by elapsed time.
    void clear() { count_ = 0; }

    Count count() const { return count_; }
    void set_count(Count count) { count_ = count; }

    // The elapsed fraction of the next update, 0.0..1.0.
    float interpolation() const {
        const uint64_t c = count_ >= kUpdate ? kUpdate : uint64_t(count_);
        return static_cast<float>(static_cast<double>(c) / 1'000'000'000.0);
    }

    // Binary form: the count's high 64 bits, then its low 64 bits.
    void codec_write(morvek_assets::codec::Writer& w) const {
        morvek_assets::codec::write(w, uint64_t(count_ >> 64));
        morvek_assets::codec::write(w, uint64_t(count_));
    }
    morvek_assets::Status codec_read(morvek_assets::codec::Reader& r) {
        uint64_t high = 0, low = 0;
        MORVEK_TRY(morvek_assets::codec::read(r, high));
        MORVEK_TRY(morvek_assets::codec::read(r, low));
        count_ = (Count(high) << 64) | low;
        return {};
    }
    bool operator==(const GameClock&) const = default;

private:
    Count count_ = 0;
};

}  // namespace morvek_core::clock
