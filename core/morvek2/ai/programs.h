// The program kinds the second game's AI dispatches on, and a guard's four
// programs, one per alert level, as a stage layout's 16-bit program code
// gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_core::random {
struct Random;
}

namespace morvek_core::morvek2::ai {

using morvek_assets::Result;
using morvek_assets::Status;

class Program {
public:
    enum Value : uint8_t {
        Disabled,
        PlayerOne,
        PlayerTwo,
        LookAround,
        Wander,
        Stationary,
        Sleep,
        Patrol,
        Watch,
        Investigate,
        Combat,
        Approach,
        GuardHome,
        Flank,
        Flee,
        WaitForTarget,
        Pursue,
    };
    static constexpr size_t kCount = 17;

    constexpr Program(Value value = Disabled) : value_(value) {}

    // The program of a layout code (one field of a four-field code at its
    // own position, or 0 to 2), else "Unknown Morvek 2 AI program 0x…".
    static Result<Program> from_code(uint16_t code);

    constexpr Value value() const { return value_; }
    // "WaitForTarget".
    std::string_view name() const;
    constexpr bool operator==(const Program&) const = default;

    // One byte, the variant index; the text form is the name.
    void codec_write(morvek_assets::codec::Writer& w) const;
    Status codec_read(morvek_assets::codec::Reader& r);
    nlohmann::ordered_json json_write() const;

private:
    Value value_;
};

struct Programs {
    Program idle;
    Program suspicious;
    Program combat;
    Program searching;

    MORVEK_FIELDS(idle, suspicious, combat, searching)
    bool operator==(const Programs&) const = default;

    // The programs of a layout code in `area` at `difficulty`; true for a
    // four-field code. Nothing is stored on failure.
    Result<bool> assign(uint16_t code, uint64_t area, uint8_t difficulty, random::Random& random);
};

}  // namespace morvek_core::morvek2::ai
