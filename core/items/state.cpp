/*
 * Answers three questions about a slot's record: whose it is, which phase number it is in and
 * which routine runs it. The first two visit the variant and choose a branch by type at compile
 * time. The routine comes from a table indexed by variant number, so the table must stay in the
 * order of BehaviorVariant.
 */
#include "core/items/state.h"

namespace morvek_core::items::state {

namespace {

template <class>
inline constexpr bool kOwned = false;
template <size_t N>
inline constexpr bool kOwned<behavior::Owned<N>> = true;

// The processor of each variant number; Empty has none.
constexpr std::array<std::optional<Processor>, kBehaviors> kProcessorOf = {
    std::nullopt,           Processor::Pickup,   Processor::Arrow,     Processor::Gun,
    Processor::Medicine,    Processor::Caltrops, Processor::Smoke,     Processor::Fire,
    Processor::Mine,        Processor::Poison,   Processor::Napalm,    Processor::Breath,
    Processor::Sleep,       Processor::Flute,    Processor::Resurrection, Processor::Rice,
    Processor::Speed,       Processor::Charm,    Processor::Decoy,     Processor::Disguise,
    Processor::Dog,         Processor::Lightning, Processor::Shuriken, Processor::SightShot,
    Processor::Grapple,     Processor::Darts,    Processor::Teleport,
};
// Checks the number of alternatives, not their order: a processor put in the wrong place still
// compiles.
static_assert(std::variant_size_v<BehaviorVariant> == kBehaviors);

}  // namespace

std::optional<size_t> Behavior::owner() const {
    return std::visit(
        [](const auto& b) -> std::optional<size_t> {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, behavior::Empty>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<B, behavior::Pickup>) {
                if (const auto* c = std::get_if<pickup::Collecting>(&b.phase)) return c->collector;
                return b.owner;
            } else {
                return b.owner;
            }
        },
        value);
}

uint16_t Behavior::phase() const {
    return std::visit(
        [](const auto& b) -> uint16_t {
            using B = std::decay_t<decltype(b)>;
            // Has to be if constexpr: Empty and the Owned types have no phase member, so the other
            // branch would not compile for them.
            if constexpr (std::is_same_v<B, behavior::Empty> || kOwned<B>)
                return 0;
            else
                return phase_number(b.phase);
        },
        value);
}

std::optional<Processor> Behavior::processor() const { return kProcessorOf[value.index()]; }

}  // namespace morvek_core::items::state
