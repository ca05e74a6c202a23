// The seed document of a randomizer run: the game it is for, the seed, the
// rules chosen for the run, and the seeded draws every choice of the run
// comes from. Read strictly from JSON (codec::read_json): every key but the
// optional ones is required, unknown and repeated keys are refused, and no
// default is filled in while reading.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/enum_json.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "assets/script/language.h"
#include "pc/randomizer/catalog.h"
#include "pc/randomizer/random.h"
#include "pc/randomizer/source.h"

namespace morvek_pc::randomizer::config {

// How a round's mission is picked.
enum class Stages : uint8_t { Chosen, Random, Tour };
MORVEK_ENUM_NAMES(Stages, "chosen", "random", "tour")
MORVEK_ENUM_JSON_STRICT(Stages)

// The player's body.
enum class Player : uint8_t { Chosen, Protagonists, Models };
MORVEK_ENUM_NAMES(Player, "chosen", "protagonists", "models")
MORVEK_ENUM_JSON_STRICT(Player)

// Enemy bodies: kept, one per actor, or one for the whole mission.
enum class Enemies : uint8_t { Original, Mixed, Uniform };
MORVEK_ENUM_NAMES(Enemies, "original", "mixed", "uniform")
MORVEK_ENUM_JSON_STRICT(Enemies)

// The dialogue language (in the second game: of imported main-game stages).
enum class Language : uint8_t { English, French, Italian, Japanese };
MORVEK_ENUM_NAMES(Language, "english", "french", "italian", "japanese")
MORVEK_ENUM_JSON_STRICT(Language)

// The game's own language of the same name.
morvek_assets::script::Language game_language(Language language);

// An inclusive range; reading leaves min > max to validation.
struct Range {
    static constexpr std::string_view json_name = "Range";
    static constexpr bool json_deny_unknown = true;

    uint16_t min = 0;
    uint16_t max = 0;

    MORVEK_FIELDS(min, max)
    bool operator==(const Range&) const = default;

    // Ordered and within lowest to highest, else "{name}: use an ordered
    // range within {lowest}–{highest}".
    morvek_assets::Status validate(std::string_view name, uint16_t lowest, uint16_t highest) const;
    // A draw of the range.
    uint16_t draw(random::Random& random) const { return random.range(min, max); }
};

// Which entries a choice may take: the groups admitted, less single entries
// by key.
struct Pool {
    static constexpr std::string_view json_name = "Pool";
    static constexpr bool json_deny_unknown = true;

    std::set<Group> groups;
    std::set<std::string> blocked;

    MORVEK_FIELDS(groups, blocked)
    bool operator==(const Pool&) const = default;

    // All five groups, nothing blocked.
    static Pool all();
    // The entries a draw of the role picks from, in catalog order: group
    // admitted, key not blocked, the role's flag set.
    std::vector<const Entry*> choices_for(const std::vector<Entry>& entries, bool enemy) const;
};

// The rule set of a run. The member values are the defaults of a new
// document (`defaults`).
struct Rules {
    static constexpr std::string_view json_name = "Rules";
    static constexpr bool json_deny_unknown = true;

    Stages stages = Stages::Chosen;
    uint64_t mission = 1;
    std::set<uint64_t> blocked_stages{0};
    uint64_t layout = 0;                  // 0 random, else that layout
    std::optional<uint8_t> difficulty{1};  // none: random per round
    Language language = Language::English;
    Player player = Player::Protagonists;
    int16_t character = 1;
    Pool player_pool{{Group::Players, Group::Guards, Group::Bosses, Group::Civilians, Group::Animals}, {}};
    bool model_moveset = true;    // the player's model brings its moveset
    bool player_movement = true;  // the player keeps its own movement
    bool no_idle_taunts = true;
    std::optional<Range> health{Range{75, 150}};  // none: the mission's own maximum
    bool equipment = true;
    Range item_types{3, 6};
    Range item_count{2, 8};
    bool infinite_items = false;  // a count of 255 in the loadout is kept at 255
    bool keep_grapple = true;
    std::set<uint64_t> blocked_items;
    bool pickups = true;
    Enemies enemies = Enemies::Mixed;
    Pool enemy_pool{{Group::Guards}, {}};
    bool replace_civilians = false;
    bool protect_story = true;
    Range enemy_health{75, 125};  // percent
    bool random_facing = false;
    Range sight{100, 100};  // percent
    bool keep_active = false;

    MORVEK_FIELDS(stages, mission, blocked_stages, layout, difficulty, language, player, character, player_pool,
                  model_moveset, player_movement, no_idle_taunts, health, equipment, item_types, item_count,
                  infinite_items, keep_grapple, blocked_items, pickups, enemies, enemy_pool, replace_civilians,
                  protect_story, enemy_health, random_facing, sight, keep_active)
    bool operator==(const Rules&) const = default;

    static Rules defaults() { return Rules{}; }
};

struct Document {
    static constexpr std::string_view json_name = "Document";
    static constexpr bool json_deny_unknown = true;

    std::string format = "morvek-randomizer";  // the game the document is for
    uint8_t version = 1;                       // of the document's layout
    std::string seed = "morning-ninja";
    Rules rules;

    MORVEK_FIELDS(format, version, seed, rules)
    bool operator==(const Document&) const = default;

    // The main game's default document.
    static Document defaults() { return Document{}; }
    // The default document of a game; the second game's speaks Japanese.
    static Document for_source(Source source);
    // The game of the format name; "Unknown randomizer game format".
    morvek_assets::Result<Source> source() const;
    // The checks that need no catalog: format, version and seed.
    morvek_assets::Status validate_format() const;
    // Every check against a catalog; the first failure's message.
    morvek_assets::Status validate(const Catalog& catalog) const;
    // A document of JSON text, its format checked.
    static morvek_assets::Result<Document> import(std::string_view text);
    // 12 lowercase hexadecimal digits of the compact text's SHA-256.
    std::string fingerprint() const;
    // The texts: pretty (exports, preferences) and compact (the fingerprint).
    std::string pretty() const;
    std::string compact() const;
    Document clone() const { return *this; }

    // The stream of one decision: a the round (mostly), b the index; the
    // second game's labels are prefixed "m2-".
    random::Random random(uint32_t a, std::string_view label, uint32_t b) const;
};

inline constexpr size_t kImportLimit = 65536;
// The refusal of a seed document longer than kImportLimit.
morvek_assets::Error oversized_document();

}  // namespace morvek_pc::randomizer::config
