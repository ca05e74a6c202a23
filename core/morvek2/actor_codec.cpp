/*
 * Reads and writes parts of an actor in binary and JSON form. A state travels as its index, and an
 * optional override as a presence byte followed by its value. The codec of the whole actor comes
 * from the macro at the end. Readers reject an unknown index or presence byte before they store
 * anything.
 */
#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/morvek2/actor.h"

namespace morvek_core::morvek2::actor {

namespace codec = morvek_assets::codec;

void State::codec_write(codec::Writer& w) const { w.varint(value_); }

Status State::codec_read(codec::Reader& r) {
    const uint64_t index = MORVEK_TRY(r.varint(64));
    if (index >= kCount) return codec::unknown_variant(index);
    value_ = static_cast<Value>(index);
    return {};
}

nlohmann::ordered_json State::json_write() const { return codec::Json(std::string(name())); }

void OwnedOverride::codec_write(codec::Writer& w) const {
    w.byte(value_ ? 1 : 0);
    if (value_) codec::write(w, *value_);
}

Status OwnedOverride::codec_read(codec::Reader& r) {
    const uint8_t present = MORVEK_TRY(r.byte());
    if (present > 1) return codec::bad_byte("option", present);
    if (present == 0) {
        value_.reset();
        return {};
    }
    MORVEK_TRY(codec::claim_allocation(r, sizeof(Override)));
    auto value = std::make_unique<Override>();
    MORVEK_TRY(codec::read(r, *value));
    // Stored only after the whole value was read, so a failed read keeps the old override.
    value_ = std::move(value);
    return {};
}

nlohmann::ordered_json OwnedOverride::json_write() const {
    return value_ ? codec::to_json(*value_) : codec::Json(nullptr);
}

MORVEK_CODEC_COMPILE(Actor)

}  // namespace morvek_core::morvek2::actor
