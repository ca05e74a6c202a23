// Change stamps: a value that reports one lets a rewind frame copy its
// form from the previous frame without reading it while nothing wrote it
// (frame_writer.h).
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>

namespace morvek_assets::checkpoint::memo {

// The change stamps of values that report one (a roster slot): each write
// takes the epoch as its stamp, and each frame begun renews the epoch, so a
// stamp a frame met and met again at the next frame means that nothing
// wrote the value in between.
inline std::atomic<uint64_t> stamp_epoch{1};
inline uint64_t current_stamp() { return stamp_epoch.load(std::memory_order_relaxed); }

// Where the value lies (its owner's allocation) and the stamp of its last
// write.
struct Stamp {
    const void* owner = nullptr;
    uint64_t stamp = 0;
};
template <class V>
concept Stamped = requires(const V& v) {
    { v.change_stamp() } -> std::same_as<Stamp>;
};

// With this set, a value whose stamp says unchanged is written anyway, and
// a form that then differs from the one the previous frame holds counts in
// `missed_stamps`: a write that did not renew its stamp. The frame keeps
// the form just written, so it stays right. The tests set it.
inline std::atomic<bool> verify_stamps{false};
inline std::atomic<uint64_t> missed_stamps{0};

}  // namespace morvek_assets::checkpoint::memo
