#include "core/actor/state.h"

#include <array>
#include <string_view>

#include "assets/codec.h"
#include "assets/format.h"
#include "assets/wrap.h"

namespace morvek_core::actor::state {

namespace codec = morvek_assets::codec;
namespace wrap = morvek_assets::wrap;

namespace {

constexpr std::array<std::string_view, State::kNamed> kNames = {
    "Normal", "Action", "Walk",     "Swim",        "Grapple",     "Engage",  "Chase",   "Attack", "Transition",
    "Jump",   "Hang",   "Crouch",   "Wall",        "CeilingHang", "AimShuriken", "UseItem", "Damaged", "Dead",
};

}  // namespace

State State::from_motion(int16_t action) {
    const int16_t n = wrap::to_i16(wrap::sar32(action, 8));
    if (uint16_t(n) < kNamed) return State(static_cast<Named>(n));
    return unsupported(n);
}

std::string State::name() const {
    if (is_unsupported()) return morvek_assets::format("Unsupported({})", number_);
    return std::string(kNames[variant_]);
}

void State::codec_write(codec::Writer& w) const {
    w.varint(variant_);
    if (is_unsupported()) codec::write(w, number_);
}

morvek_assets::Status State::codec_read(codec::Reader& r) {
    const uint64_t index = MORVEK_TRY(r.varint(64));
    if (index >= kVariants) return codec::unknown_variant(index);
    int16_t number = 0;
    if (index == kNamed) MORVEK_TRY(codec::read(r, number));
    variant_ = uint8_t(index);
    number_ = number;
    return {};
}

}  // namespace morvek_core::actor::state
