/*
 * Passes frames through the shared codec to and from bytes, and starts the motions an AI decision
 * asks for.
 */
#include "core/morvek2/world/frame.h"

#include "assets/codec.h"
#include "assets/wrap.h"

namespace morvek_core::morvek2::world::frame {

void Frame::append_to(std::vector<uint8_t>& out) const {
    morvek_assets::codec::Writer writer;
    // Moving the buffer in keeps its earlier bytes in front without copying them; `out` has its
    // contents back only after the last line.
    writer.bytes = std::move(out);
    morvek_assets::codec::write(writer, *this);
    out = std::move(writer.bytes);
}

std::vector<uint8_t> Frame::encode() const { return morvek_assets::codec::encode(*this); }

morvek_assets::Result<Frame> Frame::decode(std::span<const uint8_t> bytes) {
    return morvek_assets::codec::decode<Frame>(bytes);
}

morvek_assets::Result<bool> Voices::action(actor::Actor& actor, uint16_t motion) {
    const auto change = MORVEK_TRY(actor.change_motion(morvek_assets::wrap::to_i16(motion), 2, resources));
    return change.has_value();
}

}  // namespace morvek_core::morvek2::world::frame
