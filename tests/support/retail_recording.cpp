/*
 * Builds recordings and replay tapes by running the project's own game cores and writing their
 * state into an image of console memory. RetailRecording collects raw records and compresses them,
 * and the painters lay game state out at fixed addresses. The two mirror runs step a game, repaint
 * the image at the start and end of each update and record the bytes that changed. A patch is a
 * difference from the image before it, so records must keep their order and the latest image must
 * be carried forward. The kit functions at the end make tapes from the same update calls without
 * an image.
 */
#include "tests/support/retail_recording.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <variant>

#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/layout.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/actor.h"
#include "core/drawing.h"
#include "core/game/game.h"
#include "core/items/state.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/move_bodies/events.h"
#include "core/morvek2/world/step.h"
#include "core/morvek2/world/world.h"
#include "pc/retail/compare.h"
#include "pc/retail/tape.h"
#include "tests/support/files.h"

namespace morvek_test {

using morvek_assets::Bytes;

namespace {

// 2 MiB, or 0x200000 bytes. The address mask 0x1FFFFF used below is the last offset of an image
// this size, so a masked address stays inside it.
constexpr size_t kRam = size_t(2) << 20;

void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

// Low byte first. The mask drops the segment bits, so 0x800976E4 and 0x976E4 reach the same byte,
// and it needs `ram` to have its full size already.
void put_retail_half(Bytes& ram, uint32_t address, uint16_t value) {
    for (uint32_t i = 0; i < 2; ++i) ram[(address + i) & 0x1FFFFF] = uint8_t(value >> (8 * i));
}

void put_retail_word(Bytes& ram, uint32_t address, uint32_t value) {
    for (uint32_t i = 0; i < 4; ++i) ram[(address + i) & 0x1FFFFF] = uint8_t(value >> (8 * i));
}

RetailRecording::RetailRecording() : raw_{'M', 'V', 'R', 'U', 'N', '0', '0', '2'} {}

// The header is twelve words and eight reserved bytes, 56 in all, and the size counts it too: a
// 12-byte payload gives 68. A size set in the header is written as it is, even if it disagrees
// with the payload.
RetailRecording& RetailRecording::record(const RetailHeader& h, const Bytes& payload) {
    put32(raw_, h.size.value_or(uint32_t(56 + payload.size())));
    put32(raw_, h.site);
    put32(raw_, h.field);
    put32(raw_, h.cadence);
    // The 64-bit count goes out as two words, low half first.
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
    // `ram` is this function's own copy. Clock and seed are overwritten from the header so that
    // image and header agree, and the caller's image does not see those two writes.
    ram.resize(kRam);
    put_retail_word(ram, clock_address, header.clock);
    put_retail_word(ram, seed_address, header.seed);
    // A single patch at offset 0 covers the whole image, so a snapshot depends on no earlier
    // record.
    return record(header, patches({{0, std::move(ram)}}));
}

RetailRecording& RetailRecording::append(morvek_assets::ByteSpan bytes) {
    raw_.insert(raw_.end(), bytes.begin(), bytes.end());
    return *this;
}

// A count, then offset, length and bytes for each patch. One patch of two bytes takes 4 + 8 + 2 =
// 14 bytes, and an empty list is four zero bytes.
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
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives room for the worst case, so the single Z_FINISH call below can complete;
    // the buffer is then cut to the bytes really written.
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
    // Cursors follow the live list's order, not roster ids, because `paint` places them by
    // position.
    for (const size_t slot : game.roster.live) {
        const auto* actor = game.roster.get(slot);
        r.cursors.emplace_back(actor->map.node, actor->map.row);
    }
    // Only Triple objects have their timer taken, and each keeps its index in the full object
    // list, which decides its address in `paint`.
    for (size_t i = 0; i < game.misc.objects.size(); ++i)
        if (std::holds_alternative<morvek_assets::misc::kind::Triple>(game.misc.objects[i].kind))
            r.timers.emplace_back(i, game.misc.objects[i].timer);
    const auto& player = game.player_actor();
    std::copy(player.inventory.begin(), player.inventory.end(), r.inventory.begin());
    // Entry 25 follows the item counts and holds the aiming flag. Painted from +0xB4 it lands at
    // +0xCD, where RetailMirror writes the same flag. It is set after the copy so that the copy
    // can't overwrite it.
    r.inventory[25] = player.aiming ? 1 : 0;
    r.seed = game.random.seed;
    r.difficulty = uint8_t(game.intelligence.difficulty);
    return r;
}

Bytes RetailRam::paint() const {
    Bytes ram(kRam, 0);
    ram[0x10004] = uint8_t(character);
    // Layouts count from 1 here and from 0 in memory: layout 1 is stored as 0.
    ram[0x10006] = uint8_t(layout - 1);
    ram[0x10058] = difficulty;
    ram[0x1005E] = language;
    put_retail_word(ram, 0xC79E0, seed);
    put_retail_word(ram, 0x976E4, kTerrainBase);
    // A `count` set by the test replaces the real number of cursors, so the two can be made to
    // differ.
    put_retail_half(ram, 0x97724, uint16_t(count.value_or(int16_t(cursors.size()))));
    for (size_t i = 0; i < cursors.size(); ++i) {
        const uint32_t actor = kActors + 0x100 * uint32_t(i);
        put_retail_word(ram, 0xBE7B8 + 4 * uint32_t(i), actor);
        put_retail_word(ram, actor + 0x30, kTerrainBase + uint32_t(cursors[i].first));
        // The node is added to the base as a byte offset, while the row is scaled by 16: row 3
        // points at the base + 0x30.
        put_retail_word(ram, actor + 0x34, kTerrainBase + uint32_t(cursors[i].second << 4));
    }
    put_retail_half(ram, 0x979A2, armor_worn);
    put_retail_word(ram, 0x88AB4, armor_body);
    put_retail_word(ram, 0x97C60, kPlayer);
    // This copy bypasses the put helpers, so the player's address has to be masked by hand.
    std::copy(inventory.begin(), inventory.end(), ram.begin() + (kPlayer & 0x1FFFFF) + 0xB4);
    for (const auto& [index, timer] : timers)
        put_retail_word(ram, (0xC0970 + 36 * uint32_t(index)) & 0x1FFFFC, uint32_t(timer));
    return ram;
}

namespace {

void put_byte(Bytes& ram, uint32_t address, uint8_t value) { ram[address & 0x1FFFFF] = value; }

// Three words, twelve bytes. Use put_s3 for packed halves, which take six; the wider form would
// run over the neighbouring fields.
template <class V>
void put_v3(Bytes& ram, uint32_t address, const V& v) {
    put_retail_word(ram, address, uint32_t(v.x));
    put_retail_word(ram, address + 4, uint32_t(v.y));
    put_retail_word(ram, address + 8, uint32_t(v.z));
}

template <class A>
void put_s3(Bytes& ram, uint32_t address, const A& v) {
    for (uint32_t k = 0; k < 3; ++k) put_retail_half(ram, address + 2 * k, uint16_t(v[k]));
}

// Nine halves fill 18 bytes row by row, two bytes are left untouched, and the translation starts
// at 20. A matrix is thus 32 bytes, which is why a coordinate's second frame at +0x24 directly
// follows the one at +4.
void put_matrix(Bytes& ram, uint32_t address, const morvek_core::math::Matrix& m) {
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c) put_retail_half(ram, address + 2 * (3 * r + c), uint16_t(m.rotation[r][c]));
    put_v3(ram, address + 20, m.translation);
}

// A coordinate record: flags word, local frame at +4, cached frame at +0x24.
void put_coordinate(Bytes& ram, uint32_t address, const morvek_core::scene::Model& model) {
    put_retail_word(ram, address, model.tick == 0 ? 0 : 1);
    put_matrix(ram, address + 4, model.local);
    put_matrix(ram, address + 0x24, model.world);
}

// Writes the fields common to live items first, then those of the item's processor. Fields that
// don't apply are not cleared, so they keep what the image held from earlier paints.
void paint_item(const morvek_core::game::Game& game, Bytes& ram, size_t i) {
    namespace state = morvek_core::items::state;
    using morvek_core::items::Processor;
    const auto& item = game.items.items[i];
    const uint32_t j = RetailMirror::item(i);
    const size_t variant = item.behavior.value.index();
    // The behavior's variant index picks the procedure, so kProcedures must stay in the order of
    // the variant's alternatives.
    put_retail_word(ram, j + 0x0C, morvek_pc::retail::compare::kProcedures[variant]);
    // The first alternative gets its procedure word and nothing else.
    if (variant == 0) return;
    // The owner word has three forms: 1 when the item has no owner, 0 when its owner is no longer
    // in the live list, and otherwise the address of the owner's actor record. The address comes
    // from the owner's live position, as in `RetailMirror::paint`.
    uint32_t owner = 1;
    if (const auto slot = item.owner()) {
        owner = 0;
        for (size_t p = 0; p < game.roster.live.size(); ++p)
            if (game.roster.live[p] == *slot) owner = RetailMirror::actor(p);
    }
    put_retail_word(ram, j, owner);
    put_retail_word(ram, j + 0x08, uint32_t(item.kind));
    put_retail_word(ram, j + 0x54, item.source_mode());
    put_retail_half(ram, j + 0x1C, uint16_t(item.collision.size));
    put_retail_word(ram, j + 0x14, uint32_t(int32_t(item.collision.class_)));
    put_retail_word(ram, j + 0x18, item.collision.paused ? 1 : 0);
    put_retail_half(ram, j + 0x1E, uint16_t(item.collision.offset_y));
    const uint32_t model = RetailMirror::kItemModels + 0x40 * uint32_t(i);
    put_retail_word(ram, j + 0x10, model);
    // A model index past the scene's end leaves the old matrix bytes in place.
    if (item.model < game.scene.models.size()) put_matrix(ram, model + 4, game.scene.models[item.model].local);
    const auto rolling = [&] {
        put_s3(ram, j + 0x24, item.rolling.velocity);
        put_byte(ram, j + 0x2A, uint8_t(item.rolling.status));
    };
    // An arc and a rolling body use overlapping bytes: the start vector covers +0x20 to +0x2B, and
    // the rolling velocity and status lie at +0x24 to +0x2A. Exactly one of them may be written.
    const auto flight = [&] {
        put_retail_word(ram, j + 0x48, item.flight.is_rolling() ? 1 : 0);
        if (const auto* arc = std::get_if<morvek_core::items::flight::Arc>(&item.flight.value)) {
            put_v3(ram, j + 0x20, arc->start);
            put_v3(ram, j + 0x2C, arc->end);
            put_v3(ram, j + 0x38, arc->control);
            put_byte(ram, j + 0x44, arc->count);
            put_byte(ram, j + 0x45, arc->total);
        } else {
            rolling();
        }
    };
    const auto processor = item.processor();
    if (!processor) return;
    // The same count sits at a different offset per processor, such as +0x2C for pickups, +0x50
    // for shuriken and +0x4C for arrows, so a processor moved to another case changes its layout.
    switch (*processor) {
        case Processor::Pickup:
        case Processor::Smoke:
        case Processor::Fire:
        case Processor::Mine:
        case Processor::Decoy:
            rolling();
            put_byte(ram, j + 0x2C, item.count);
            break;
        case Processor::Caltrops:
        case Processor::Dog: rolling(); break;
        case Processor::Poison:
            rolling();
            put_retail_half(ram, j + 0x34, uint16_t(item.poison.remaining));
            break;
        case Processor::Shuriken:
        case Processor::Darts:
            flight();
            put_byte(ram, j + 0x50, item.count);
            break;
        case Processor::Arrow:
            flight();
            put_byte(ram, j + 0x4C, item.count);
            break;
        case Processor::Gun:
            // Only the two Aimed phases carry a target. In any other phase the target's bytes keep
            // their earlier value.
            if (const auto* gun = item.behavior.get<state::Used<state::Gun>>()) {
                if (const auto* p0 = std::get_if<state::gun::Aimed<0>>(&gun->phase)) put_v3(ram, j + 0x20, p0->target);
                if (const auto* p1 = std::get_if<state::gun::Aimed<1>>(&gun->phase)) put_v3(ram, j + 0x20, p1->target);
            }
            break;
        case Processor::Napalm:
        case Processor::Sleep:
            put_s3(ram, j + 0x20, item.napalm.velocity);
            put_byte(ram, j + 0x28, item.napalm.count);
            break;
        case Processor::Charm:
            if (const auto* charm = item.behavior.get<state::Used<state::Charm>>())
                if (const auto* on = std::get_if<state::charm::Protecting>(&charm->phase))
                    put_retail_half(ram, j + 0x20, on->remaining);
            break;
        case Processor::Lightning:
            put_v3(ram, j + 0x20, item.lightning.start);
            put_s3(ram, j + 0x30, item.lightning.rotation);
            put_byte(ram, j + 0x38, item.count);
            break;
        default: break;
    }
}

}  // namespace

// Paints over the image it is given rather than starting from zeros. Bytes it doesn't know, such
// as the character and language that `RetailRam::paint` set, survive, and comparing two paints
// shows just what the game changed.
void RetailMirror::paint(const morvek_core::game::Game& game, Bytes& ram) {
    ram.resize(kRam);
    // The game's words and statistics.
    put_retail_word(ram, 0x976B0, uint32_t(game.clock));
    put_retail_word(ram, 0xC79E0, game.random.seed);
    put_retail_half(ram, 0x979A2, game.combat.armor ? 1 : 0);
    put_retail_half(ram, 0x97724, uint16_t(game.roster.live.size()));
    const auto& s = game.statistics;
    // The order here is the order in memory, one half each: `found`, which comes from the
    // intelligence state, is second and goes to 0x97C6E.
    const std::array<int16_t, 7> statistics = {s.criticals, game.intelligence.found, s.murders, s.friend_hits,
                                               s.bosses, s.enemies, s.citizens};
    for (uint32_t k = 0; k < statistics.size(); ++k) put_retail_half(ram, 0x97C6C + 2 * k, uint16_t(statistics[k]));

    // Camera, controller, HUD, events, drawing.
    const auto& camera = game.camera;
    // Two records 0x10 apart, each with six halves; the last four bytes of each are not touched.
    for (uint32_t k = 0; k < 2; ++k) {
        const auto& m = camera.smoothing_state()[k];
        const std::array<int16_t, 6> words = {m.shift, m.acceleration, m.speed, m.before[0], m.before[1], m.before[2]};
        for (uint32_t w = 0; w < 6; ++w) put_retail_half(ram, 0x89F10 + 0x10 * k + 2 * w, uint16_t(words[w]));
    }
    put_v3(ram, 0xB8080, camera.position);
    put_v3(ram, 0xB808C, camera.reference);
    put_v3(ram, 0x89EF0, camera.target);
    put_matrix(ram, 0xC6520, camera.view);
    put_retail_word(ram, 0x89F04, camera.mode);
    put_retail_half(ram, 0x89F08, uint16_t(camera.direction[0]));
    put_retail_half(ram, 0x89F0A, uint16_t(camera.direction[1]));
    put_retail_half(ram, 0x97F40, uint16_t(game.activation.raw_budget));
    put_retail_half(ram, 0x97F44, uint16_t(game.activation.budget));
    const auto& ai = game.intelligence;
    // Any state other than Off and Nearby becomes -1, stored as 0xFFFF.
    const int16_t halt = ai.action_halt == morvek_core::ai::Halt::Off      ? 0
                         : ai.action_halt == morvek_core::ai::Halt::Nearby ? 1
                                                                            : -1;
    put_retail_half(ram, 0x979B8, uint16_t(halt));
    put_retail_word(ram, 0x979C0, uint32_t(ai.alert));
    put_retail_word(ram, 0x979C4, uint32_t(ai.strain));
    put_retail_word(ram, 0x979BC, uint32_t(ai.attack_clock));
    put_retail_half(ram, 0x979DE, uint16_t(ai.death_index));
    put_retail_half(ram, 0x97B1E, game.hud.selected ? uint16_t(*game.hud.selected) : uint16_t(0xFFFF));
    put_retail_half(ram, 0x97B20, uint16_t(game.hud.cursor));
    put_retail_half(ram, 0x97F68, game.hud.strain_phase);
    put_retail_word(ram, 0x97C64, uint32_t(game.events.time));
    // The packet pointer inside the second buffer.
    put_retail_half(ram, 0x976A4, 1);
    // The sum starts at 0x800A8040; with `drawing.bytes` at 0x100 the word is 0x800A8140.
    put_retail_word(ram, 0xC6578, 0x80098040 + 0x10000 + game.drawing.bytes);
    put_retail_word(ram, 0x976B8, game.drawing.sampled);

    // Collision slots.
    put_retail_half(ram, 0x976EC, uint16_t(game.collision.used));
    for (size_t i = 0; i < game.collision.used; ++i) {
        const auto& box = game.collision.slots[i];
        const uint32_t b = slot(i);
        put_v3(ram, b, box.position);
        put_s3(ram, b + 0x10, box.offset);
        put_s3(ram, b + 0x18, box.extent);
        put_retail_half(ram, b + 0x16, uint16_t(box.contact_count));
        put_retail_half(ram, b + 0x1E, uint16_t(box.kind));
        // At most 80 contact bytes are written, or fewer if the box holds fewer, so they end
        // before +0x74.
        for (uint32_t k = 0; k < 80 && k < box.contacts.size(); ++k) put_byte(ram, b + 0x24 + k, box.contacts[k]);
    }

    // Actors.
    put_retail_word(ram, 0x976E4, RetailRam::kTerrainBase);
    put_retail_word(ram, 0x976E8, kSecondTerrainBase);
    // `i` is the position in the live list and `id` the roster slot. Addresses come from the
    // position, so when the live list shifts, an actor's record moves with it.
    for (size_t i = 0; i < game.roster.live.size(); ++i) {
        const size_t id = game.roster.live[i];
        const auto& a = *game.roster.get(id);
        const uint32_t r = actor(i);
        put_retail_word(ram, 0xBE7B8 + 4 * uint32_t(i), r);
        if (id == game.player) put_retail_word(ram, 0x97C60, r);
        put_retail_half(ram, r, uint16_t(a.kind));
        put_retail_half(ram, r + 2, uint16_t(a.status.number()));
        put_retail_half(ram, r + 4, a.attribute);
        put_retail_half(ram, r + 8, uint16_t(a.health));
        // Position, rotation and motion live in blocks of their own; the actor record holds their
        // addresses, and both pointer and block are written on each paint.
        put_retail_word(ram, r + 0x38, position(i));
        put_v3(ram, position(i), a.position);
        put_retail_word(ram, r + 0x3C, rotation(i));
        put_s3(ram, rotation(i), a.rotation);
        put_s3(ram, r + 0x40, a.velocity);
        put_v3(ram, r + 0x48, a.previous);
        put_retail_word(ram, r + 0x5C, motion(i));
        put_retail_half(ram, motion(i), uint16_t(a.motion.action));
        put_retail_half(ram, motion(i) + 2, uint16_t(a.motion.count));
        put_retail_half(ram, motion(i) + 4, uint16_t(a.motion.loops));
        put_retail_word(ram, r + 0x20, uint32_t(a.map.level));
        put_retail_word(ram, r + 0x24, uint32_t(a.map.height));
        put_retail_half(ram, r + 0x28, a.map.attributes);
        put_byte(ram, r + 0x2C, a.map.walls);
        put_byte(ram, r + 0x2E, a.map.lower);
        put_byte(ram, r + 0x2F, a.map.higher);
        // Actors of kind 0x85 have their terrain cursors counted from the second base. The same
        // node with the wrong base would point into other terrain.
        const uint32_t base = a.kind == 0x85 ? kSecondTerrainBase : RetailRam::kTerrainBase;
        put_retail_word(ram, r + 0x30, base + uint32_t(a.map.node));
        put_retail_word(ram, r + 0x34, base + uint32_t(a.map.row << 4));
        put_retail_half(ram, r + 0x10, a.pad.held);
        put_retail_half(ram, r + 0x12, a.pad.previous);
        put_retail_half(ram, r + 0x14, a.pad.trigger);
        put_retail_half(ram, r + 0x16, uint16_t(a.pad.time));
        for (uint32_t k = 0; k < 4; ++k) put_retail_half(ram, r + 0x18 + 2 * k, a.pad.stream[k]);
        put_retail_word(ram, r + 0xB0, a.pad.hold_counter);
        for (uint32_t k = 0; k < 25; ++k) put_byte(ram, r + 0xB4 + k, a.inventory[k]);
        put_byte(ram, r + 0xCD, a.aiming ? 1 : 0);
        put_retail_word(ram, r + 0x80, uint32_t(a.brain.chase[0]));
        put_retail_word(ram, r + 0x84, uint32_t(a.brain.chase[1]));
        put_byte(ram, r + 0x88, a.brain.mode);
        put_byte(ram, r + 0x89, a.brain.flag);
        put_byte(ram, r + 0x8A, a.brain.count);
        put_byte(ram, r + 0x8B, a.brain.timer);
        // Coordinates: the root record, its part array at +0x70, the parts.
        put_retail_word(ram, r + 0x58, root(i));
        // The root's word at +0x68 points to +0x70 of the same record, where the part addresses
        // are listed. The coordinate itself takes 0x44 bytes, so it stays clear of both.
        put_retail_word(ram, root(i) + 0x68, root(i) + 0x70);
        if (a.root_model < game.scene.models.size()) put_coordinate(ram, root(i), game.scene.models[a.root_model]);
        for (size_t k = 0; k < a.models.size(); ++k) {
            put_retail_word(ram, root(i) + 0x70 + 4 * uint32_t(k), part(i, k));
            if (a.models[k] < game.scene.models.size()) put_coordinate(ram, part(i, k), game.scene.models[a.models[k]]);
        }
    }

    // Items.
    for (size_t i = 0; i < game.items.items.size(); ++i) paint_item(game, ram, i);
}

// Lists the spans of `after` that differ from `before`, which must be at least as long.
// Differences less than 64 equal bytes apart share a patch: changes at 10 and 40 give one of 31
// bytes, while changes at 10 and 100 give two of one byte.
std::vector<RetailPatch> changed_ranges(const Bytes& before, const Bytes& after) {
    std::vector<RetailPatch> out;
    size_t i = 0;
    while (i < after.size()) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        size_t same = 0;
        for (size_t k = end; k < after.size() && same < 64; ++k) {
            if (before[k] == after[k]) {
                ++same;
            } else {
                same = 0;
                // `end` moves only on a difference, so the equal bytes that close a run are not
                // part of the patch.
                end = k + 1;
            }
        }
        out.push_back({uint32_t(i), Bytes(after.begin() + i, after.begin() + end)});
        i = end;
    }
    return out;
}

// Runs the game from `start` and returns the recording, the pads used, the last field and the
// final image. `ram` is the image as of the last record, and each new record is the difference
// from it.
MirrorRun mirror_run(const morvek_assets::game::GameAssets& assets, const RetailRam& start,
                     const MirrorOptions& options) {
    const uint32_t stage = options.stage;
    uint32_t epoch = options.epoch;
    const auto step = static_cast<morvek_core::drawing::Step>(options.cadence);
    using morvek_pc::retail::tape::Initial;
    MirrorRun run;
    // The boundary: the capture's locations, then the state the check
    // compares the rebuilt game with.
    Bytes ram = start.paint();
    morvek_pc::retail::observation::Ram image;
    // The initial state is captured from the painted image rather than taken from `start`
    // directly, so the game is rebuilt from the same bytes the recording opens with.
    std::copy(ram.begin(), ram.end(), image.image().begin());
    const morvek_pc::retail::observation::Observation boundary{.stage = stage, .seed = start.seed, .epoch = epoch};
    Initial initial = Initial::capture(boundary, image).value();
    morvek_core::game::Game game = initial.load(assets).value();
    // The console counts every update: the mirror paints each one's own
    // total, whatever the loaded game was set to count.
    game.drawing.counting.every_update = true;
    initial.capture_sounds(game, image);
    RetailMirror::paint(game, ram);
    uint32_t field = 100;
    uint64_t observed = 0;
    run.recording.snapshot({.site = 0x8004DF58, .field = field, .observed = observed++, .stage = stage,
                            .seed = start.seed, .epoch = epoch},
                           ram);
    for (size_t u = 0; u < options.updates; ++u) {
        // Closing-tail updates use an empty pad and are neither recorded nor counted in `u`. What
        // they change shows up in the patch of the next begin record.
        while (game.cinematic.tail != 0) {
            if (game.begin_update(0, morvek_core::drawing::Step::Normal, false).value()) {
                EXPECT_TRUE(game.finish_recorded_update(true).ok());
            }
        }
        const uint16_t p = options.pad ? options.pad(u) : 0;
        const auto began = game.begin_update(p, step, false);
        // An update that fails or does not begin ends the run early, so `pads` can be shorter than
        // `options.updates`.
        if (!began.ok() || !*began) break;
        run.pads.push_back(p);
        Bytes after = ram;
        RetailMirror::paint(game, after);
        // The poke comes before the comparison, so its bytes enter the begin record. They stay in
        // the image until a later paint writes the same address again, which for painted fields is
        // the end record.
        if (options.poke_begin) options.poke_begin(u, after);
        ++field;
        run.recording.record({.site = 0x800170C8, .field = field, .cadence = options.cadence, .observed = observed++,
                              .clock = uint32_t(game.clock), .stage = stage, .input = p, .seed = game.random.seed,
                              .epoch = epoch, .caller = 0x80050F78},
                             RetailRecording::patches(changed_ranges(ram, after)));
        ram = std::move(after);
        EXPECT_TRUE(game.finish_recorded_update(true).ok());
        after = ram;
        RetailMirror::paint(game, after);
        // Without the last end record, the recording stops on a begin. The game has already
        // finished that update by now, so `ram` is one step behind it.
        if (!options.last_end && u + 1 == options.updates) break;
        ++field;
        // The step comes before the end record, so an end shares its epoch with the next begin.
        // From epoch 1 with a step of 1, the records read 1, 2, 2, 3.
        epoch += options.epoch_step;
        run.recording.record({.site = 0x80017234, .field = field, .observed = observed++,
                              .clock = uint32_t(game.clock), .stage = stage, .seed = game.random.seed,
                              .epoch = epoch, .caller = 0x80050F78},
                             RetailRecording::patches(changed_ranges(ram, after)));
        ram = std::move(after);
    }
    // `field` rises just before each record, so this is the field of the last one written.
    run.last_field = field;
    run.ram = std::move(ram);
    return run;
}

// ---- The second game's mirror ----------------------------------------------
// Its addresses are written out as the retail game has them, apart from the
// check's own constants, so a wrong one on either side shows.

namespace m2 = morvek_core::morvek2;

namespace {

// The second game's clock and seed words.
constexpr uint32_t kMorvek2Clock = 0x8008EAA4;
constexpr uint32_t kMorvek2Seed = 0x800D05E0;

}  // namespace

// Works like the first game's painter: it writes over the given image and leaves other bytes
// alone. Agents and `world.instances` are read with the same index, so the two lists must line up.
void Morvek2Mirror::paint(const m2::world::World& world, Bytes& ram) {
    ram.resize(size_t(2) << 20);
    put_retail_half(ram, 0x8008E9BC, world.sequence);
    put_retail_half(ram, 0x8008E9C2, uint16_t(world.area));
    put_retail_word(ram, kMorvek2Clock, world.tick);
    put_retail_word(ram, 0x800CEE68, world.scene.tick);
    put_retail_word(ram, kMorvek2Seed, world.random.seed);
    put_retail_half(ram, 0x8008E7D6, uint16_t(world.agents.size()));
    for (size_t k = 0; k < world.agents.size(); ++k) {
        const m2::ai::runtime::Agent& agent = world.agents[k];
        const m2::actor::Actor& a = agent.actor;
        const uint32_t p = actor(k);
        put_retail_word(ram, 0x800C2F58 + 4 * uint32_t(k), p);
        put_retail_word(ram, p, a.flags);
        put_byte(ram, p + 4, uint8_t(a.kind));
        put_byte(ram, p + 5, uint8_t(a.state.value()));
        put_retail_half(ram, p + 8, uint16_t(a.health));
        put_retail_half(ram, p + 0x0A, uint16_t(a.max_health));
        put_retail_half(ram, p + 0x0C, uint16_t(a.dimensions[0]));
        put_retail_half(ram, p + 0x0E, uint16_t(a.dimensions[1]));
        put_retail_half(ram, p + 0x16, uint16_t(a.fall_speed));
        put_v3(ram, p + 0x1C, a.previous);
        // Positions are 0x10 bytes apart and rotations 8, outside the actor record, which holds
        // their addresses.
        const uint32_t position = kPositions + 0x10 * uint32_t(k);
        put_retail_word(ram, p + 0x2C, position);
        put_v3(ram, position, a.position);
        const uint32_t rotation = kRotations + 8 * uint32_t(k);
        put_retail_word(ram, p + 0x30, rotation);
        put_s3(ram, rotation, a.rotation);
        put_s3(ram, p + 0x34, a.velocity);
        put_retail_half(ram, p + 0x78, uint16_t(a.motion.action));
        put_retail_half(ram, p + 0x7A, uint16_t(a.motion.frame));
        put_retail_half(ram, p + 0x7C, uint16_t(a.motion.loops));
        put_retail_word(ram, p + 0x80, a.motion.mask);
        const uint32_t clip = kClips + 4 * uint32_t(k);
        // An actor without a clip gets a null pointer, yet its clip half is still written as 0, so
        // no number from an earlier clip stays behind.
        put_retail_word(ram, p + 0x84, a.motion.clip ? clip : 0);
        put_retail_half(ram, clip, uint16_t(a.motion.clip.value_or(0)));
        // The rig: its root's local matrix at +8, the bones from +0x60.
        const m2::rig::Rig& r = world.instances[k].rig;
        put_retail_word(ram, p + 0x60, rig(k));
        put_matrix(ram, rig(k) + 8, world.scene.models.at(r.root).local);
        for (size_t b = 0; b < r.joints.size(); ++b) {
            put_matrix(ram, bone(k, b), world.scene.models.at(r.joints[b]).local);
            // The joint's matrix comes from the scene but its rotation from the pose, so the pose
            // needs an entry for each joint of the rig.
            put_s3(ram, bone(k, b) + 0x4C, a.motion.pose.rotations.at(b));
        }
        put_byte(ram, p + 0x98, agent.behavior.patrol.turning);
        put_retail_half(ram, p + 0xD8, uint16_t(agent.behavior.patrol.next));
        put_retail_half(ram, p + 0xDA, uint16_t(agent.behavior.patrol.wait));
        put_retail_half(ram, p + 0xF0, a.pad.held);
        put_retail_half(ram, p + 0xF2, a.pad.previous);
        put_retail_half(ram, p + 0xF4, uint16_t(a.pad.time));
        // A missing floor is written as the lowest 32-bit value, 0x80000000, which keeps it apart
        // from a floor at height 0.
        put_retail_word(ram, p + 0x10C, uint32_t(a.terrain.floor.value_or(std::numeric_limits<int32_t>::min())));
        put_retail_word(ram, p + 0x110, uint32_t(a.terrain.height));
        put_retail_half(ram, p + 0x114, a.terrain.material);
        put_retail_half(ram, p + 0x116, a.terrain.blocked);
        put_retail_half(ram, p + 0x118, a.terrain.lower);
        put_retail_half(ram, p + 0x11A, a.terrain.higher);
        for (size_t i = 0; i < a.inventory.counts.size(); ++i)
            put_byte(ram, p + 0x150 + uint32_t(i), a.inventory.counts[i]);
    }
    // The player's record, whose loadout the World is built with.
    put_retail_word(ram, 0x8008E9C4, actor(0));
    const m2::camera::Camera& c = world.camera;
    put_v3(ram, 0x80094608, c.eye);
    put_v3(ram, 0x80094614, c.look);
    put_retail_word(ram, 0x80094620, uint32_t(c.roll));
    put_retail_half(ram, 0x8008EBC8, uint16_t(c.mode));
    put_retail_half(ram, 0x8008EBC0, uint16_t(c.previous));
    put_retail_half(ram, 0x8008EBCC, uint16_t(c.direction[0]));
    put_retail_half(ram, 0x8008EBCE, uint16_t(c.direction[1]));
    put_retail_half(ram, 0x8008EBD0, c.snap ? 1 : 0);
    const auto slots = world.collision.live();
    put_retail_half(ram, 0x8008E816, uint16_t(slots.size()));
    for (size_t s = 0; s < slots.size(); ++s) {
        const uint32_t at = slot(s);
        put_v3(ram, at, slots[s].position);
        put_s3(ram, at + 0x10, slots[s].offset);
        put_retail_half(ram, at + 0x16, slots[s].flags);
        put_s3(ram, at + 0x18, slots[s].size);
        uint64_t bits = 0;
        // Contacts become one bit per slot, split over two words: slot 35 sets bit 3 of the word
        // at +0x28. The & 63 keeps the shift within the 64 bits where it is defined.
        for (const size_t other : slots[s].contacts) bits |= uint64_t(1) << (other & 63);
        put_retail_word(ram, at + 0x24, uint32_t(bits));
        put_retail_word(ram, at + 0x28, uint32_t(bits >> 32));
    }
}

// Records a run of the second game: an optional earlier snapshot, the boundary, then for each
// update a begin, its decisions and an end. `field` and `observed` rise by one per record,
// whatever its kind.
Morvek2MirrorRun morvek2_mirror_run(const morvek_assets::morvek2::DiscInput& input,
                                    const Morvek2MirrorOptions& options) {
    Morvek2MirrorRun run;
    const uint32_t stage = uint32_t(options.sequence);
    // Built as the check builds it.
    const auto layout = morvek_assets::morvek2::layout::Layout::load(input, options.sequence).value();
    auto assets = m2::world::assets::Assets::equipped(input, options.hero, layout, false).value();
    m2::world::Start start;
    m2::inventory::Amounts amounts{};
    // Amounts not covered by the loadout stay 0; the loadout must not be longer than the amounts.
    std::copy(options.loadout.begin(), options.loadout.end(), amounts.begin());
    start.inventory = m2::inventory::Inventory::from_amounts(amounts);
    start.hero = options.hero;
    start.seed = options.actors_seed;
    start.difficulty = options.difficulty;
    auto world = std::make_shared<m2::world::World>(m2::world::World::create(layout, start, assets).value());
    // Counting of random calls restarts here, after the world is built, but the seed is kept as
    // creation left it and goes into the boundary record.
    world->random.calls = 0;
    world->tick = options.boundary_clock;

    uint32_t field = 100;
    uint64_t observed = 0;
    Bytes ram(size_t(2) << 20, 0);
    const auto poke = [&](Morvek2Phase phase, size_t u, Bytes& image) {
        if (options.poke) options.poke(phase, u, image);
    };
    if (options.actors_boundary) {
        run.recording.snapshot({.site = 0x80064D3C, .field = field++, .observed = observed++, .stage = stage,
                                .seed = options.actors_seed},
                               ram, kMorvek2Clock, kMorvek2Seed);
        // The snapshot wrote clock and seed into its own copy. They are repeated here so that the
        // next patch is measured from the image just recorded.
        put_retail_word(ram, kMorvek2Clock, 0);
        put_retail_word(ram, kMorvek2Seed, options.actors_seed);
    }
    Bytes after = ram;
    Morvek2Mirror::paint(*world, after);
    // The painter doesn't write these three, so they are set once here and carried on as each
    // image is copied from the last.
    put_retail_half(after, 0x8008E9BE, uint16_t(options.hero));
    put_byte(after, 0x8008E82E, options.difficulty);
    put_byte(after, 0x8008E7D4, options.budget);
    poke(Morvek2Phase::Boundary, 0, after);
    run.boundary_field = field;
    run.boundary_seed = world->random.seed;
    const RetailHeader boundary{.site = 0x80065314, .field = field++, .observed = observed++,
                                .clock = options.boundary_clock, .stage = stage, .seed = world->random.seed};
    // After an earlier snapshot, the boundary can be a patch on it. Otherwise it is the first
    // record and has to carry the full image.
    if (options.actors_boundary)
        run.recording.record(boundary, RetailRecording::patches(changed_ranges(ram, after)));
    else
        run.recording.snapshot(boundary, after, kMorvek2Clock, kMorvek2Seed);
    ram = std::move(after);

    m2::world::controls::HarnessEvents events;
    for (size_t u = 0; u < options.updates; ++u) {
        const uint16_t p = options.pad ? options.pad(u) : 0;
        const auto began = world->begin_recorded_update(p, assets, events);
        EXPECT_TRUE(began.ok()) << began.error();
        if (!began.ok()) break;
        after = ram;
        Morvek2Mirror::paint(*world, after);
        poke(Morvek2Phase::Begin, u, after);
        const RetailHeader begin{.site = 0x80017280, .field = field++, .observed = observed++, .clock = world->tick,
                                 .stage = stage, .input = p, .seed = world->random.seed, .caller = 0x8006570C};
        run.recording.record(begin, RetailRecording::patches(changed_ranges(ram, after)));
        ram = std::move(after);
        // The repeat has the begin's header with the next field and count, and an empty patch list
        // because the image has not moved.
        if (options.repeated_begin == u) {
            RetailHeader again = begin;
            again.field = field++;
            again.observed = observed++;
            run.recording.record(again, RetailRecording::patches({}));
        }
        // With no callback an update has one decision of 0; a callback that returns an empty list
        // writes no decision record.
        const std::vector<uint32_t> decisions = options.decisions ? options.decisions(u) : std::vector<uint32_t>{0};
        for (const uint32_t d : decisions)
            run.recording.record({.site = 0x800173B8, .field = field++, .cadence = d, .observed = observed++,
                                  .clock = world->tick, .stage = stage, .seed = world->random.seed});
        // Unlike in `mirror_run`, the break comes before the update is finished, so the returned
        // world is left in the middle of it.
        if (!options.last_end && u + 1 == options.updates) break;
        // Only the first decision counts: none gives 0, a value with bit 4 clear gives 1, and one
        // with it set gives 3.
        const uint8_t advance = decisions.empty() ? 0 : uint8_t(1 + ((decisions[0] & 4) ? 2 : 0));
        const auto finished = world->finish_recorded_update(assets, options.budget, advance);
        EXPECT_TRUE(finished.ok()) << finished.error();
        after = ram;
        Morvek2Mirror::paint(*world, after);
        poke(Morvek2Phase::End, u, after);
        run.recording.record({.site = 0x8006571C, .field = field++, .observed = observed++, .clock = world->tick,
                              .stage = stage, .seed = world->random.seed},
                             RetailRecording::patches(changed_ranges(ram, after)));
        ram = std::move(after);
        // This runs after the end record, so its changes appear in the next begin's patch. After
        // the final update they are in the returned world but not in `ram`.
        const auto mission = world->advance_mission(assets);
        EXPECT_TRUE(mission.ok()) << mission.error();
    }
    if (options.trailing_boundary)
        run.recording.record({.site = 0x80065314, .field = field++, .observed = observed++, .clock = world->tick,
                              .stage = stage, .seed = world->random.seed},
                             RetailRecording::patches({}));
    run.world = std::move(world);
    run.ram = std::move(ram);
    return run;
}

// --- Replay tapes of the kit ----------------------------------------------------

namespace {

constexpr uint32_t kRetailKitEntry = 10;

// The game's own closing-tail updates, as the recorder runs them.
void run_tail(morvek_core::game::Game& game) {
    // The limit of 256 keeps a tail that never closes from hanging the test.
    for (int n = 0; game.cinematic.tail != 0 && n < 256; ++n) {
        if (game.begin_update(0, morvek_core::drawing::Step::Normal, false).value()) {
            EXPECT_TRUE(game.finish_recorded_update(true).ok());
        }
    }
}

// Whether one more update on an empty pad completes the mission.
bool completes_next(morvek_core::game::Game game) {
    // `game` is passed by value, so the tail and the trial update run on this function's own copy
    // and the caller can go on from where it was.
    run_tail(game);
    if (game.begin_update(0, morvek_core::drawing::Step::Normal, false).value()) {
        EXPECT_TRUE(game.finish_recorded_update(true).ok());
    }
    return game.events.outcome == morvek_core::game::events::Outcome::Complete;
}

}  // namespace

// A mission's state as the retail game would leave it: hero 0 on layout 1
// in English, with the actors' terrain cursors of the game built directly.
morvek_pc::retail::tape::Initial retail_kit_initial(const morvek_assets::game::GameAssets& assets, size_t stage) {
    morvek_pc::retail::tape::Initial i;
    i.stage = stage;
    i.character = 0;
    i.layout = 1;
    i.language = 0;
    i.difficulty = 1;
    i.seed = kRetailKitSeed;
    i.epoch = 1;
    const auto exe = morvek_assets::executable::Executable::create(assets.main_executable()).value();
    auto mission = morvek_assets::stage::MissionAssets::load_equipped(assets, exe, i.stage, 0, 1,
                                                                      morvek_assets::script::Language::English, 0);
    EXPECT_TRUE(mission.ok()) << mission.error();
    using morvek_core::game::Game;
    // This game exists only to read the terrain cursors of freshly placed actors. It uses the same
    // hero, layout and seed as the fields above; change them together, or the cursors will belong
    // to another setup.
    const Game direct =
        Game::with_random(std::move(mission).value(), exe, 0, morvek_core::random::Random(kRetailKitSeed)).value();
    for (const size_t id : direct.roster.live) {
        const auto* actor = direct.roster.get(id);
        i.terrain_caches.emplace_back(actor->map.node, actor->map.row);
    }
    return i;
}

// A mission of at most `updates` updates two fields apart from `entry` + 2,
// walking forward and then standing; with `until_complete` it ends before
// the update after which one more on an empty pad completes it.
morvek_pc::retail::tape::Mission retail_kit_mission(const morvek_assets::game::GameAssets& assets, uint32_t entry,
                                                    size_t updates, size_t stage, bool until_complete) {
    morvek_pc::retail::tape::Mission m;
    m.initial = retail_kit_initial(assets, stage);
    m.entry_field = entry;
    // The updates are played from the same initial state the tape stores, so clocks and seeds
    // match what loading it gives.
    morvek_core::game::Game game = m.initial.load(assets).value();
    for (size_t k = 0; k < updates; ++k) {
        // k > 0 guarantees at least one update, even when the mission would complete straight
        // away.
        if (until_complete && k > 0 && completes_next(game)) break;
        run_tail(game);
        // The pad is held for the first half, rounded down: of five updates, two walk and three
        // stand. With `until_complete` it is held throughout.
        const uint16_t pad = until_complete || k < updates / 2 ? morvek_core::actor::button::kUp : 0;
        EXPECT_TRUE(game.begin_update(pad, morvek_core::drawing::Step::Normal, false).value()) << k;
        morvek_pc::retail::tape::Update u;
        // From entry field 10 the updates fall on fields 12, 14, 16 and so on.
        u.field = entry + 2 * uint32_t(k + 1);
        u.input = pad;
        u.swap = true;
        // Clock and seed are read between begin and finish, the same point at which `mirror_run`
        // writes its begin record. Reading them after the finish could give other values.
        u.clock = uint32_t(game.clock);
        u.seed = game.random.seed;
        EXPECT_TRUE(game.finish_recorded_update(true).ok());
        m.updates.push_back(u);
    }
    // Catches the loop running out of updates before the mission was about to complete.
    EXPECT_TRUE(!until_complete || completes_next(game)) << "the mission does not end";
    return m;
}

// One unfinished mission from kRetailKitEntry; the tape lasts `tail` fields past
// its last update.
morvek_pc::retail::tape::Tape retail_kit_tape(const morvek_assets::game::GameAssets& assets, size_t updates,
                                              size_t stage, uint32_t tail) {
    morvek_pc::retail::tape::Tape t;
    t.missions.push_back(retail_kit_mission(assets, kRetailKitEntry, updates, stage));
    // Needs at least one update. With three updates the last field is 16, so a tail of 4 makes the
    // length 20.
    t.length = t.missions.back().updates.back().field + tail;
    t.source_inputs_sha256 = "in";
    t.source_updates_sha256 = "up";
    EXPECT_TRUE(t.validate().ok());
    return t;
}

}  // namespace morvek_test
