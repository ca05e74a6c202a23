/*
 * Takes a length-prefixed text out of a binary record as a view, without a copy, and supplies the
 * shared error for text that does not parse.
 */
#include "pc/savestate/json.h"

namespace morvek_pc::savestate::json {

morvek_assets::Result<std::string_view> read_text(morvek_assets::codec::Reader& r) {
    const uint64_t length = MORVEK_TRY(r.varint(64));
    // Compared at 64 bits before the cast to size_t, which could shorten a huge length.
    if (length > r.remaining()) return morvek_assets::codec::ended_early();
    const auto bytes = MORVEK_TRY(r.raw(size_t(length)));
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!morvek_assets::codec::utf8_valid(std::string(text))) return morvek_assets::codec::invalid_text();
    return text;
}

morvek_assets::Error invalid_json() { return morvek_assets::fail("Binary record holds text that is not valid JSON for its field"); }

}  // namespace morvek_pc::savestate::json
