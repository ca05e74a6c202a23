#include "tests/support/retail_recording.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <variant>

#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/stage/mission_assets.h"
#include "core/actor/actor.h"
#include "core/drawing.h"
#include "core/game/game.h"
#include "core/items/state.h"
#include "pc/retail/compare.h"
#include "pc/retail/tape.h"
#include "tests/support/files.h"

namespace morvek_test {

using morvek_assets::Bytes;

namespace {

constexpr size_t kRam = size_t(2) << 20;

void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

void put_retail_half(Bytes& ram, uint32_t address, uint16_t value) {
    for (uint32_t i = 0; i < 2; ++i) ram[(address + i) & 0x1FFFFF] = uint8_t(value >> (8 * i));
}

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
    put_retail_half(ram, 0x97724, uint16_t(count.value_or(int16_t(cursors.size()))));
    for (size_t i = 0; i < cursors.size(); ++i) {
        const uint32_t actor = kActors + 0x100 * uint32_t(i);
        put_retail_word(ram, 0xBE7B8 + 4 * uint32_t(i), actor);
        put_retail_word(ram, actor + 0x30, kTerrainBase + uint32_t(cursors[i].first));
        put_retail_word(ram, actor + 0x34, kTerrainBase + uint32_t(cursors[i].second << 4));
    }
    put_retail_half(ram, 0x979A2, armor_worn);
    put_retail_word(ram, 0x88AB4, armor_body);
    put_retail_word(ram, 0x97C60, kPlayer);
    std::copy(inventory.begin(), inventory.end(), ram.begin() + (kPlayer & 0x1FFFFF) + 0xB4);
    for (const auto& [index, timer] : timers)
        put_retail_word(ram, (0xC0970 + 36 * uint32_t(index)) & 0x1FFFFC, uint32_t(timer));
    return ram;
}

namespace {

void put_byte(Bytes& ram, uint32_t address, uint8_t value) { ram[address & 0x1FFFFF] = value; }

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

void paint_item(const morvek_core::game::Game& game, Bytes& ram, size_t i) {
    namespace state = morvek_core::items::state;
    using morvek_core::items::Processor;
    const auto& item = game.items.items[i];
    const uint32_t j = RetailMirror::item(i);
    const size_t variant = item.behavior.value.index();
    put_retail_word(ram, j + 0x0C, morvek_pc::retail::compare::kProcedures[variant]);
    if (variant == 0) return;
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
    if (item.model < game.scene.models.size()) put_matrix(ram, model + 4, game.scene.models[item.model].local);
    const auto rolling = [&] {
        put_s3(ram, j + 0x24, item.rolling.velocity);
        put_byte(ram, j + 0x2A, uint8_t(item.rolling.status));
    };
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

void RetailMirror::paint(const morvek_core::game::Game& game, Bytes& ram) {
    ram.resize(kRam);
    // The game's words and statistics.
    put_retail_word(ram, 0x976B0, uint32_t(game.clock));
    put_retail_word(ram, 0xC79E0, game.random.seed);
    put_retail_half(ram, 0x979A2, game.combat.armor ? 1 : 0);
    put_retail_half(ram, 0x97724, uint16_t(game.roster.live.size()));
    const auto& s = game.statistics;
    const std::array<int16_t, 7> statistics = {s.criticals, game.intelligence.found, s.murders, s.friend_hits,
                                               s.bosses, s.enemies, s.citizens};
    for (uint32_t k = 0; k < statistics.size(); ++k) put_retail_half(ram, 0x97C6C + 2 * k, uint16_t(statistics[k]));

    // Camera, controller, HUD, events, drawing.
    const auto& camera = game.camera;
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
        for (uint32_t k = 0; k < 80 && k < box.contacts.size(); ++k) put_byte(ram, b + 0x24 + k, box.contacts[k]);
    }

    // Actors.
    put_retail_word(ram, 0x976E4, RetailRam::kTerrainBase);
    put_retail_word(ram, 0x976E8, kSecondTerrainBase);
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
                end = k + 1;
            }
        }
        out.push_back({uint32_t(i), Bytes(after.begin() + i, after.begin() + end)});
        i = end;
    }
    return out;
}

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
    std::copy(ram.begin(), ram.end(), image.image().begin());
    const morvek_pc::retail::observation::Observation boundary{.stage = stage, .seed = start.seed, .epoch = epoch};
    Initial initial = Initial::capture(boundary, image).value();
    morvek_core::game::Game game = initial.load(assets).value();
    initial.capture_sounds(game, image);
    RetailMirror::paint(game, ram);
    uint32_t field = 100;
    uint64_t observed = 0;
    run.recording.snapshot({.site = 0x8004DF58, .field = field, .observed = observed++, .stage = stage,
                            .seed = start.seed, .epoch = epoch},
                           ram);
    for (size_t u = 0; u < options.updates; ++u) {
        while (game.cinematic.tail != 0)
            if (game.begin_update(0, morvek_core::drawing::Step::Normal, false).value())
                EXPECT_TRUE(game.finish_recorded_update(true).ok());
        const uint16_t p = options.pad ? options.pad(u) : 0;
        const auto began = game.begin_update(p, step, false);
        if (!began.ok() || !*began) break;
        run.pads.push_back(p);
        Bytes after = ram;
        RetailMirror::paint(game, after);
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
        if (!options.last_end && u + 1 == options.updates) break;
        ++field;
        epoch += options.epoch_step;
        run.recording.record({.site = 0x80017234, .field = field, .observed = observed++,
                              .clock = uint32_t(game.clock), .stage = stage, .seed = game.random.seed,
                              .epoch = epoch, .caller = 0x80050F78},
                             RetailRecording::patches(changed_ranges(ram, after)));
        ram = std::move(after);
    }
    run.last_field = field;
    run.ram = std::move(ram);
    return run;
}

// --- Replay tapes of the kit ----------------------------------------------------

namespace {

constexpr uint32_t kRetailKitEntry = 10;

// The game's own closing-tail updates, as the recorder runs them.
void run_tail(morvek_core::game::Game& game) {
    for (int n = 0; game.cinematic.tail != 0 && n < 256; ++n)
        if (game.begin_update(0, morvek_core::drawing::Step::Normal, false).value())
            EXPECT_TRUE(game.finish_recorded_update(true).ok());
}

// Whether one more update on an empty pad completes the mission.
bool completes_next(morvek_core::game::Game game) {
    run_tail(game);
    if (game.begin_update(0, morvek_core::drawing::Step::Normal, false).value())
        EXPECT_TRUE(game.finish_recorded_update(true).ok());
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
    morvek_core::game::Game game = m.initial.load(assets).value();
    for (size_t k = 0; k < updates; ++k) {
        if (until_complete && k > 0 && completes_next(game)) break;
        run_tail(game);
        const uint16_t pad = until_complete || k < updates / 2 ? morvek_core::actor::button::kUp : 0;
        EXPECT_TRUE(game.begin_update(pad, morvek_core::drawing::Step::Normal, false).value()) << k;
        morvek_pc::retail::tape::Update u;
        u.field = entry + 2 * uint32_t(k + 1);
        u.input = pad;
        u.swap = true;
        u.clock = uint32_t(game.clock);
        u.seed = game.random.seed;
        EXPECT_TRUE(game.finish_recorded_update(true).ok());
        m.updates.push_back(u);
    }
    EXPECT_TRUE(!until_complete || completes_next(game)) << "the mission does not end";
    return m;
}

// One unfinished mission from kRetailKitEntry; the tape lasts `tail` fields past
// its last update.
morvek_pc::retail::tape::Tape retail_kit_tape(const morvek_assets::game::GameAssets& assets, size_t updates,
                                              size_t stage, uint32_t tail) {
    morvek_pc::retail::tape::Tape t;
    t.missions.push_back(retail_kit_mission(assets, kRetailKitEntry, updates, stage));
    t.length = t.missions.back().updates.back().field + tail;
    t.source_inputs_sha256 = "in";
    t.source_updates_sha256 = "up";
    EXPECT_TRUE(t.validate().ok());
    return t;
}

}  // namespace morvek_test
