#include "tests/support/retail_recording.h"

#include <zlib.h>

#include <algorithm>
#include <variant>

#include "core/game/game.h"
#include "tests/support/files.h"

namespace morvek_test {

using morvek_assets::Bytes;

namespace {

constexpr size_t kRam = size_t(2) << 20;

void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void put_half(Bytes& ram, uint32_t address, uint16_t value) {
    for (uint32_t i = 0; i < 2; ++i) ram[(address + i) & 0x1FFFFF] = uint8_t(value >> (8 * i));
}

}  // namespace

void put_retail_word(Bytes& ram, uint32_t address, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) ram[(address + i) & 0x1FFFFF] = uint8_t(value >> (8 * i));
}

RetailRecording::RetailRecording() : raw_{'M', 'V', 'R', 'U', 'N', '0', '0', '2'} {}

RetailRecording& RetailRecording::record(const RetailHeader& h, const Bytes& payload) {
    put32(raw_, h.size.value_or(uint32_t(56 + payload.size())));
    put32(raw_, h.site);
    put32(raw_, h.field);
    put32(raw_, h.cadence);
    put32(raw_, uint32_t(h.observed));
    put32(raw_, uint32_t(h.observed >> 32));
    put32(raw_, h.clock);
    put32(raw_, h.stage);
    put32(raw_, h.input);
    put32(raw_, h.seed);
    put32(raw_, h.epoch);
    put32(raw_, h.caller);
    raw_.insert(raw_.end(), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});  // reserved
    raw_.insert(raw_.end(), payload.begin(), payload.end());
    return *this;
}

RetailRecording& RetailRecording::snapshot(const RetailHeader& header, Bytes ram, uint32_t clock_address,
                                           uint32_t seed_address) {
    ram.resize(kRam);
    put_retail_word(ram, clock_address, header.clock);
    put_retail_word(ram, seed_address, header.seed);
    return record(header, patches({{0, std::move(ram)}}));
}

RetailRecording& RetailRecording::append(morvek_assets::ByteSpan bytes) {
    raw_.insert(raw_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes RetailRecording::patches(const std::vector<RetailPatch>& list) {
    Bytes out;
    put32(out, uint32_t(list.size()));
    for (const RetailPatch& p : list) {
        put32(out, p.offset);
        put32(out, uint32_t(p.bytes.size()));
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    }
    return out;
}

Bytes RetailRecording::gzip() const {
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, uLong(raw_.size())));
    z.next_in = const_cast<uint8_t*>(raw_.data());
    z.avail_in = uInt(raw_.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool RetailRecording::write(const std::filesystem::path& path) const { return write_bytes(path, gzip()); }

RetailRam RetailRam::of(const morvek_core::game::Game& game) {
    RetailRam r;
    for (const size_t slot : game.roster.live) {
        const auto* actor = game.roster.get(slot);
        r.cursors.emplace_back(actor->map.node, actor->map.row);
    }
    for (size_t i = 0; i < game.misc.objects.size(); ++i)
        if (std::holds_alternative<morvek_assets::misc::kind::Triple>(game.misc.objects[i].kind))
            r.timers.emplace_back(i, game.misc.objects[i].timer);
    const auto& player = game.player_actor();
    std::copy(player.inventory.begin(), player.inventory.end(), r.inventory.begin());
    r.inventory[25] = player.aiming ? 1 : 0;
    r.seed = game.random.seed;
    r.difficulty = uint8_t(game.intelligence.difficulty);
    return r;
}

Bytes RetailRam::paint() const {
    Bytes ram(kRam, 0);
    ram[0x10004] = uint8_t(character);
    ram[0x10006] = uint8_t(layout - 1);
    ram[0x10058] = difficulty;
    ram[0x1005E] = language;
    put_retail_word(ram, 0xC79E0, seed);
    put_retail_word(ram, 0x976E4, kTerrainBase);
    put_half(ram, 0x97724, uint16_t(count.value_or(int16_t(cursors.size()))));
    for (size_t i = 0; i < cursors.size(); ++i) {
        const uint32_t actor = kActors + 0x100 * uint32_t(i);
        put_retail_word(ram, 0xBE7B8 + 4 * uint32_t(i), actor);
        put_retail_word(ram, actor + 0x30, kTerrainBase + uint32_t(cursors[i].first));
        put_retail_word(ram, actor + 0x34, kTerrainBase + uint32_t(cursors[i].second << 4));
    }
    put_half(ram, 0x979A2, armor_worn);
    put_retail_word(ram, 0x88AB4, armor_body);
    put_retail_word(ram, 0x97C60, kPlayer);
    std::copy(inventory.begin(), inventory.end(), ram.begin() + (kPlayer & 0x1FFFFF) + 0xB4);
    for (const auto& [index, timer] : timers)
        put_retail_word(ram, (0xC0970 + 36 * uint32_t(index)) & 0x1FFFFC, uint32_t(timer));
    return ram;
}

}  // namespace morvek_test
