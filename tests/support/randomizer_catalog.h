// Randomizer catalogs and libraries built in code, and python3's reference
// of the randomizer's stream:
//
//     const Catalog c = morvek_test::randomizer_catalog({{"disc:0", "Hero", Group::Players}}, {{1, "Dojo"}});
//     const Library l = morvek_test::randomizer_library({{"disc:7", 0x21}, {"resource:rock", std::nullopt}});
//     const Library& bodies = morvek_test::kit_body_library();  // importable
//     morvek_test::python_stream("abc", 2, "stage", 0, 5);  // the first five values
//     morvek_test::python_plan(document_json, 4, catalog_json);  // a plan's JSON text
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/randomizer/catalog.h"
#include "pc/visuals/appearance/library.h"

namespace morvek_test {

struct CatalogRow {
    std::string key;
    std::string name;
    morvek_pc::randomizer::Group group = morvek_pc::randomizer::Group::Guards;
    bool player = true;
    bool enemy = true;
};

// The rows in the order given (sorted rows make a catalog as it is built).
morvek_pc::randomizer::Catalog randomizer_catalog(
    const std::vector<CatalogRow>& rows, std::vector<morvek_pc::randomizer::Stage> stages,
    morvek_pc::randomizer::Source source = morvek_pc::randomizer::Source::main_game());

// A main-game catalog of six bodies over every group (a civilian only for
// the player, a dog) and the stages 0, 1, 2, 3 and 5.
morvek_pc::randomizer::Catalog sample_main_catalog();

// A library of bodies (key, character kind), each labelled "label of {key}";
// none for a body without a character definition.
morvek_pc::visuals::appearance::library::Library randomizer_library(
    const std::vector<std::pair<std::string, std::optional<int16_t>>>& bodies);

// The library the mission kit's disc gives (its library variant): bodies
// with their own moves, which import as working actors. Loaded once.
const morvek_pc::visuals::appearance::library::Library& kit_body_library();

// The first `count` values of the stream of (seed, a, label, b), from
// python3's hashlib and a SplitMix64 of its own.
std::vector<uint64_t> python_stream(const std::string& seed, uint32_t a, const std::string& label, uint32_t b,
                                    size_t count);

// The plan of (document, round) over a catalog as python3 works it out from
// the JSON forms with a stream, draws and item tables of its own: the plan's
// JSON text, keys in field order.
std::string python_plan(const std::string& document_json, uint32_t round, const std::string& catalog_json);

}  // namespace morvek_test
