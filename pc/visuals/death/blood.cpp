#include "pc/visuals/death/blood.h"

#include "pc/visuals/interpolation.h"

namespace morvek_pc::visuals::death::blood {

namespace {

using morvek_core::effects::Effects;

// A record attached to the presented coordinate, which the replay's own
// blood replaces.
bool replaced(const std::optional<size_t>& link, const Presented* shown) {
    return shown != nullptr && link.has_value() && uint64_t(*link) == shown->coordinate;
}

template <typename Record>
std::vector<const Record*> merged(const std::vector<Record>& game, const Presented* shown,
                                  const std::vector<Record> Effects::*list) {
    std::vector<const Record*> out;
    out.reserve(game.size() + (shown != nullptr ? (shown->effects.*list).size() : 0));
    for (const Record& record : game) {
        if (!replaced(record.link, shown)) out.push_back(&record);
    }
    if (shown != nullptr) {
        for (const Record& record : shown->effects.*list) out.push_back(&record);
    }
    return out;
}

}  // namespace

const Presented* presented(const interpolation::Frame* frame) {
    if (frame == nullptr || !frame->presented.has_value()) return nullptr;
    return frame->presented->get();
}

std::vector<const morvek_core::effects::Billboard*> billboards(const Effects& effects,
                                                               const interpolation::Frame* frame) {
    return merged(effects.billboards, presented(frame), &Effects::billboards);
}

std::vector<const morvek_core::effects::Drawing*> drawings(const Effects& effects, const interpolation::Frame* frame) {
    return merged(effects.drawings, presented(frame), &Effects::drawings);
}

std::vector<const morvek_core::effects::Effect*> slots(const Effects& effects, const interpolation::Frame* frame) {
    const Presented* shown = presented(frame);
    std::vector<const morvek_core::effects::Effect*> out;
    out.reserve(shown != nullptr ? 2 * kWatched : kWatched);
    for (size_t i = 0; i < kWatched; ++i) {
        const bool held = i < effects.slots.size() && effects.slots[i].has_value();
        const bool hidden = i < effects.links.size() && replaced(effects.links[i], shown);
        out.push_back(held && !hidden ? &*effects.slots[i] : nullptr);
    }
    if (shown != nullptr) {
        const auto& own = shown->effects.slots;
        for (size_t i = 0; i < kWatched; ++i) out.push_back(i < own.size() && own[i].has_value() ? &*own[i] : nullptr);
    }
    return out;
}

}  // namespace morvek_pc::visuals::death::blood
