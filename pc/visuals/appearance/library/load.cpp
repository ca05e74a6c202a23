// The appearance library's loading: the missions of every stage for both
// heroes teach which bodies appear with which images, clips, behaviour
// values and voice banks; then every body model of the disc's HUMAN folder
// becomes one body.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "assets/audio/bank.h"
#include "assets/audio/voice.h"
#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/model/model.h"
#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "core/motion/pose.h"
#include "core/random.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/source/disc_source.h"
#include "pc/startup/supported_build.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/heroes.h"

namespace morvek_pc::visuals::appearance::library {

namespace {

namespace exe = morvek_assets::executable;
namespace stage = morvek_assets::stage;
using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::texture::Vram;
using Registrations = std::vector<exe::MotionRegistration>;
using VoiceSet = morvek_assets::audio::voice::VoiceSet;

constexpr std::string_view kHumanPrefix = "K:/WORK/CDIMAGE/HUMAN/";
constexpr std::string_view kMotionPrefix = "K:/WORK/CDIMAGE/HUMAN/MOTION/";
constexpr std::string_view kModelSuffix = ".MAD";
constexpr std::string_view kMotionSuffix = ".AMD";
constexpr int16_t kDefaultThink = 0x4445;
constexpr uint64_t kHeroVoiceSlot = 5;
constexpr uint64_t kCastVoiceSlot = 6;  // the first cast member's bank slot

// A model named on the left takes the character row of the name on the right, and also that name's
// clips and image when no mission showed it under its own name. KOGUMA thus moves as KUMA but
// keeps its own parts.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kAliases{{
    {"QUIRAA", "QUIRA"},
    {"QUIRAS", "QUIRA"},
    {"KOGUMA", "KUMA"},
    {"ZOZAV2", "ZOZAV"},
    {"VENDARUA", "VENDARYO"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kLabels{{
    {"CAT", "Cat"},
    {"DOG", "Dog"},
    {"RAT", "Rat"},
    {"KUMA", "Bear"},
    {"WOLF", "Wolf"},
    {"NINJA", "Murreth"},
    {"QUIRA", "Quira"},
    {"ZETHUR", "Zeth-Ur"},
    {"QUIRAA", "Quira (armour)"},
    {"QUIRAS", "Quira (alternate)"},
    {"KARASU", "Crow"},
    {"KOGUMA", "Bear cub"},
    {"NINKEN", "Ninja dog"},
    {"FIREDOG", "Fire dog"},
    {"DRELWIN", "Drelwin"},
    {"VENDARYO", "Vendaryo"},
    {"VENDARUA", "Vendaryo (armour)"},
    {"FENMARRO", "Fenmarro"},
}};

// Code and script language number, in the order the voices are read.
constexpr std::array<std::pair<std::string_view, uint8_t>, 4> kLanguages{{
    {"en", 0},
    {"fr", 1},
    {"it", 2},
    {"ja", 3},
}};
// Voices in this language also become the body's plain voice, besides their entry in the table by
// language.
constexpr uint8_t kDefaultVoiceLanguage = 3;

// A model as the first mission that had it showed it. The image and the clip list are shared with
// the other models of that mission, so neither may be changed in place.
struct Cached {
    std::vector<morvek_assets::model::Part> parts;
    std::shared_ptr<const Vram> vram;
    std::shared_ptr<const Clips> clips;
    Registrations registrations;
};

// What pass 1 learns from the missions.
struct Missions {
    // Keyed by model number; a model number missing here falls back to kDefaultThink.
    std::map<int16_t, int16_t> think;
    std::map<int16_t, stage::imports::Voice> voices;
    // Keyed by row name, so rows that share a name share the first model found. The transparent
    // comparison lets read_body search with a string_view.
    std::map<std::string, Cached, std::less<>> models;
    // One image for each stage and hero, in the order they were loaded, which decides ties in
    // best_image.
    std::vector<std::shared_ptr<const Vram>> images;
};

// The view returned points either into the table or into the caller's own text, so it must not
// outlive the stem.
std::string_view base_name(std::string_view stem) {
    for (const auto& [from, to] : kAliases)
        if (stem == from) return to;
    return stem;
}

// Several rows can carry one name; the first is taken. The pointer leads into the rows given,
// which have to stay in place while it is used.
const exe::Character* row_named(const std::vector<exe::Character>& rows, std::string_view name) {
    const auto found = std::ranges::find(rows, name, &exe::Character::name);
    return found == rows.end() ? nullptr : &*found;
}

const exe::Character* row_of(const std::vector<exe::Character>& rows, int16_t model) {
    const auto found = std::ranges::find(rows, model, &exe::Character::kind);
    return found == rows.end() ? nullptr : &*found;
}

Result<stage::MissionAssets> mission(const morvek_assets::game::GameAssets& assets, const exe::Executable& main,
                                     size_t number, uint16_t hero, uint32_t layout) {
    return stage::MissionAssets::load_equipped(assets, main, number, hero, layout,
                                               morvek_assets::script::Language::English, 0);
}

// Loads each stage once for either hero and keeps the first answer for a behaviour value, a voice
// or a model, as try_emplace and the contains test leave earlier entries alone. Stage order
// therefore decides which mission a body's clips and image come from.
Status learn(Missions& out, const morvek_assets::game::GameAssets& assets, const exe::Executable& main,
             const std::vector<exe::Character>& rows) {
    const auto stages = MORVEK_TRY(assets.stages());
    for (const auto& record : stages) {
        for (const uint16_t hero : {uint16_t(0), uint16_t(1)}) {
            stage::MissionAssets m = MORVEK_TRY(mission(assets, main, record.index, hero, 0));
            // A zero is not stored, so it can't block a real value met in a later mission.
            const auto think = [&](int16_t kind, int16_t value) {
                if (value != 0) out.think.try_emplace(kind, value);
            };
            for (const auto& enemy : m.enemies) think(enemy.kind, enemy.think);
            if (m.layouts)
                for (const auto& layout : *m.layouts)
                    for (const auto& enemy : layout.enemies) think(enemy.kind, enemy.think);
            for (const auto& actor : m.story_actors) think(actor.kind, actor.program);

            const std::vector<int16_t> cast = MORVEK_TRY(main.appearance(record.index));
            // The place in the cast gives the bank slot: the first member has slot 6 and the third
            // has slot 8.
            for (size_t i = 0; i < cast.size(); ++i)
                out.voices.try_emplace(cast[i], stage::imports::Voice{record.index, int16_t(hero), i + kCastVoiceSlot});

            // Only the image is moved out of the mission; its models, motions and registrations
            // are still read below.
            auto image = std::make_shared<const Vram>(std::move(m.vram));
            for (const auto& [model, parts] : m.character_models()) {
                // Nothing can name a model without a row of the table.
                const exe::Character* row = row_of(rows, model);
                if (!row || out.models.contains(row->name)) continue;
                out.models.emplace(row->name, Cached{parts, image, m.motions, m.registrations});
            }
            out.images.push_back(std::move(image));
        }
    }
    return {};
}

// The image of the mission that covers the parts best, the later on a tie.
std::shared_ptr<const Vram> best_image(const Missions& missions, std::span<const morvek_assets::model::Part> parts) {
    std::shared_ptr<const Vram> best;
    uint64_t most = 0;
    for (const auto& image : missions.images) {
        const uint64_t covered = coverage(parts, *image);
        if (!best || covered >= most) {
            best = image;
            most = covered;
        }
    }
    // With no mission image a blank one is returned, since read_body copies or stores the result
    // without a null test.
    return best ? best : std::make_shared<const Vram>();
}

// The registrations serve only to find the idle clip in read_body; Library::load keeps the body
// and lets them go.
struct Pending {
    Body body;
    Registrations registrations;  // those of the mission it was found in
};

// Builds one body from the best source there is: the model as a mission showed it, else its file
// with the clips and image of its base name, else its file with the best covering image and the
// clips of a specially opened mission. Any error ends the whole load.
Result<Pending> read_body(const morvek_assets::game::GameAssets& assets, const exe::Executable& main,
                          const std::vector<exe::Character>& rows, const Missions& missions, std::string_view stem) {
    Pending out;
    Body& body = out.body;
    body.model_path = "HUMAN/" + std::string(stem) + std::string(kModelSuffix);
    const std::string_view base = base_name(stem);
    if (const exe::Character* row = row_named(rows, base)) body.character = *row;

    std::shared_ptr<const Vram> image;
    // Searched by the model's own name first, so an aliased model that does appear in a mission
    // keeps the image and clips it had there.
    if (const auto cached = missions.models.find(stem); cached != missions.models.end()) {
        body.parts = cached->second.parts;
        image = cached->second.vram;
        body.motions = cached->second.clips;
        out.registrations = cached->second.registrations;
    } else {
        body.parts = MORVEK_TRY(morvek_assets::model::archive(MORVEK_TRY(assets.asset(body.model_path))));
        if (const auto entry = missions.models.find(base); entry != missions.models.end()) {
            image = entry->second.vram;
            body.motions = entry->second.clips;
            out.registrations = entry->second.registrations;
        } else {
            image = best_image(missions, body.parts);
            // This mission is opened only for its clips and registrations: stage 0, with hero 1
            // for QUIRA and hero 0 for the rest.
            stage::MissionAssets extra = MORVEK_TRY(mission(assets, main, 0, base == "QUIRA" ? 1 : 0, 1));
            body.motions = extra.motions;
            out.registrations = std::move(extra.registrations);
        }
    }
    // The test is on the base name, so QUIRAA and QUIRAS get QUIRA's images too. They are loaded
    // into a copy because the mission's image is shared with other bodies.
    if (base == "QUIRA" || base == "VENDARYO") {
        auto dressed = std::make_shared<Vram>(*image);
        MORVEK_TRY(dressed->upload_tpd_images(MORVEK_TRY(assets.asset("HUMAN/" + std::string(base) + ".TPD"))));
        image = std::move(dressed);
    }
    body.vram = std::move(image);
    // The pose is thrown away; the call is made for its check, so that parts which can't form a
    // pose stop the load here.
    MORVEK_TRY(morvek_core::motion::Pose::create(body.parts));
    // A position in the mission's full clip list for now; cut_clips shortens that list and works
    // the position out again.
    if (body.character) body.idle = idle(body.character->motions, out.registrations, *body.motions);

    // Asks for the model's own name, not its base. An aliased model without a row of its own still
    // has a character row, but its key is the resource form, which keeps it apart from the body it
    // borrows from.
    const exe::Character* own = row_named(rows, stem);
    body.key = own ? "disc:" + std::to_string(own->kind) : "resource:" + body.model_path;
    body.think = kDefaultThink;
    if (const auto& row = body.character) {
        if (const auto think = missions.think.find(row->kind); think != missions.think.end())
            body.think = think->second;
        // For the two heroes the model number doubles as the hero number, and the voice is in
        // stage 0's bank.
        if (row->kind < 2) {
            body.voice_source = stage::imports::Voice{0, row->kind, kHeroVoiceSlot};
        } else if (const auto voice = missions.voices.find(row->kind); voice != missions.voices.end()) {
            body.voice_source = voice->second;
        } else {
            // No mission cast this model number, so another row of the same name may supply the
            // voice; the first in table order that has one is used.
            for (const exe::Character& other : rows) {
                if (other.name != row->name) continue;
                if (const auto found = missions.voices.find(other.kind); found != missions.voices.end()) {
                    body.voice_source = found->second;
                    break;
                }
            }
        }
    }
    body.label = label(stem);
    return out;
}

// The shortest length covers prefix and suffix together, so Library::load can take both sizes from
// the path's without going below zero. A path of just that length passes with an empty stem.
bool named(std::string_view path, std::string_view prefix, std::string_view suffix, size_t shortest) {
    return path.size() >= shortest && path.starts_with(prefix) && path.ends_with(suffix);
}

// Each body keeps the clips its row registers (and its idle clip), in
// ascending clip number, from its own list or the HUMAN/MOTION files.
Status cut_clips(const morvek_assets::game::GameAssets& assets, std::vector<Body>& bodies) {
    // Clips of the motion files by number. When two files hold the same number, the first in entry
    // order stays.
    std::map<int16_t, morvek_assets::motion::Clip> pool;
    for (const auto& [path, range] : assets.afs.entries) {
        if (!named(path, kMotionPrefix, kMotionSuffix, kMotionPrefix.size() + kMotionSuffix.size())) continue;
        auto clips = MORVEK_TRY(morvek_assets::motion::parse(MORVEK_TRY(assets.asset(path))));
        for (auto& clip : clips) pool.try_emplace(clip.id, std::move(clip));
    }
    // First position of each clip number, per shared list.
    std::map<const Clips*, std::map<int16_t, size_t>> firsts;
    for (Body& body : bodies) {
        const Clips& current = *body.motions;
        // Bodies found in one mission share a clip list, so its number table is built once and
        // found again by address. The lists all exist before the loop and a body is visited once,
        // so one address can't stand for two of them.
        auto [at, fresh] = firsts.try_emplace(&current);
        if (fresh)
            for (size_t i = 0; i < current.size(); ++i) at->second.try_emplace(current[i].id, i);
        const auto& first = at->second;

        // The set removes repeats and sorts, which gives the kept list its ascending order.
        std::set<int16_t> numbers;
        if (body.character)
            for (const auto& r : body.character->motions) numbers.insert(r.clip);
        std::optional<int16_t> idle_number;
        if (body.idle) {
            idle_number = current[*body.idle].id;
            numbers.insert(*idle_number);
        }
        Clips kept;
        for (const int16_t number : numbers) {
            // The body's own clip comes before the pooled one of the same number; a number found
            // in neither is left out without an error.
            if (const auto own = first.find(number); own != first.end()) {
                kept.push_back(current[own->second]);
            } else if (const auto pooled = pool.find(number); pooled != pool.end()) {
                kept.push_back(pooled->second);
            }
        }
        // The old position pointed into the full list and means nothing in the short one. A
        // registered idle clip is tried first, then the number noted above: with 3, 8 and 21 kept
        // and 21 noted, idle becomes 2.
        body.idle.reset();
        if (body.character) body.idle = idle(body.character->motions, {}, kept);
        if (!body.idle && idle_number) {
            const auto found = std::ranges::find(kept, *idle_number, &morvek_assets::motion::Clip::id);
            if (found != kept.end()) body.idle = size_t(found - kept.begin());
        }
        // Replaced last, because current refers to the old list and this may free it.
        body.motions = std::make_shared<const Clips>(std::move(kept));
    }
    return {};
}

// Groups the bodies by the bank their voice is in, so a bank is read once for each language
// however many bodies use it. Three bodies of stage 2 and hero 0 cost four bank loads, not twelve.
Status read_voices(Library& library, const morvek_assets::game::GameAssets& assets, const exe::Executable& main) {
    std::map<std::pair<uint64_t, int16_t>, std::vector<std::pair<size_t, uint64_t>>> groups;
    for (size_t i = 0; i < library.bodies.size(); ++i)
        if (const auto& source = library.bodies[i].voice_source)
            groups[{source->stage, source->hero}].emplace_back(i, source->slot);
    for (const auto& [bank_of, members] : groups) {
        for (const auto& [code, number] : kLanguages) {
            const auto bank = MORVEK_TRY(morvek_assets::audio::bank::Bank::load(
                assets, main, uint32_t(bank_of.first), uint16_t(bank_of.second), number));
            // Bodies with the same slot share one voice set. The map starts empty for each bank
            // and language, since a slot number means something only within its own bank.
            std::map<uint64_t, std::shared_ptr<const VoiceSet>> extracted;
            for (const auto& [position, slot] : members) {
                auto& set = extracted[slot];
                if (!set)
                    set = std::make_shared<const VoiceSet>(MORVEK_TRY(
                        VoiceSet::extract(bank, slot, morvek_assets::audio::voice::Dialect::Dravel)));
                Body& body = library.bodies[position];
                // Stored by the body's key, not its position, so the later sort by label does not
                // break the link.
                library.voices[{body.key, std::string(code)}] = set;
                if (number == kDefaultVoiceLanguage) body.voice = set;
            }
        }
    }
    return {};
}

// Gives a body its names: its own key, the resource form of its model path, and a disc form for
// each row named after that model. It stores positions, so it has to run after the sort.
void build_index(Library& library, const std::vector<exe::Character>& rows) {
    std::map<std::string, std::vector<int16_t>, std::less<>> models;  // model path → row model numbers
    for (const exe::Character& row : rows)
        models["HUMAN/" + row.name + std::string(kModelSuffix)].push_back(row.kind);
    for (size_t i = 0; i < library.bodies.size(); ++i) {
        const Body& body = library.bodies[i];
        library.index[body.key] = i;
        library.index["resource:" + body.model_path] = i;
        if (const auto found = models.find(body.model_path); found != models.end())
            for (const int16_t model : found->second) library.index["disc:" + std::to_string(model)] = i;
    }
}

void add_morvek2_discs(Library& library) {
    for (const auto& known : morvek2::discs::known_discs()) {
        const std::filesystem::path& path = known.second;
        std::error_code error;
        // A disc that isn't there is passed over without a message; other failures are printed
        // below.
        if (!std::filesystem::exists(path, error)) continue;
        // The inner function gives MORVEK_TRY somewhere to return to, so a disc that fails ends
        // only its own turn and the main library stays usable.
        const Status added = [&]() -> Status {
            auto disc = MORVEK_TRY(source::platform::open_disc_recording(path, nullptr));
            auto profile = MORVEK_TRY(startup::morvek2_supported_build());
            return library.load_morvek2(morvek_assets::morvek2::DiscInput{std::move(disc), std::move(profile)});
        }();
        if (!added.ok()) std::fprintf(stderr, "Morvek 2 model library: %s\n", added.error().c_str());
    }
}

}  // namespace

// KUMA becomes "Bear · KUMA"; a stem missing from the table is shown as it is.
std::string label(std::string_view stem) {
    for (const auto& [from, shown] : kLabels)
        if (stem == from) return std::string(shown) + " \u00b7 " + std::string(stem);
    return std::string(stem);
}

// Counts the visible texels of the image that the parts' faces use. Regions go through a set
// first, so a region used by ten faces counts once, and best_image can compare the totals of
// different images fairly.
uint64_t coverage(std::span<const morvek_assets::model::Part> parts, const Vram& vram) {
    std::set<catalog::Region> regions;
    for (const auto& part : parts)
        for (const auto& geometry : part.geometry)
            for (const auto& face : geometry.faces)
                if (const auto region = catalog::face_region(vram, face)) regions.insert(*region);
    uint64_t texels = 0;
    for (const catalog::Region& region : regions) {
        const std::vector<uint8_t> rgba = region.read_pixels(vram, false);
        // Four bytes make a texel and the last is its alpha, so the walk reads bytes 3, 7, 11 and
        // so on.
        for (size_t i = 3; i < rgba.size(); i += 4) texels += rgba[i] != 0;
    }
    return texels;
}

// Returns a position in clips, not a clip number. The list own is searched before more, and a
// registration of action 0 whose clip isn't in clips is passed over for the next one.
std::optional<size_t> idle(std::span<const exe::MotionRegistration> own, std::span<const exe::MotionRegistration> more,
                           std::span<const morvek_assets::motion::Clip> clips) {
    for (const auto list : {own, more})
        for (const auto& registration : list) {
            if (registration.action != 0) continue;
            const auto found = std::ranges::find(clips, registration.clip, &morvek_assets::motion::Clip::id);
            if (found != clips.end()) return size_t(found - clips.begin());
        }
    return std::nullopt;
}

std::vector<catalog::ModelSource> Body::sources() const {
    std::vector<catalog::ModelSource> out;
    out.reserve(parts.size());
    char model[8];
    // The cast to 16 bits keeps a negative model number to four digits, as -1 gives ffff; uncast
    // it would give eight and be cut off by the buffer.
    if (character) std::snprintf(model, sizeof model, "%04x", unsigned(uint16_t(character->kind)));
    // Model number 16 gives "actors/0010/" and its part 3 the key "actors/0010/3". A second-game
    // body goes by its model path even with a character row, because that row is borrowed and
    // would give it the lender's keys.
    const std::string prefix =
        character && !is_morvek2() ? "actors/" + std::string(model) + "/" : model_path + "/";
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string key = prefix + std::to_string(i);
        out.push_back(catalog::ModelSource{heroes::part(key), key, label, parts[i].geometry, catalog::kActor});
    }
    return out;
}

// The order of the steps matters. Clips are cut before the equipment pass hands them to the game,
// the sort comes before the index that stores positions, and the second game's bodies come last
// because they look up main-game bodies through that index.
Result<Library> Library::load(const morvek_assets::game::GameAssets& assets) {
    const auto main = MORVEK_TRY(exe::Executable::create(assets.main_executable()));
    const std::vector<exe::Character> rows = MORVEK_TRY(main.characters_at(exe::kCharacterTableAddress));
    Missions missions;
    MORVEK_TRY(learn(missions, assets, main, rows));
    Library library;
    for (const auto& [path, range] : assets.afs.entries) {
        if (!named(path, kHumanPrefix, kModelSuffix, kHumanPrefix.size() + kModelSuffix.size())) continue;
        // K:/WORK/CDIMAGE/HUMAN/CAT.MAD leaves CAT.
        const std::string_view stem =
            std::string_view(path).substr(kHumanPrefix.size(), path.size() - kHumanPrefix.size() - kModelSuffix.size());
        Pending pending = MORVEK_TRY(read_body(assets, main, rows, missions, stem));
        library.bodies.push_back(std::move(pending.body));
    }
    MORVEK_TRY(cut_clips(assets, library.bodies));
    MORVEK_TRY(read_voices(library, assets, main));
    MORVEK_TRY(load_equipment(library.bodies, assets));
    // Stable, so bodies with equal labels keep the order of the disc's archive.
    std::ranges::stable_sort(library.bodies, std::less<>{}, &Body::label);
    build_index(library, rows);
    add_morvek2_discs(library);
    return library;
}

// Finds the equipment by running a small game: a mission is stepped thirty times without input,
// then the player is given each body's moveset in turn and asked what it carries. The random state
// is fixed, so each load starts the game alike.
Status Library::load_equipment(std::vector<Body>& bodies, const morvek_assets::game::GameAssets& assets) {
    // The weapons a body's moves bring: a body with a row and the main
    // game's fifteen parts.
    constexpr size_t kHumanoidParts = 15;
    // (the mission is read through the parsed executable, so it opens first)
    const auto main = MORVEK_TRY(exe::Executable::create(assets.main_executable()));
    auto stage = MORVEK_TRY(mission(assets, main, 0, 0, 1));
    morvek_core::random::Random random(0);
    random.calls = 1;
    auto game = MORVEK_TRY(morvek_core::game::Game::with_random(std::move(stage), main, 0, random));
    for (int update = 0; update < 30; ++update) MORVEK_TRY(game.step(0));
    // Copied after the thirty steps and shared by all the equipment made below.
    const auto image = std::make_shared<const Vram>(game.assets.vram);
    // Rows agreeing in their second and fifth values bring one equipment.
    std::map<std::pair<int16_t, int16_t>, std::shared_ptr<const morvek_assets::weapon::Equipment>> cache;
    for (Body& body : bodies) {
        if (!body.character || body.parts.size() != kHumanoidParts) continue;
        const std::pair key{body.character->parameters[0], body.character->parameters[3]};
        if (const auto found = cache.find(key); found != cache.end()) {
            body.equipment = found->second;
            continue;
        }
        // player_equipment takes no body, so what it returns depends on the moveset set here just
        // before. The two calls have to stay together.
        MORVEK_TRY(game.set_player_moveset(body.character, *body.motions, false, false));
        auto shared =
            std::make_shared<const morvek_assets::weapon::Equipment>(MORVEK_TRY(game.player_equipment(image)));
        cache.emplace(key, shared);
        body.equipment = std::move(shared);
    }
    return {};
}

}  // namespace morvek_pc::visuals::appearance::library
