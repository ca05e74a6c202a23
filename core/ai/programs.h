// An actor's AI program: one behaviour program for each of the situations
// idle, notice, combat and search, decoded from the 16-bit program word of
// the stage data (four 4-bit parts, idle in the lowest bits).
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_core::ai::programs {

enum class Idle : uint8_t { None, Player, Disabled, Trace, Watch, Wander, Ninja, Sleep, Hunt, Follow };
MORVEK_ENUM_NAMES(Idle, "None", "Player", "Disabled", "Trace", "Watch", "Wander", "Ninja", "Sleep", "Hunt", "Follow")

enum class Notice : uint8_t { None, Player, Disabled, Turn, Contact, Alarm };
MORVEK_ENUM_NAMES(Notice, "None", "Player", "Disabled", "Turn", "Contact", "Alarm")

enum class Combat : uint8_t { None, Player, Disabled, CallAid, Chase, Point, Escape, Area, HitAway, FirstAttack };
MORVEK_ENUM_NAMES(Combat, "None", "Player", "Disabled", "CallAid", "Chase", "Point", "Escape", "Area", "HitAway",
                  "FirstAttack")

enum class Search : uint8_t { None, Player, Disabled, Abandon, Investigate, Pursue };
MORVEK_ENUM_NAMES(Search, "None", "Player", "Disabled", "Abandon", "Investigate", "Pursue")

struct Programs {
    Idle idle = Idle::None;
    Notice notice = Notice::None;
    Combat combat = Combat::None;
    Search search = Search::None;

    // Checks the parts in the order idle, notice, combat, search; the first
    // one out of range fails with "Unknown {part} AI program {value}".
    static morvek_assets::Result<Programs> decode(uint16_t word);
    // The program word `decode` reads back.
    constexpr uint16_t word() const {
        return uint16_t(unsigned(idle) | unsigned(notice) << 4 | unsigned(combat) << 8 | unsigned(search) << 12);
    }

    // All four parts None, all Player or all Disabled: no program drives the
    // actor, though the word decodes.
    static constexpr bool no_ai(uint16_t word) { return word == 0x0000 || word == 0x1111 || word == 0x2222; }

    MORVEK_FIELDS(idle, notice, combat, search)
    bool operator==(const Programs&) const = default;
};

}  // namespace morvek_core::ai::programs
