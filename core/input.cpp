#include "core/input.h"

#include <algorithm>

#include "assets/executable_tables.h"

namespace morvek_core::input {

namespace {

constexpr int16_t kSettledTime = 6;  // the clock stops here
constexpr int16_t kLockOut = -2;     // this or below swallows the update

// The loader refuses other lengths; a command decoded from elsewhere with one
// can neither match nor be issued.
bool usable(const Command& command) {
    return !command.pattern.empty() && command.pattern.size() <= std::tuple_size_v<decltype(Pad::stream)>;
}

// Whether the stream starts with a usable command's pattern, entry by entry:
// most patterns differ in the first, and a library compare per command
// costs more than the whole test.
bool shows(const Command& command, const std::array<uint16_t, 4>& stream) {
    for (size_t i = 0; i < command.pattern.size(); ++i)
        if (command.pattern[i] != stream[i]) return false;
    return true;
}

void shift(std::array<uint16_t, 4>& stream, uint16_t front) {
    std::copy_backward(stream.begin(), stream.end() - 1, stream.end());
    stream[0] = front;
}

}  // namespace

CircleAction cycle(CircleAction value, int32_t step) {
    constexpr int64_t kValues = 3;
    const int64_t index = (int64_t(value) + step % kValues + kValues) % kValues;
    return static_cast<CircleAction>(index);
}

void Pad::update(uint16_t word) {
    if (time < kSettledTime) {
        const int16_t before = time++;
        if (before <= kLockOut) {
            previous = held;
            held = 0;
            trigger = 0;
            return;
        }
    }
    previous = held;
    held = word;
    trigger = word & uint16_t(~previous);
    if (word == previous || word == 0) return;
    if (time >= kSettledTime) stream[0] = 0;
    shift(stream, word);
    time = 0;
}

void Pad::update_released() {
    if (time < kSettledTime) ++time;
    previous = held;
    held = 0;
    trigger = 0;
}

uint16_t Pad::consume(std::span<const Command> commands) {
    for (const Command& command : commands) {
        if (!usable(command) || !shows(command, stream)) continue;
        shift(stream, 0);
        return command.id;
    }
    return 0;
}

uint16_t Pad::issue(std::span<const Command> commands, uint16_t action) {
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const Command& c) { return c.id == action && usable(c); });
    if (found == commands.end()) return 0;
    std::copy(found->pattern.begin() + 1, found->pattern.end(), stream.begin());
    time = 1;
    return found->pattern[0];
}

}  // namespace morvek_core::input
