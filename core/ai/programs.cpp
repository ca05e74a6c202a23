#include "core/ai/programs.h"

#include "assets/format.h"

namespace morvek_core::ai::programs {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;

namespace {

// The part of `word` at bit `shift` as the enumeration E, or the message
// naming the part.
template <class E>
Result<E> part(uint16_t word, unsigned shift, std::string_view name) {
    const unsigned value = (word >> shift) & 0xF;
    if (value >= enum_names(E{}).size()) return fail(format("Unknown {} AI program {}", name, value));
    return static_cast<E>(value);
}

}  // namespace

Result<Programs> Programs::decode(uint16_t word) {
    Programs p;
    p.idle = MORVEK_TRY(part<Idle>(word, 0, "idle"));
    p.notice = MORVEK_TRY(part<Notice>(word, 4, "notice"));
    p.combat = MORVEK_TRY(part<Combat>(word, 8, "combat"));
    p.search = MORVEK_TRY(part<Search>(word, 12, "search"));
    return p;
}

}  // namespace morvek_core::ai::programs
