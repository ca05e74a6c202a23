/*
 * Reads pack.json in one pass, sending each key's value to the Manifest field at the same
 * position. Keys may come in any order, but the list of field names and the visit of the fields
 * must agree in theirs.
 */
#include "pc/visuals/pack/manifest.h"

#include <bitset>
#include <string_view>

#include "assets/format.h"
#include "assets/json_read.h"

namespace morvek_pc::visuals::pack {

using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::codec::JsonPull;

namespace {

// Each key read into its field.
Status read_section(JsonPull& in, Manifest& manifest, size_t index) {
    Status status;
    size_t i = 0;
    // Visits all fields and reads just the one whose position equals index.
    Manifest::fields(manifest, [&](const char*, auto& field) {
        if (i++ == index) status = morvek_assets::codec::read_json(in, field);
    });
    return status;
}

Status read_object(JsonPull& in, Manifest& manifest) {
    const auto& names = morvek_assets::codec::detail::field_names<Manifest>();
    // One bit for each of the twelve Manifest fields; a field added there needs a wider set, since
    // test and set throw beyond the end.
    std::bitset<12> seen;
    if (in.peek() != '{') return in.invalid_type("struct Manifest");
    MORVEK_TRY(in.enter());
    in.bump();
    bool first = true;
    while (true) {
        const auto key = MORVEK_TRY(in.next_key(first));
        if (!key) break;
        size_t index = 0;
        while (index < names.size() && names[index] != *key) ++index;
        if (index == names.size())
            return in.container_error(
                '}', format("unknown field `{}`, {}", *key, morvek_assets::codec::expected_one_of(names)));
        // Tested before the value is read, so a second section cannot overwrite or mix with the
        // first.
        if (seen.test(index)) return in.container_error('}', format("duplicate field `{}`", names[index]));
        seen.set(index);
        MORVEK_TRY(in.colon());
        MORVEK_TRY(read_section(in, manifest, index));
    }
    // Bit 0 is "version" because that field is declared first.
    if (!seen.test(0)) return in.container_error('}', "missing field `version`");
    in.leave();
    return in.end_object();
}

}  // namespace

Result<Manifest> Manifest::read(std::span<const uint8_t> bytes) {
    JsonPull in(bytes);
    Manifest manifest;
    MORVEK_TRY(read_object(in, manifest));
    MORVEK_TRY(in.finish());
    return manifest;
}

}  // namespace morvek_pc::visuals::pack
