// The hero's gameplay options as installers on the game: the clip import
// they share, the draw / sheathe edit with its unarmed attacks, and analogue
// walking. They run between updates and refuse before changing anything.
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <utility>

#include "assets/audio/voice.h"
#include "assets/format.h"
#include "assets/wrap.h"
#include "core/game/game.h"

namespace morvek_core::game {

namespace {

using morvek_assets::fail;
using morvek_assets::motion::Clip;
using morvek_assets::stage::Clips;

constexpr uint16_t kStanding = 0x0000;
// Upper end of a range test in set_player_sheathing: actions 0x0000 to 0x0002 count as standing or
// turning there.
constexpr uint16_t kTurnLast = 0x0002;
constexpr uint16_t kArmedStanding = 0x0501;
constexpr uint16_t kRunning = 0x0600;
constexpr uint16_t kRunningAlt = 0x0602;
constexpr uint16_t kDraw = 0x080E;
constexpr uint16_t kSheathe = 0x080F;
constexpr uint8_t kClearAll = 3;  // attack volumes and trails
// Imported clips are kept apart from the disc's own ids.
constexpr uint16_t kImportedClipBase = 0x6000;
// The actions the Brennomar moves serve, by position.
constexpr std::array<uint16_t, morvek_assets::morvek2::kBrennomarMoves> kBrennomarActions = {
    0x0700, 0x0701, 0x0702, 0x0703, 0x0704, 0x0705, 0x0780, 0x0706, 0x0709, 0x070D, 0x0711, 0x070C};

bool transition(uint16_t action) { return action == kDraw || action == kSheathe; }

// Guards the actions that set_player_unarmed accepts. 0x070E to 0x0710 fall in the gap and are
// refused, as is 0x0780, which reaches the attack list through set_player_brennomar's fixed table
// instead.
bool unarmed_action(uint16_t action) {
    return (action >= 0x0700 && action <= 0x070D) || action == 0x0711 || action == 0x0712;
}

// The result points into the attack rows, so it must not be kept across a push_back on them. Null
// means that no row names this clip.
const morvek_assets::weapon::Attack* timing_of(const morvek_assets::stage::MissionAssets& assets, int16_t clip) {
    const auto& rows = assets.weapons.attacks;
    const auto found = std::find_if(rows.begin(), rows.end(), [clip](const auto& row) { return row.clip == clip; });
    return found == rows.end() ? nullptr : &*found;
}

// Ids may repeat in the list, because import_clip compares whole clips and not ids. The lowest
// index wins, so a later clip with a taken id can be reached by its index but not through this
// lookup.
std::optional<size_t> first_clip(const Clips& clips, int16_t id) {
    const auto found = std::find_if(clips.begin(), clips.end(), [id](const Clip& c) { return c.id == id; });
    if (found == clips.end()) return std::nullopt;
    return size_t(found - clips.begin());
}

// The first entry for an action wins here. build_character leaves a single entry for an action it
// takes from the source, so the order does not matter for those.
std::optional<int16_t> first_registration(std::span<const morvek_assets::executable::MotionRegistration> list,
                                          uint16_t action) {
    for (const auto& r : list)
        if (uint16_t(r.action) == action) return r.clip;
    return std::nullopt;
}

// Wider than unarmed_action by 0x0713. These are the entries build_character drops from the player
// before the source's attacks go in.
bool attack_registration(uint16_t a) { return (a >= 0x0700 && a <= 0x070D) || (a >= 0x0711 && a <= 0x0713); }

// What the player keeps of its own with `player_movement`.
bool movement_registration(uint16_t a) {
    const auto in = [a](uint16_t lo, uint16_t hi) { return a >= lo && a <= hi; };
    return a == 1 || a == 2 || in(0x0200, 0x0205) || in(0x0300, 0x0302) || in(0x0400, 0x0402) || a == 0x0504 ||
           a == 0x0505 || in(0x0600, 0x0607) || a == 0x0801 || in(0x0803, 0x0806) || in(0x0900, 0x0907) ||
           in(0x0A00, 0x0A04) || in(0x0B00, 0x0B09) || in(0x0C00, 0x0C02);
}

bool has_clip(const std::vector<Clip>& clips, int16_t id) {
    return std::any_of(clips.begin(), clips.end(), [id](const Clip& c) { return c.id == id; });
}

// The moveset character: the player's own definition with the source's
// parameters and registrations as the options allow.
morvek_assets::executable::Character build_character(morvek_assets::executable::Character built,
                                                     const morvek_assets::executable::Character& source,
                                                     const std::vector<Clip>& clips, bool player_movement) {
    // The character came in by value, so edits through this reference leave the caller's character
    // table as it was.
    auto& own = built.motions;
    if (!player_movement) built.parameters[1] = source.parameters[1];
    // The source's attacks count as usable when at least one of its 0x0700 entries has its clip
    // among those supplied. Without that opener the player's own attack entries are not cleared in
    // bulk.
    const bool attacks = std::any_of(source.motions.begin(), source.motions.end(), [&clips](const auto& r) {
        return uint16_t(r.action) == 0x0700 && has_clip(clips, r.clip);
    });
    if (attacks) {
        built.parameters[0] = source.parameters[0];
        // The whole attack range goes, even actions the source lacks. Otherwise a combo could run
        // from the source's moves into leftovers of the player's own.
        std::erase_if(own, [](const auto& r) { return attack_registration(uint16_t(r.action)); });
    }
    // 4.3. The source's last entry for an action wins.
    for (const auto& r : source.motions) {
        // An entry without its clip is skipped before the erase below, so it cannot remove a
        // working entry and leave nothing in its place.
        if (!has_clip(clips, r.clip)) continue;
        if (player_movement && movement_registration(uint16_t(r.action))) continue;
        // Erasing before appending is what makes the last entry win. If the source lists 0x0700
        // with clip 10 and then with clip 12, the second pass removes the 10 and just 12 remains.
        std::erase_if(own, [&r](const auto& o) { return o.action == r.action; });
        own.push_back(r);
    }
    return built;
}

// Replaces the shared object with a private copy and returns that copy for editing, so other
// holders of the old pointer see no change. The pointer must not be null. A copy is made on each
// call, even for a sole owner, and the reference lasts until the pointer is replaced, so callers
// fetch it again for each edit.
template <class T>
T& writable(std::shared_ptr<const T>& shared) {
    auto own = std::make_shared<T>(*shared);
    T& out = *own;
    shared = std::move(own);
    return out;
}

}  // namespace

// Returns the index of an equal clip if there is one, and otherwise appends. Existing entries keep
// their positions, so indices already stored in motions, sheathing or walking state stay valid.
size_t Game::import_clip(const Clip& clip) {
    const Clips& list = *assets.motions;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == clip) return i;
    // The list may be shared with other games: append to a copy of our own.
    auto own = std::make_shared<Clips>();
    own->reserve(list.size() + 1);
    own->insert(own->end(), list.begin(), list.end());
    own->push_back(clip);
    // The index has to be read before the assignment below, which may release the old list that
    // the reference still names.
    const size_t index = list.size();
    assets.motions = std::move(own);
    return index;
}

// Covers three cases: first enabling, which needs the motions; a settings change while enabled,
// which ignores them; and disabling, which re-equips the weapon and may put the hero back into the
// armed stance. Disabling when sheathing is already off does nothing.
Status Game::set_player_sheathing(sheathing::Settings& settings,
                                  const std::optional<sheathing::Motions<Clip>>& motions) {
    settings.validate();
    actor::Actor& p = player_actor();
    if (!settings.enabled && !p.sheathing) return {};
    actor::Context ctx = context();
    if (settings.enabled) {
        if (!p.sheathing) {
            if (!motions) return fail("Missing player sheathing motions");
            const auto& m = *motions;
            const bool tracks = !m.idle.bones.empty() && !m.turn.bones.empty() && !m.draw.bones.empty() &&
                                !m.sheathe.bones.empty();
            // Draw and sheathe must last longer than zero, while idle and turn just need bone
            // tracks. The test comes before the imports, so a refusal leaves the clip list
            // unchanged.
            if (!tracks || m.draw.duration <= 0 || m.sheathe.duration <= 0)
                return fail("Invalid player sheathing animations");
            // The state is filled to the side and moved in once complete. Its attack list is
            // supplied later by set_player_unarmed or set_player_brennomar, both of which require
            // this state to exist.
            sheathing::State state;
            state.settings = settings;
            state.motions.idle = import_clip(m.idle);
            state.motions.turn = import_clip(m.turn);
            state.motions.draw = import_clip(m.draw);
            state.motions.sheathe = import_clip(m.sheathe);
            p.sheathing = std::move(state);
        } else {
            p.sheathing->settings = settings;
        }
        // A new speed takes effect at once.
        const auto action = uint16_t(p.motion.action);
        if (action == kRunning || action == kRunningAlt) MORVEK_TRY(p.motion_velocity(ctx));
        return {};
    }
    // Remembered for the stance decision below, because by then the attack has been cleared and
    // the sheathing state is gone.
    const bool ended = p.unarmed_attack();
    if (ended) MORVEK_TRY(p.clear_attack(ctx, kClearAll));
    // The drawn flag and the action are sampled before equip, so that the decision rests on what
    // the hero was doing and not on what equipping leaves behind.
    const bool was_drawn = (p.attribute & actor::kWeaponDrawn) != 0;
    const auto before = uint16_t(p.motion.action);
    p.sheathing.reset();
    MORVEK_TRY(p.equip(ctx, true));
    // Sheathing is already off and the weapon equipped at this point; a dead, scripted or
    // cinematic-held hero just keeps the current action.
    if (p.health <= 0 || p.scripted || intelligence.cinematic_hold) return {};
    // With the weapon drawn, actions 0x0000 to 0x0002 and the draw or sheathe moves lead to the
    // armed stance. With it sheathed, idle actions, those same moves and an interrupted unarmed
    // attack do. A hero running at 0x0600 with the weapon drawn therefore keeps running.
    const bool restand = was_drawn ? (before <= kTurnLast || transition(before))
                                   : (actor::is_idle_action(before) || transition(before) || ended);
    if (!restand) return {};
    MORVEK_TRY(p.enter(ctx, kArmedStanding, 1));
    MORVEK_TRY(p.play_pose(ctx));
    return p.initialize_rendered(scene, math);
}

// Replaces the whole unarmed set at once. The hit timings are looked up by clip id, so their rows
// must be in the weapon assets before this call.
Status Game::set_player_unarmed(const std::vector<std::pair<int16_t, Clip>>& attacks) {
    actor::Actor& p = player_actor();
    if (!p.sheathing) return fail("Enable player sheathing before importing unarmed attacks");
    const bool has_first = std::any_of(attacks.begin(), attacks.end(),
                                       [](const auto& a) { return uint16_t(a.first) == 0x0700; });
    // all_of is true for an empty list, so it is the separate 0x0700 test that refuses a call with
    // no attacks.
    const bool usable = std::all_of(attacks.begin(), attacks.end(), [this](const auto& a) {
        const auto* timing = timing_of(assets, a.second.id);
        return unarmed_action(uint16_t(a.first)) && !a.second.bones.empty() && a.second.duration > 0 &&
               timing != nullptr && timing->start > 0;
    });
    if (!has_first || !usable) return fail("Unarmed attacks require animated combat clips with valid hit timings");
    std::vector<sheathing::AttackMotion> installed;
    installed.reserve(attacks.size());
    for (const auto& [action, clip] : attacks) installed.push_back({action, import_clip(clip), {}});
    p.sheathing->attacks = std::move(installed);
    p.sheathing->loaded_style = sheathing::UnarmedStyle::Murreth;
    // Drops the yaw that an earlier set_player_brennomar call may have stored, since it belongs to
    // that moveset's clips.
    p.sheathing->attack_rest_yaw.reset();
    return {};
}

// Unlike set_player_unarmed, this brings its own timings: it moves the clips to a separate id
// range, writes matching attack rows and then swaps in the finished list.
Status Game::set_player_brennomar(const morvek_assets::morvek2::Moves& moves) {
    MORVEK_TRY(moves.validate());
    actor::Actor& p = player_actor();
    if (!p.sheathing) return fail("Enable player sheathing before importing unarmed attacks");
    // The attack list is about to be replaced, so an unarmed attack still in progress would be
    // left pointing at entries of the old one.
    if (p.unarmed_attack()) return fail("Finish the unarmed attack before changing its moveset");
    std::vector<sheathing::AttackMotion> installed;
    installed.reserve(kBrennomarActions.size());
    for (size_t i = 0; i < kBrennomarActions.size(); ++i) {
        // The position alone ties a move to its action: move 5 serves 0x0705, move 6 serves 0x0780
        // and move 7 serves 0x0706. Reordering either side changes which attack plays.
        const auto& move = moves.attacks[i];
        Clip clip = move.clip;
        // Clip id 0x0012 becomes 0x6012. The sum is cast back to a signed 16-bit id, so source ids
        // below 0x2000 stay positive.
        clip.id = int16_t(uint16_t(move.clip.id) + kImportedClipBase);
        // The sweep is a signed byte; it never turns the player the other way.
        const auto sweep = int8_t(move.clip.sweep);
        // A sweep of 0x20 reads as 32 and is stored as -32, which is 0xE0. Zero and negative
        // sweeps pass through unchanged.
        if (sweep > 0) clip.sweep = uint8_t(int8_t(-sweep));
        morvek_assets::weapon::Attack timing = move.attack;
        // The row must carry the moved id, or a lookup by the imported clip would miss its timing.
        timing.clip = clip.id;
        auto& rows = assets.weapons.attacks;
        // Loading the moves again overwrites the rows found under the moved ids, so the table does
        // not grow and a first-match lookup sees the new timing.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.clip == clip.id; });
        if (row != rows.end()) {
            *row = timing;
        } else {
            rows.push_back(timing);
        }
        installed.push_back({int16_t(kBrennomarActions[i]), import_clip(clip), {move.part, move.secondary_part}});
    }
    p.sheathing->attacks = std::move(installed);
    p.sheathing->loaded_style = sheathing::UnarmedStyle::Brennomar;
    // Validated moves have bone tracks with keys.
    if (moves.rest_yaw) {
        p.sheathing->attack_rest_yaw = moves.rest_yaw;
    } else {
        // Without a given yaw, the second component of the first key on the first bone of the
        // opening move stands in for it.
        p.sheathing->attack_rest_yaw = moves.attacks.front().clip.bones.front().front().value[1];
    }
    return {};
}

// An empty clip turns walking off. Either way a hero now playing the walk clip is first put back
// on the running clip, while the old walking state can still identify it.
Status Game::set_player_walk(const std::optional<Clip>& clip) {
    if (clip && (clip->forward_speed <= 0 || clip->duration <= 0 || clip->bones.empty()))
        return fail("Walking requires a moving, animated character clip");
    actor::Actor& p = player_actor();
    // A walking player runs again first.
    if (walking && uint16_t(p.motion.action) == kRunning && p.motion.clip == walking->clip) {
        const Clips& clips = *assets.motions;
        std::optional<size_t> running;
        const auto* own = MORVEK_TRY(p.character(assets));
        // The character's own entry is tried first, then the general registrations. The fallback
        // also applies when the character's entry names a clip that is not in the list.
        if (const auto id = first_registration(own->motions, kRunning)) running = first_clip(clips, *id);
        if (!running) {
            if (const auto id = first_registration(assets.registrations, kRunning))
                running = first_clip(clips, *id);
        }
        if (!running) return fail("Player running motion is missing");
        MORVEK_TRY(p.motion.select_clip(*running, clips));
        actor::Context ctx = context();
        // Runs after the clip is selected, so that the speed is worked out with the running clip
        // in place and not the walk.
        MORVEK_TRY(p.motion_velocity(ctx));
    }
    if (clip) {
        walking = walking::State{import_clip(*clip), false};
    } else {
        walking.reset();
    }
    return {};
}

// Builds a merged character from the native one and the source, points the player at it, then
// restarts motion, weapons, pose and collision. An empty source puts the native character back.
Status Game::set_player_moveset(const std::optional<morvek_assets::executable::Character>& source,
                                const std::vector<Clip>& clips, bool player_movement, bool no_idle_taunts) {
    if (source) {
        // Repeats are recognised by kind and the two flags. The clips are not compared, so the
        // same kind with other clips changes nothing.
        if (moveset.key == source->kind && moveset.player_movement == player_movement &&
            moveset.no_idle_taunts == no_idle_taunts)
            return {};
    } else if (!moveset.key) {
        return {};
    }
    actor::Actor& p = player_actor();
    if (cinematic.active || p.scripted || p.health <= 0)
        return fail("Change movesets with a living player outside a cutscene");
    // Recorded on the first change, while the definition is still the native one. Later calls find
    // the merged character there, and building on that would stack one moveset on another.
    if (!moveset.native_character) moveset.native_character = p.definition;
    const size_t native = *moveset.native_character;
    if (native >= assets.characters.size()) return fail("Missing actor definition");
    std::optional<morvek_assets::executable::Character> built;
    if (source) built = build_character(assets.characters[native], *source, clips, player_movement);
    actor::Context ctx = context();
    MORVEK_TRY(p.clear_attack(ctx, kClearAll));
    if (!built) {
        p.definition = native;
    } else {
        for (const auto& r : built->motions) {
            // Clips are matched by id here, not by content: an id already in the list keeps its
            // existing clip, and the supplied one is ignored.
            if (first_clip(*assets.motions, r.clip)) continue;
            const auto given = std::find_if(clips.begin(), clips.end(), [&r](const Clip& c) { return c.id == r.clip; });
            if (given != clips.end()) writable(assets.motions).push_back(*given);
        }
        // One extra character slot is added the first time and overwritten by later movesets, so
        // the table grows once and the indices of other characters hold.
        if (!moveset.moveset_character) {
            moveset.moveset_character = assets.characters.size();
            assets.characters.edit().push_back(*built);
        }
        assets.characters.edit()[*moveset.moveset_character] = *built;
        p.definition = *moveset.moveset_character;
    }
    std::vector<std::pair<int16_t, size_t>> overrides;
    if (source) {
        const bool native_key = uint16_t(source->kind) <= 1;
        for (const auto& r : source->motions) {
            const auto a = uint16_t(r.action);
            // These entries go to the player as direct action-to-clip overrides. A source of kind
            // 5 also overrides action 0, one of kind 1 does not, and 0x0200 to 0x0205 are left out
            // when the player keeps its own movement.
            const bool kept = a == 1 || a == 2 || a == kDraw || a == kSheathe ||
                              (!player_movement && a >= 0x0200 && a <= 0x0205) || (a == 0 && !native_key);
            if (!kept) continue;
            if (const auto index = first_clip(*assets.motions, r.clip)) overrides.emplace_back(r.action, *index);
        }
    }
    // With no source the list is empty, so this also removes the overrides of the previous
    // moveset.
    p.motion_table = std::move(overrides);
    MORVEK_TRY(p.rebuild_weapons(ctx, moveset.weapon_parts));
    p.imported_moveset = false;
    // The weapons were just rebuilt, so the recorded equipment identity no longer describes them.
    // Clearing it lets set_player_equipment apply the same equipment again.
    moveset.equipment.clear();
    // Key -1 is where set_player_equipment stores its voice. Testing first avoids copying the
    // table when there is nothing to erase.
    if (assets.voice_sets->contains(-1)) writable(assets.voice_sets).erase(-1);
    // The model's parts come from the mission, which a save state may
    // carry: a missing entry is refused rather than trusted.
    const auto& bodies = assets.character_models();
    const auto body = bodies.find(p.mesh_kind);
    if (body == bodies.end()) return fail("Missing actor model");
    // The fresh motion must be in place before return_normal and enter, which choose and start the
    // action that plays on it.
    p.motion = MORVEK_TRY(motion::Motion::create(body->second));
    const uint16_t resume = MORVEK_TRY(p.return_normal(ctx, player));
    (void)MORVEK_TRY(p.enter(ctx, resume, 0));
    p.velocity = {};
    MORVEK_TRY(p.play_pose(ctx));
    MORVEK_TRY(p.initialize_rendered(scene, math));
    // Collision is computed from the scene, so it follows the pose and render steps that place the
    // hero in its new stance.
    MORVEK_TRY(collision.compute(scene));
    // Written after the last step that can fail. If an earlier one returns an error, the old key
    // stays and a second attempt is not taken for a repeat.
    moveset.key = source ? std::optional<int16_t>(source->kind) : std::nullopt;
    moveset.player_movement = source && player_movement;
    moveset.no_idle_taunts = source && no_idle_taunts;
    p.moveset_variant = no_idle_taunts;
    return {};
}

// Adds to set_player_moveset what an imported character brings along: weapon transitions, attack
// rows with their data, weapons and a voice.
Status Game::set_imported_player_moveset(const moveset::Imported& imported, bool player_movement,
                                         bool no_idle_taunts) {
    // The same test inside set_player_moveset would end just that call, and the imports below
    // would still run again.
    if (moveset.key == imported.character.kind && moveset.player_movement == player_movement &&
        moveset.no_idle_taunts == no_idle_taunts)
        return {};
    MORVEK_TRY(set_player_moveset(imported.character, imported.clips, player_movement, no_idle_taunts));
    for (const auto& [motion_number, target] : imported.transitions)
        assets.weapons.transitions[motion_number] = target;
    auto& rows = assets.weapons.attacks;
    for (const auto& attack : imported.attacks) {
        const int16_t id = attack.timing.clip;
        const auto row = std::find_if(rows.begin(), rows.end(), [id](const auto& r) { return r.clip == id; });
        if (row != rows.end()) {
            *row = attack.timing;
        } else {
            rows.push_back(attack.timing);
        }
        assets.weapons.imported_attacks[id] = attack.data;
    }
    // Has to follow set_player_moveset, which rebuilds the weapons and would undo the import. The
    // same call resets imported_moveset, hence the flag is set after it.
    MORVEK_TRY(import_player_weapons(imported.weapons));
    player_actor().imported_moveset = true;
    if (imported.voice) writable(assets.voice_sets)[imported.character.kind] = *imported.voice;
    return {};
}

// Works in two passes: the first checks entries and reserves keys, the second replaces the hero's
// weapons and hangs their scene nodes on the given body parts.
Status Game::import_player_weapons(const morvek_assets::weapon::Equipment& equipment) {
    actor::Actor& p = player_actor();
    auto& weapons = assets.weapons;
    // Models are known by name, so importing one again reuses its key and refreshes its geometry
    // instead of taking another.
    const auto key_of = [&weapons](const std::string& name) -> std::optional<int16_t> {
        for (const auto& [key, model] : *weapons.imported_models)
            if (model && model->name == name) return key;
        return std::nullopt;
    };
    // Every entry is checked first, so a refusal leaves the hero armed as
    // before: the attachments, the slots and enough free keys for the new
    // model names.
    std::vector<std::string> new_names;
    for (const auto& entry : equipment.entries) {
        if (entry.attachment >= p.models.size()) return fail("Missing imported weapon attachment");
        if (entry.slot >= actor::kWeaponSlots || entry.slot >= moveset.weapon_parts.size())
            return fail("Invalid imported weapon slot");
        if (moveset.weapon_parts[entry.slot] >= scene.models.size()) return fail("Missing coordinate");
        const std::string& name = entry.model->name;
        // A name is counted once even if two slots use it, so a matching pair of blades needs one
        // new key.
        if (!key_of(name) && std::find(new_names.begin(), new_names.end(), name) == new_names.end())
            new_names.push_back(name);
    }
    std::vector<int16_t> free_keys;
    // New models take unused negative keys from the bottom up: with none in use, two new names get
    // -32768 and -32767. The counter is wider than the key, and keys from 0 up are left alone.
    for (int32_t k = -32768; k < 0 && free_keys.size() < new_names.size(); ++k)
        if (!weapons.models->contains(int16_t(k))) free_keys.push_back(int16_t(k));
    if (free_keys.size() < new_names.size()) return fail("Too many imported weapons");
    p.weapons = {};
    p.draw_style = equipment.draw;
    size_t next_key = 0;
    for (const auto& entry : equipment.entries) {
        const std::string& name = entry.model->name;
        int16_t key = 0;
        // The lookup reads the live table, so a second entry with the same name finds the key its
        // twin has just stored. That keeps the use of free keys in step with the names counted
        // above.
        if (const auto known = key_of(name)) {
            key = *known;
        } else {
            key = free_keys[next_key++];
        }
        writable(weapons.models)[key] = entry.model->geometry;
        weapons.names[key] = name;
        writable(weapons.imported_models)[key] = entry.model;
        const size_t part = moveset.weapon_parts[entry.slot];
        math::Matrix local = math::Matrix::identity();
        local.translation = {entry.offset[0], entry.offset[1], entry.offset[2]};
        scene::Model& m = scene.models[part];
        // The attachment is a position in the hero's model list, while the parent is a scene
        // index, so it is translated here. player_equipment reverses this with a search.
        m.parent = p.models[entry.attachment];
        m.set_local(local);
        p.weapons[entry.slot] = actor::weapon::Weapon{key, part, math::Matrix::identity(), entry.grip};
    }
    // Entries describe the sheathed layout. If the weapon is out, a Single draw moves slot 2 to
    // slot 0 and the reverse, and Twin also swaps 1 with 3. Fixed stays as given.
    if ((p.attribute & actor::kWeaponDrawn) != 0) {
        if (equipment.draw == morvek_assets::weapon::Draw::Single ||
            equipment.draw == morvek_assets::weapon::Draw::Twin)
            std::swap(p.weapons[0], p.weapons[2]);
        if (equipment.draw == morvek_assets::weapon::Draw::Twin) std::swap(p.weapons[1], p.weapons[3]);
    }
    return p.initialize_rendered(scene, math);
}

}  // namespace morvek_core::game

namespace morvek_core::game {

namespace {

namespace w = morvek_assets::wrap;

// The draw a weapon type implies when no import recorded one.
morvek_assets::weapon::Draw draw_of_type(uint16_t type) {
    switch (type) {
    case 12:
    case 19:
    case 20:
    case 22:
    case 25:
    case 28:
        return morvek_assets::weapon::Draw::Single;
    case 4:
    case 5:
    case 7:
    case 31:
        return morvek_assets::weapon::Draw::Twin;
    // Types not listed above, 0 included, keep their slots whether drawn or not.
    default:
        return morvek_assets::weapon::Draw::Fixed;
    }
}

}  // namespace

// The counterpart of import_player_weapons: it reads the hero's slots and scene nodes back into
// entries that can be imported again. The image is attached to models built here from plain
// geometry; imported ones are shared as they are.
Result<morvek_assets::weapon::Equipment> Game::player_equipment(
    const std::shared_ptr<const morvek_assets::texture::Vram>& image) const {
    using morvek_assets::weapon::Draw;
    const actor::Actor& p = player_actor();
    morvek_assets::weapon::Equipment out;
    if (p.draw_style) {
        out.draw = *p.draw_style;
    } else {
        const auto* definition = MORVEK_TRY(p.character(assets));
        out.draw = draw_of_type(definition->weapon());
    }
    // The sheathed layout goes out.
    auto slots = p.weapons;
    // The swap is its own inverse, so repeating it turns the drawn layout back into the sheathed
    // one. It works on a copy, and the hero's weapons stay put.
    if (out.draw != Draw::Fixed && (p.attribute & actor::kWeaponDrawn) != 0) {
        std::swap(slots[0], slots[2]);
        if (out.draw == Draw::Twin) std::swap(slots[1], slots[3]);
    }
    const auto refs = actor::hitboxes_of(p.hitboxes, assets.weapons.hitboxes);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        const actor::weapon::Weapon& w = *slots[i];
        if (w.model >= scene.models.size()) return fail("Missing coordinate");
        const scene::Model& node = scene.models[w.model];
        // A node without a parent, or with one outside the hero's models, has no attachment index
        // to export and is refused below.
        const auto part = node.parent ? std::find(p.models.begin(), p.models.end(), *node.parent) : p.models.end();
        if (part == p.models.end()) return fail("Missing weapon attachment");
        morvek_assets::weapon::Equipment::Entry entry;
        entry.attachment = size_t(part - p.models.begin());
        entry.slot = i;
        const auto& t = node.local.translation;
        // The loop's weapon is also called w, but a name before :: is looked up without regard to
        // variables, so this still reaches the wrap namespace.
        entry.offset = {w::to_i16(t.x), w::to_i16(t.y), w::to_i16(t.z)};
        entry.grip = w.grip;
        // The attached grip is not exported as such. It becomes 1 when one of the hero's first two
        // hitbox references uses this weapon's model, and 0 otherwise.
        if (w.grip == actor::weapon::kAttachedGrip) {
            const bool held = (refs[0] && refs[0]->model == w.number) || (refs[1] && refs[1]->model == w.number);
            entry.grip = held ? 1 : 0;
        }
        const auto& imported = *assets.weapons.imported_models;
        if (const auto found = imported.find(w.number); found != imported.end() && found->second) {
            entry.model = found->second;
        } else {
            const auto geometry = assets.weapons.models->find(w.number);
            if (geometry == assets.weapons.models->end()) return fail("Missing weapon geometry");
            morvek_assets::weapon::ImportedModel model;
            model.name = morvek_assets::format("dravel:weapons/{}", w.number);
            // The cast keeps negative numbers at four hex digits: 18 gives 0012 and -1 gives ffff.
            model.key = morvek_assets::format("weapons/{:04x}", uint16_t(w.number));
            model.geometry = geometry->second;
            model.vram = image;
            entry.model = std::make_shared<const morvek_assets::weapon::ImportedModel>(std::move(model));
        }
        out.entries.push_back(std::move(entry));
    }
    return out;
}

// Returns false when the identity matches what is already applied, and true after a change.
// Without equipment the hero is left with the weapons that rebuild_weapons gives.
Result<bool> Game::set_player_equipment(const morvek_assets::Bytes& identity,
                                        const std::optional<morvek_assets::weapon::Equipment>& equipment,
                                        const std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>& voice) {
    if (identity == moveset.equipment) return false;
    actor::Actor& p = player_actor();
    if (cinematic.active || p.scripted || p.health <= 0)
        return fail("Change equipment with a living player outside a cutscene");
    actor::Context ctx = context();
    MORVEK_TRY(p.clear_attack(ctx, kClearAll));
    // The rebuild comes first so that imported weapons replace a fresh set and not the previous
    // import.
    MORVEK_TRY(p.rebuild_weapons(ctx, moveset.weapon_parts));
    if (equipment) MORVEK_TRY(import_player_weapons(*equipment));
    // Stored once the import has succeeded, so equipment that was refused can be tried again under
    // the same identity.
    moveset.equipment = identity;
    // The old voice goes even if the new equipment has none, or the hero would keep speaking with
    // the previous set.
    if (assets.voice_sets->contains(-1)) writable(assets.voice_sets).erase(-1);
    if (!identity.empty() && voice) writable(assets.voice_sets)[-1] = voice;
    return true;
}

}  // namespace morvek_core::game
