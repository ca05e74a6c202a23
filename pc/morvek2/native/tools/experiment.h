// The player and equipment edits of the practice tools: the rows change the
// value the menu shows and queue an `Edit`; the tools' `apply` carries the
// queue out between simulation steps, and `sync` reads the shown values
// back from the world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "assets/result.h"
#include "pc/morvek2/native/content.h"

namespace morvek_pc::debug {
struct Debug;
}
namespace morvek_pc::settings::menu {
class Item;
}
namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::tools::experiment {

// One queued change; the variant's index is the edit's tag.
namespace edit {
struct GodMode {
    bool on = false;
    bool operator==(const GodMode&) const = default;
};
struct Armour {
    bool on = false;
    bool operator==(const Armour&) const = default;
};
struct SightPercent {
    uint16_t percent = 100;
    bool operator==(const SightPercent&) const = default;
};
struct NeverNoticed {
    bool on = false;
    bool operator==(const NeverNoticed&) const = default;
};
struct InventoryAmount {
    uint8_t item = 0;
    uint8_t amount = 0;
    bool operator==(const InventoryAmount&) const = default;
};
struct CarriedBandages {
    uint16_t count = 0;  // 0 to 99
    bool operator==(const CarriedBandages&) const = default;
};
struct UseBandage {
    bool operator==(const UseBandage&) const = default;
};
struct GuardOverride {
    uint8_t idle = 255;
    uint8_t combat = 255;
    size_t actor = 0;
    bool operator==(const GuardOverride&) const = default;
};
}  // namespace edit

using Edit = std::variant<edit::GodMode, edit::Armour, edit::SightPercent, edit::NeverNoticed, edit::InventoryAmount,
                          edit::CarriedBandages, edit::UseBandage, edit::GuardOverride>;

// A row offered to the edits first: true when it was theirs and applied,
// false when it is not theirs. `reset`: the row's reset instead of a step.
morvek_assets::Result<bool> change(debug::Debug& tools, std::vector<Edit>& edits, const settings::menu::Item& item,
                                   int32_t delta, bool reset);
// The shown values from the world; `kind` is the content's tag and
// `session` the gameplay session, absent outside gameplay.
void sync(debug::Debug& tools, Content kind, const Session* session);
// One queued edit carried out on the running session.
morvek_assets::Status apply(const Edit& edit, Session& session);

}  // namespace morvek_pc::morvek2::native::tools::experiment
