// The bounded ring of the inputs of the last 20 seconds of play, kept for
// diagnostic reports. It holds records of one scene and one advancing
// timeline only: a new scene, or a tick that does not advance (a rewind, a
// loaded state, a restarted replay), starts it over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace morvek_pc::diagnostics::recent {

inline constexpr size_t kCapacity = 600;  // 20 seconds at 30 updates per second

template <class Record>
struct Recent {
    std::optional<uint64_t> scene;      // absent before the first record
    std::optional<uint64_t> last_tick;  // of the newest record; never written to JSON
    std::deque<Record> inputs;          // oldest first

    // Records the input of the update about to run at `tick`.
    void push(uint64_t scene_key, uint64_t tick, const Record& record) {
        if (!scene || *scene != scene_key || (last_tick && *last_tick >= tick))
            reset(scene_key);
        else if (inputs.size() >= kCapacity)
            inputs.pop_front();
        inputs.push_back(record);
        last_tick = tick;
    }
    // Empties the ring and binds it to the scene.
    void reset(uint64_t scene_key) {
        inputs.clear();
        scene = scene_key;
        last_tick.reset();
    }
    bool operator==(const Recent&) const = default;
};

}  // namespace morvek_pc::diagnostics::recent
