// The state an actor's state machine is in. An action number carries its
// state in its high byte, so choosing an action also chooses the state; state
// numbers the game does not name are kept as they are, because the retail
// comparison reports them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_assets::codec {
class JsonPull;
}

namespace morvek_core::actor::state {

class State {
public:
    // The named states; each value is its state number.
    enum Named : uint8_t {
        Normal,
        Action,
        Walk,
        Swim,
        Grapple,
        Engage,
        Chase,
        Attack,
        Transition,
        Jump,
        Hang,
        Crouch,
        Wall,
        CeilingHang,
        AimShuriken,
        UseItem,
        Damaged,
        Dead,
    };
    static constexpr size_t kNamed = 18;      // named states; `Unsupported` is variant 18
    static constexpr size_t kVariants = kNamed + 1;

    constexpr State() = default;
    constexpr State(Named named) : variant_(named) {}
    // A state number the game has no name for, carried as it is.
    static constexpr State unsupported(int16_t number) {
        State s;
        s.variant_ = kNamed;
        s.number_ = number;
        return s;
    }

    // The state an action number selects: its high byte, sign kept; numbers
    // 0 to 17 are named, every other one is `Unsupported`.
    static State from_motion(int16_t action);

    constexpr bool is_unsupported() const { return variant_ == kNamed; }
    // The named state, none for `Unsupported`.
    constexpr std::optional<Named> named() const {
        if (is_unsupported()) return std::nullopt;
        return static_cast<Named>(variant_);
    }
    // The number reports show: the named state's number or the carried one.
    constexpr int16_t number() const { return is_unsupported() ? number_ : int16_t(variant_); }
    // "Walk", or "Unsupported(18)".
    std::string name() const;

    bool operator==(const State&) const = default;

    // Binary form: the variant index 0 to 18, then for `Unsupported` its
    // 16-bit number; a higher index fails the read.
    void codec_write(morvek_assets::codec::Writer& w) const;
    morvek_assets::Status codec_read(morvek_assets::codec::Reader& r);

    // JSON form, as for a tagged union: "Walk", or {"Unsupported": 18}.
    nlohmann::ordered_json json_write() const;
    morvek_assets::Status json_pull(morvek_assets::codec::JsonPull& in);

private:
    uint8_t variant_ = Normal;
    int16_t number_ = 0;  // `Unsupported` only; 0 otherwise, so equality is by value
};

}  // namespace morvek_core::actor::state
