#include "pc/visuals/pack/manifest.h"

#include <array>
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

constexpr std::array<std::string_view, 12> kKeys = {
    "version", "textures",      "recipes",   "surfaces", "water",        "vegetation",
    "motion",  "models",        "model_patches", "materials", "lights", "player_models"};

Status read_object(JsonPull& in, Manifest& manifest) {
    const std::vector<std::string_view> names(kKeys.begin(), kKeys.end());
    std::bitset<kKeys.size()> seen;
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
        if (seen.test(index)) return in.container_error('}', format("duplicate field `{}`", names[index]));
        seen.set(index);
        MORVEK_TRY(in.colon());
        if (index == 0)
            MORVEK_TRY(morvek_assets::codec::read_json(in, manifest.version));
        else
            MORVEK_TRY(in.skip());
    }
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
