/*
 * Converts a state from an action number and to and from its name, binary and JSON forms. All of
 * them rest on the variant index, which doubles as the position in the name table, with the index
 * after the last name standing for a carried number. Both readers change the state only once their
 * input has been read successfully, so a failed read leaves the old value.
 */
#include "core/actor/state.h"

#include <array>
#include <string_view>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/format.h"
#include "assets/wrap.h"

namespace morvek_core::actor::state {

namespace codec = morvek_assets::codec;
namespace wrap = morvek_assets::wrap;

namespace {

// Must follow the order of State::Named, because the position is cast straight to the enum and
// back.
constexpr std::array<std::string_view, State::kNamed> kNames = {
    "Normal", "Action", "Walk",     "Swim",        "Grapple",     "Engage",  "Chase",   "Attack", "Transition",
    "Jump",   "Hang",   "Crouch",   "Wall",        "CeilingHang", "AimShuriken", "UseItem", "Damaged", "Dead",
};

// The JSON form of the carried state.
struct UnsupportedForm {
    static constexpr std::string_view json_name = "State";
    static constexpr bool json_deny_unknown = true;
    int16_t Unsupported = 0;
    MORVEK_FIELDS(Unsupported)
};

std::optional<State::Named> named_of(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<State::Named>(i);
    return std::nullopt;
}

}  // namespace

// The shift keeps the sign: 0x0804 gives 8, Transition, while -256 gives -1.
State State::from_motion(int16_t action) {
    const int16_t n = wrap::to_i16(wrap::sar32(action, 8));
    // The unsigned cast turns a negative number into a large one, so -1 becomes 65535 and one
    // comparison rejects both ends.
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
    // Stays 0 for a named state, which equality relies on.
    int16_t number = 0;
    if (index == kNamed) MORVEK_TRY(codec::read(r, number));
    variant_ = uint8_t(index);
    number_ = number;
    return {};
}

nlohmann::ordered_json State::json_write() const {
    if (is_unsupported()) return codec::Json::object({{"Unsupported", number_}});
    return codec::Json(std::string(kNames[variant_]));
}

morvek_assets::Status State::json_pull(codec::JsonPull& in) {
    // A leading quote selects the named form; anything else is read as the object form.
    if (in.peek() == uint8_t('"')) {
        const std::string_view name = MORVEK_TRY(in.string());
        const auto named = named_of(name);
        if (!named) {
            std::vector<std::string_view> names(kNames.begin(), kNames.end());
            // The name table lacks this variant, so it is added for the error's list of accepted
            // names.
            names.push_back("Unsupported");
            return in.error(morvek_assets::format("unknown variant `{}`, {}", name, codec::expected_one_of(names)));
        }
        *this = State(*named);
        return {};
    }
    UnsupportedForm form;
    MORVEK_TRY(codec::read_json(in, form));
    *this = unsupported(form.Unsupported);
    return {};
}

}  // namespace morvek_core::actor::state
