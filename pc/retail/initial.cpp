// A mission's starting state: captured from the retail RAM at a boundary,
// rebuilt as a native Game.
#include <utility>
#include <variant>

#include "assets/bytes.h"
#include "assets/executable.h"
#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "pc/retail/tape.h"

namespace morvek_pc::retail::tape {

using morvek_assets::fail;
using morvek_assets::load_u32_le;
using observation::Observation;
using observation::Ram;

namespace {

// Offsets into the retail RAM image.
constexpr uint32_t kCharacter = 0x10004;
constexpr uint32_t kLayout = 0x10006;
constexpr uint32_t kDifficulty = 0x10058;
constexpr uint32_t kLanguage = 0x1005E;
constexpr uint32_t kTerrainBase = 0x976E4;
constexpr uint32_t kActorCount = 0x97724;
constexpr uint32_t kActorTable = 0xBE7B8;
constexpr uint32_t kArmorWorn = 0x979A2;
constexpr uint32_t kArmorBody = 0x88AB4;
// A full address, unlike the offsets around it, because it is compared with a pointer word taken
// from RAM and never read from.
constexpr uint32_t kSecondArmorBody = 0x800979B0;  // the heroine's second armoured body
constexpr uint32_t kPlayerRecord = 0x97C60;
constexpr uint32_t kInventoryOffset = 0xB4;
constexpr uint32_t kActorNode = 0x30;
constexpr uint32_t kActorRow = 0x34;
constexpr uint32_t kRowShift = 4;  // 16-byte rows
constexpr uint32_t kObjectTimers = 0xC0970;  // offset 0x20 of the 36-byte records at 0xC0950
constexpr uint32_t kObjectRecord = 36;
// Keeps a timer's offset within 2 MiB and on a 4-byte boundary.
constexpr uint32_t kTimerMask = 0x1FFFFC;
// The retail actor table holds 256 actors.
constexpr int32_t kMaxActors = 256;

// capture_sounds and load share this test, so a saved index must refer to a Triple object in both.
bool ambient_sound(const morvek_core::misc::Object& object) {
    return std::holds_alternative<morvek_assets::misc::kind::Triple>(object.kind);
}

}  // namespace

Result<Initial> Initial::capture(const Observation& boundary, const Ram& ram) {
    if (boundary.clock != 0) return fail("Replay must begin at the initial mission boundary");
    const uint32_t base = ram.word(kTerrainBase);
    // Read as signed, so 0xFFFF becomes -1 and is refused below rather than taken as 65535.
    const int32_t count = int16_t(ram.half(kActorCount));
    if (count < 0 || count > kMaxActors) return fail("Invalid initial actor count");
    // Each record is read whole: a pointer near the image's end is refused.
    Initial initial;
    initial.terrain_caches.reserve(size_t(count));
    for (uint32_t i = 0; i < uint32_t(count); ++i) {
        const uint32_t actor = ram.word(kActorTable + 4 * i);
        // The span ends right after the row pointer: 0x34 + 4 = 0x38 bytes.
        const std::span<const uint8_t> record = MORVEK_TRY(ram.bytes(actor, kActorRow + 4));
        // Pointers become offsets that no longer depend on where the terrain was loaded. With a
        // base of 0x80100000, the pointer 0x80100230 gives node 0x230, or row 0x23 when it is the
        // row pointer.
        const uint32_t node = load_u32_le(record.data() + kActorNode) - base;
        const uint32_t row = (load_u32_le(record.data() + kActorRow) - base) >> kRowShift;
        initial.terrain_caches.emplace_back(node, row);
    }
    // 0 means no armour, 255 the second armoured body and 1 any other. load() passes the value on
    // as int8_t, so 255 reaches the loader as -1.
    initial.armor = ram.half(kArmorWorn) == 0 ? 0 : ram.word(kArmorBody) == kSecondArmorBody ? 255 : 1;
    const std::span<const uint8_t> player =
        MORVEK_TRY(ram.bytes(ram.word(kPlayerRecord), kInventoryOffset + kInventoryBytes));
    std::copy_n(player.begin() + kInventoryOffset, kInventoryBytes, initial.inventory.begin());
    // RAM counts layouts from 0, this field from 1. The sum is made in 64 bits, so a byte of 255
    // gives 256 and doesn't wrap to 0.
    initial.layout = uint64_t(ram.byte(kLayout)) + 1;
    initial.character = int16_t(ram.byte(kCharacter));
    // Difficulty and language are kept as raw bytes here; options() refuses values out of range.
    initial.difficulty = ram.byte(kDifficulty);
    initial.language = ram.byte(kLanguage);
    initial.stage = boundary.stage;
    initial.seed = boundary.seed;
    initial.epoch = boundary.epoch;
    return initial;
}

// Needs a game whose objects are already loaded, since their kinds tell which records hold a sound
// timer. Each timer goes both into that game and into sound_timers, so a later load() can restore
// it.
void Initial::capture_sounds(morvek_core::game::Game& game, const Ram& ram) {
    sound_timers.clear();
    auto& objects = game.misc.objects;
    for (size_t index = 0; index < objects.size(); ++index) {
        if (!ambient_sound(objects[index])) continue;
        // Native and retail objects share their index: object 2 has its timer at 0xC0970 + 72 =
        // 0xC09B8.
        const uint32_t at = (kObjectTimers + kObjectRecord * uint32_t(index)) & kTimerMask;
        const auto timer = int32_t(ram.word(at));
        objects[index].timer = timer;
        sound_timers.emplace_back(index, timer);
    }
}

// Both checks must come before the table lookup and the enum cast that rely on them.
Result<session::Options> Initial::options(uint64_t mission) const {
    if (language >= morvek_assets::script::kLanguages.size()) return fail("Invalid recorded language");
    if (difficulty > uint8_t(morvek_core::ai::Difficulty::Hard)) return fail("Invalid recorded difficulty");
    session::Options o;
    o.mission = mission;
    o.layout = layout;
    o.character = character;
    o.language = morvek_assets::script::kLanguages[language];
    o.difficulty = morvek_core::ai::Difficulty(difficulty);
    return o;
}

Result<morvek_core::game::Game> Initial::load(const morvek_assets::game::GameAssets& assets) const {
    using morvek_core::game::Game;
    // Only the layout, language and difficulty are used below, so the mission number is simply 0.
    const session::Options o = MORVEK_TRY(options(0));
    // 2, 3. The loader reads the executable's tables, so it is parsed first.
    const auto executable = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    // A layout beyond the loader's range stays beyond it rather than wrapping.
    const auto layout_choice = uint32_t(std::min<uint64_t>(o.layout, 4));
    auto mission = MORVEK_TRY(morvek_assets::stage::MissionAssets::load_equipped(
        assets, executable, size_t(stage), uint16_t(character), layout_choice, *o.language, int8_t(armor)));
    Game game = MORVEK_TRY(
        Game::with_random(std::move(mission), executable, uint16_t(character), morvek_core::random::Random(seed)));
    // Set again after construction, so that play starts from the recorded seed even if building
    // the game drew random numbers.
    game.random.seed = seed;
    game.intelligence.difficulty = o.difficulty;
    game.combat.armor = armor != 0;
    auto& player = game.player_actor();
    std::copy_n(inventory.begin(), player.inventory.size(), player.inventory.begin());
    // The aiming flag comes out of the same captured bytes as the inventory; values other than 0
    // and 1 end the load.
    const uint8_t aiming = inventory[kAimingByte];
    if (aiming > 1) return fail(morvek_assets::format("Invalid initial aiming flag {}", unsigned(aiming)));
    player.aiming = aiming == 1;
    // The native frame counter is never 0: a scene model stamped 0 is
    // one whose world frame must be recomputed.
    game.scene.tick = epoch == 0 ? 1 : epoch;
    // The comparison reads every update's packet bytes and cached frames
    // against the console's.
    game.drawing.counting.every_update = true;
    // The caches were captured in retail table order and are handed out by position, so both lists
    // must have the same length and order.
    const std::vector<size_t>& order = game.roster.live;
    if (terrain_caches.size() != order.size()) return fail("Initial actor count disagrees with mission");
    for (size_t i = 0; i < order.size(); ++i) {
        morvek_core::actor::Actor* actor = game.roster.get_mut(order[i]);
        if (!actor) return fail("Initial actor count disagrees with mission");
        actor->map.node = terrain_caches[i].first;
        actor->map.row = terrain_caches[i].second;
    }
    auto& objects = game.misc.objects;
    // The timers may come from another Game, so each index must exist here and again name a Triple
    // object. Without a capture_sounds call the list adds nothing and the loaded timers stay.
    for (const auto& [index, timer] : sound_timers) {
        if (index >= objects.size()) return fail("Invalid ambient sound index");
        if (!ambient_sound(objects[size_t(index)])) return fail("Invalid ambient sound timer");
        objects[size_t(index)].timer = timer;
    }
    return game;
}

}  // namespace morvek_pc::retail::tape
