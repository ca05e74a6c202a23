#include "pc/morvek2/native/equipment/selection.h"

namespace morvek_pc::morvek2::native::equipment {

namespace core = morvek_core::morvek2::equipment;

morvek_assets::Result<Selection> Selection::load(const morvek_assets::morvek2::DiscInput&, size_t,
                                                 uint16_t parameter,
                                                 const morvek_core::morvek2::progress::Stock& record) {
    Selection selection;
    selection.state = core::Equipment::create(record.items, false);
    selection.record = record;
    selection.parameter = parameter;
    return selection;
}

std::vector<morvek_core::morvek2::audio::Sound> Selection::step(uint16_t pad,
                                                                const std::optional<campaign::Action>&) {
    state.previous = pad;
    state.done = true;
    state.outcome = core::kConfirmed;
    return {};
}

bool Selection::armour() const { return state.alternate(); }

std::array<uint8_t, core::kItems> Selection::inventory() const { return state.inventory(); }

}  // namespace morvek_pc::morvek2::native::equipment
