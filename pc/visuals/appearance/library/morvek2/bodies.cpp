// The second game's characters as bodies of the library: each shows its own
// model and borrows motions, a character row, a behaviour value and a voice
// source from a main-game body of its kind.
#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "assets/morvek2/audio.h"
#include "assets/morvek2/characters.h"
#include "assets/morvek2/edition.h"
#include "assets/morvek2/registry.h"
#include "pc/morvek2_disc/voices.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/appearance/library/morvek2/moveset.h"

namespace morvek_pc::visuals::appearance::library {

namespace {

namespace m2 = morvek_assets::morvek2;

// The highest number an int16_t can hold, given to a character's own pose so that it can be told
// from the borrowed clips.
constexpr int16_t kOwnIdleClip = 0x7FFF;

// Second-game name to the main-game model it borrows from. The tiger entry, tora, moves as KUMA; a
// name not listed here uses kOtherStem.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kSourceStems{{
    {"venda", "VENDARYO"}, {"vendaryo", "VENDARYO"}, {"quira", "QUIRA"}, {"quiraa", "QUIRA"},
    {"bren2", "NINJA"},    {"brena", "NINJA"},       {"brena_m", "NINJA"}, {"bren2_m", "NINJA"},
    {"brenomar", "NINJA"}, {"cat", "CAT"},           {"inu", "DOG"},       {"wolf", "WOLF"},
    {"ninken", "WOLF"},    {"kuma", "KUMA"},         {"tora", "KUMA"},     {"crow", "KARASU"},
    {"taka", "KARASU"},    {"niwatori", "KARASU"},
}};
constexpr std::string_view kOtherStem = "BUSI";

constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kMorvek2Labels{{
    {"vendaryo", "Vendaryo"},
    {"venda", "Vendaryo (alternate)"},
    {"quira", "Quira"},
    {"quiraa", "Quira (alternate)"},
    {"brenomar", "Brennomar"},
    {"brena", "Brennomar (alternate)"},
    {"brena_m", "Brennomar (alternate, masked)"},
    {"bren2", "Brennomar (Ferrin)"},
    {"bren2_m", "Brennomar (Ferrin, masked)"},
    {"ysa", "Lady Ysa"},
    {"pelo", "Pellador"},
    {"urva", "Urvast"},
    {"brom", "Lord Brom"},
    {"ferrin", "Ferrin"},
    {"nelisa", "Lady Nelisa"},
    {"grelly", "Grell"},
    {"vorhal", "Grell (armored)"},
    {"corvande", "Corvandelis"},
    {"saldrene", "Saldrene"},
}};

// Returns a view into the table or the caller's otherwise text, so a temporary string must not be
// passed for the latter if the result is kept.
std::string_view looked_up(std::span<const std::pair<std::string_view, std::string_view>> table,
                           std::string_view name, std::string_view otherwise) {
    for (const auto& [from, to] : table)
        if (from == name) return to;
    return otherwise;
}

// A missing key gives an empty value, which for a map of shared pointers is a null pointer. The
// map is not changed, as operator[] would do.
template <class Map>
typename Map::mapped_type entry(const Map& map, int16_t key) {
    const auto found = map.find(key);
    return found == map.end() ? typename Map::mapped_type{} : found->second;
}

}  // namespace

// Reads the disc's characters, voices, movesets and equipment first, then adds one body for each
// character. A failure in the first part adds nothing; one inside the loop returns at once and
// leaves the bodies already added in the library.
morvek_assets::Status Library::load_morvek2(const m2::DiscInput& input) {
    const m2::edition::Edition edition = MORVEK_TRY(m2::edition::detect(input.disc));
    const bool jp = edition == m2::edition::Edition::Japan;
    const std::string prefix = jp ? "morvek2-jp:" : "morvek2:";
    const std::string_view edition_label = jp ? "Morvek 2 (Japan)" : "Morvek 2 (Europe)";
    const std::vector<m2::characters::Character> characters = MORVEK_TRY(m2::characters::load(input, std::nullopt));
    const m2::registry::Registry registry = MORVEK_TRY(m2::registry::Registry::load(input));
    const m2::audio::Voices voices = MORVEK_TRY(m2::audio::voices(input, registry));
    const morvek2::moveset::Movesets movesets = MORVEK_TRY(morvek2::moveset::load(input, registry, voices));
    const morvek2::moveset::Catalog catalog = MORVEK_TRY(morvek2::moveset::equipment_catalog(input, registry));
    // The first kind of bren2 that has a moveset. It stands in for bren2_m when that character has
    // no kind of its own.
    std::optional<int16_t> brennomar;
    if (const auto bren2 = std::ranges::find(characters, "bren2", &m2::characters::Character::name);
        bren2 != characters.end()) {
        const auto kind = std::ranges::find_if(bren2->kinds, [&](int16_t k) { return movesets.contains(k); });
        if (kind != bren2->kinds.end()) brennomar = *kind;
    }
    for (const m2::characters::Character& character : characters) {
        const std::string& name = character.name;
        std::string key = prefix + name;
        // The edition is part of the key, so a European and a Japanese disc add separate bodies,
        // while a second disc of the same edition adds none.
        if (index.contains(key)) continue;
        const std::string source_path = "HUMAN/" + std::string(looked_up(kSourceStems, name, kOtherStem)) + ".MAD";
        // This pointer and donor below lead into bodies, which may move when a body is pushed at
        // the end of the turn. They are looked up afresh for each character and must not be kept
        // beyond the push.
        const Body* source = nullptr;
        if (const auto found = std::ranges::find_if(
                bodies, [&](const Body& b) { return b.model_path == source_path && b.character.has_value(); });
            found != bodies.end())
            source = &*found;
        else
            source = get("disc:16");
        Body body;
        // A copy, since the pose is added to it and the source body's list is shared. With 40
        // borrowed clips the pose lands at position 40, which is the size read before the push.
        Clips clips = source ? *source->motions : Clips{};
        if (character.pose) {
            body.idle = clips.size();
            clips.push_back(*character.pose);
            clips.back().id = kOwnIdleClip;
        }
        body.label = std::string(looked_up(kMorvek2Labels, name, name)) + " \u00b7 " + std::string(edition_label);
        const std::optional<int16_t> hero = morvek2::moveset::hero(name);
        // The hero number comes first, then the character's first kind, then bren2's kind for
        // bren2_m. A character with none of these ends the load, as voice and equipment are looked
        // up by this number.
        std::optional<int16_t> actor = hero;
        if (!actor && !character.kinds.empty()) actor = character.kinds.front();
        if (!actor && name == "bren2_m") actor = brennomar;
        if (!actor) return morvek_assets::fail("Morvek 2 model has no source actor definition");
        m2::characters::Rig rig = MORVEK_TRY(m2::characters::rig(input, name));
        // The body holds two forms of the model: the rig read here goes into native, and the
        // character's own rig becomes the parts and image set below.
        body.native = Native{std::move(rig.parts), std::make_shared<const morvek_assets::texture::Vram>(
                                                       std::move(rig.vram)),
                             *actor};
        body.model_path = "morvek2/actors/" + name;
        body.parts = character.rig.parts;
        body.vram = std::make_shared<const morvek_assets::texture::Vram>(character.rig.vram);
        if (source) body.character = source->character;
        if (hero) {
            body.imported = entry(movesets, *hero);
        } else if (name == "bren2_m" && brennomar) {
            body.imported = entry(movesets, *brennomar);
        } else {
            // Takes the first kind that has a moveset, which need not be the one chosen as actor:
            // for kinds 40 and 41 with a moveset for 41 only, actor is 40 and the moveset is that
            // of 41.
            for (const int16_t kind : character.kinds)
                if (const auto found = movesets.find(kind); found != movesets.end()) {
                    body.imported = found->second;
                    break;
                }
        }
        body.think = source ? source->think : int16_t(0);
        body.voice = entry(voices, *actor);
        body.equipment = entry(catalog, *actor);
        // The donor's voice source is preferred; if there is no donor, or it has no voice source,
        // the body the motions came from supplies it.
        const Body* donor = nullptr;
        if (const auto kind = morvek_pc::morvek2::voices::donor_kind(name))
            donor = get("disc:" + std::to_string(*kind));
        if (donor && donor->voice_source)
            body.voice_source = donor->voice_source;
        else if (source)
            body.voice_source = source->voice_source;
        body.motions = std::make_shared<const Clips>(std::move(clips));
        // Copied here because the next line moves the key away. The index entry takes the size
        // before the push, which is the position the body is about to get.
        body.key = key;
        index.emplace(std::move(key), bodies.size());
        bodies.push_back(std::move(body));
    }
    return {};
}

}  // namespace morvek_pc::visuals::appearance::library
