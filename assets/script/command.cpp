/*
 * One switch maps a record onto a Command: the opcode picks the command kind, then `first`, `x` or
 * `last` picks the action inside it. No state survives a call. Unlisted selectors of opcodes 4 and
 * 7 become Hold and Empty, while an unknown opcode or a text offset below -1 fails.
 */
#include "assets/script/command.h"

#include "assets/format.h"

namespace morvek_assets::script::command {

Result<Command> decode(int16_t opcode, int16_t first, std::array<int16_t, 3> triple, int16_t last) {
    const auto [x, y, z] = triple;
    // Comparisons the game makes on the operand as an unsigned value.
    const uint16_t first_unsigned = static_cast<uint16_t>(first);
    switch (opcode) {
        case 0: return Command{Sequence{first, last}};
        case 1: return Command{Wait{first}};
        case 2: {
            Place place;
            // A `last` of -1 marks an actor without a placement; the triple is then dropped.
            if (last != -1) place.placement = Placement{triple, last};
            return Command{Actor{first, place}};
        }
        case 3:
            if (x == -1) return Command{Actor{first, Idle{}}};
            return Command{Actor{first, Motion{x, {y, z}}}};
        case 4:
            // A negative `first` wraps high (-1 becomes 65535) and so ends as Hold, not as an
            // Orbit. A `first` of 3 gives angle 3072.
            if (first_unsigned < 4)
                return Command{Camera{Orbit{static_cast<int16_t>(first * 1024), last == 0 ? int16_t(3000) : last}}};
            if (first == 4) return Command{Camera{Eye{triple}}};
            if (first == 5) return Command{Camera{EyeOnActor{last}}};
            return Command{Camera{Hold{}}};
        case 5:
            if (first == 0) return Command{Camera{LookAt{triple}}};
            return Command{Camera{LookAtActor{last}}};
        case 6: {
            // Clamped because Pan::Value ends at P9: 12 becomes 9, and so does -1, read as 65535.
            const auto value = static_cast<Pan::Value>(first_unsigned > 9 ? 9 : first_unsigned);
            return Command{Pan{value, last == 0 ? int16_t(20) : last}};
        }
        case 7:
            if (first == 1) return Command{Effect{Blood{triple, last}}};
            if (first == 3)
                return Command{Effect{Fade{{uint8_t(x & 0xFF), uint8_t(y & 0xFF), uint8_t(z & 0xFF)}, last}}};
            return Command{Effect{Empty{}}};
        case 8:
            if (first == -1) return Command{Text{}};
            // -1 was taken above as a blank caption; -2 and below must stop here, before the cast
            // to size_t makes them huge.
            if (first < 0) return fail("Negative CVA text offset");
            return Command{Text{static_cast<size_t>(first)}};
        default: break;
    }
    return fail(format("Unknown CVA command {}", opcode));
}

}  // namespace morvek_assets::script::command
