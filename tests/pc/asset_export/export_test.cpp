// The HD-pack template of the planted kit mission: the OBJ texts byte for
// byte, the folder rules, the documents read by python3 and every model by
// assimp and by the program's own OBJ reader; the command over the kit disc.
#include "pc/asset_export/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "core/game/game.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/obj.h"
#include "pc/visuals/pack/manifest.h"
#include "tests/support/acm_writer.h"
#include "tests/support/files.h"
#include "tests/support/kit_replay.h"
#include "tests/support/mission_kit.h"
#include "tests/support/png_python.h"
#include "tests/support/process.h"
#include "tests/support/profiled_program.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::visuals::exports {
namespace {

namespace fs = std::filesystem;
using morvek_assets::format;
using morvek_test::TempDir;
using Json = nlohmann::ordered_json;

// The exporter prints a summary line, so the call runs inside gtest's stdout capture and the text
// goes back through `printed` when a pointer is given; null drops it.
morvek_assets::Status export_quietly(const morvek_core::game::Game& game, const fs::path& folder,
                                     std::string* printed = nullptr) {
    // gtest allows one stdout capture at a time, so the status waits in a local and the capture is
    // closed before the return, whether the export succeeded or failed.
    testing::internal::CaptureStdout();
    auto status = write(game, folder);
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed) *printed = out;
    return status;
}

// Json is nlohmann's ordered_json, which keeps keys in document order; the dump() and key list
// comparisons below depend on that. Malformed text makes parse throw, which gtest reports as a
// failure of the running test.
Json read_json(const fs::path& path) { return Json::parse(morvek_test::read_text(path)); }

// Takes the identity from the exporter's own region table, so the expected texts below can name a
// picture without a hash written out here.
std::string identity_of(const morvek_core::game::Game& game, uint16_t u, uint16_t width, uint16_t height) {
    return texture_regions(game.assets).at(catalog::Region{morvek_test::kExportPage, 0, u, 0, width, height});
}

// Worked ties at six decimals: 1/128 is exactly 0.0078125 and goes down to the even 2, while 3/128
// is exactly 0.0234375 and goes up to the even 8. 255/128 is 1.9921875, also a tie, and ends in 8.
// Rounding half up would turn the first into 0.007813.
TEST(TemplateFixed, CorrectlyRoundedTiesToEven) {
    const struct {
        float value;
        int decimals;
        const char* text;
    } cases[] = {
        {128.0f / 128, 6, "1.000000"}, {64.0f / 128, 6, "0.500000"}, {255.0f / 128, 6, "1.992188"},
        {129.0f / 128, 6, "1.007812"}, {255.0f / 255, 6, "1.000000"}, {100.0f / 255, 6, "0.392157"},
        {0.0f, 8, "0.00000000"},       {1.0f / 3, 8, "0.33333334"},   {0.5f / 16, 8, "0.03125000"},
        // Halfway cases round to the even digit.
        {1.0f / 128, 6, "0.007812"},   {3.0f / 128, 6, "0.023438"},
        // The float's own value, not its shortest text ("0.1"), is rounded.
        {0.3f, 8, "0.30000001"},       {16777215.0f / 16777216, 6, "1.000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
}

// gtest builds a new fixture for each test, so a test may edit game.assets or fill `dir` without
// touching the next one.
class TemplateExport : public testing::Test {
protected:
    morvek_core::game::Game game = morvek_test::export_game();
    TempDir dir;
};

// Compares one OBJ file whole, so the order of lines, the spacing and the number of decimals are
// all fixed. The part holds a textured triangle, a textured quad and two flat triangles with
// different materials.
TEST_F(TemplateExport, ObjTextOfEveryFaceKind) {
    // Neither folder level has been made yet, so the export has to create both.
    const fs::path out = dir / "new/nested";
    std::string printed;
    ASSERT_TRUE(export_quietly(game, out, &printed).ok());
    const std::string a = identity_of(game, 0, 16, 8);
    // The vt values are texel centres of a 16 by 8 picture with V counted from the bottom: 0.5/16
    // = 0.03125, 15.5/16 = 0.96875, 1 - 0.5/8 = 0.9375 and 1 - 7.5/8 = 0.0625. The three numbers
    // after a position are its colour: 0.781250 is 100/128 on a textured face, 0.392157 is 100/255
    // on a flat one. The quad's vertices 4 to 7 become two triangles sharing the edge 5-6. Vertex
    // numbers run on through the file, and faces do not share vertices even where positions agree.
    const std::string expected =
        "# Map part 0\n"
        "mtllib ../../../../materials.mtl\n"
        "usemtl tex_" + a + "_b0_d0\n"
        "v 0 0 0 1.000000 0.500000 1.992188\n"
        "vt 0.03125000 0.93750000\n"
        "v 100 0 0 1.007812 0.000000 0.000000\n"
        "vt 0.96875000 0.93750000\n"
        "v 0 0 100 0.000000 0.000000 0.000000\n"
        "vt 0.03125000 0.06250000\n"
        "f 1/1 2/2 3/3\n"
        "usemtl tex_" + a + "_b3_d1\n"
        "v 0 0 0 0.781250 0.781250 0.781250\n"
        "vt 0.03125000 0.93750000\n"
        "v 100 0 0 0.781250 0.781250 0.781250\n"
        "vt 0.96875000 0.93750000\n"
        "v 0 0 100 0.781250 0.781250 0.781250\n"
        "vt 0.03125000 0.06250000\n"
        "v 100 0 100 0.781250 0.781250 0.781250\n"
        "vt 0.96875000 0.06250000\n"
        "f 4/4 5/5 6/6\n"
        "f 5/5 7/7 6/6\n"
        "usemtl flat_b0_d1\n"
        "v 0 0 0 1.000000 1.000000 1.000000\n"
        "vt 0.00000000 0.00000000\n"
        "v 100 0 0 1.000000 1.000000 1.000000\n"
        "vt 0.00000000 0.00000000\n"
        "v 0 0 100 1.000000 1.000000 1.000000\n"
        "vt 0.00000000 0.00000000\n"
        "f 8/8 9/9 10/10\n"
        "usemtl flat_b1_d0\n"
        "v 0 0 0 0.392157 0.392157 0.392157\n"
        "vt 0.00000000 0.00000000\n"
        "v 100 0 0 0.392157 0.392157 0.392157\n"
        "vt 0.00000000 0.00000000\n"
        "v 0 0 100 0.392157 0.392157 0.392157\n"
        "vt 0.00000000 0.00000000\n"
        "f 11/11 12/12 13/13\n";
    // The four "../" in the mtllib line climb out of models/stages/ST03/map to the export folder,
    // where materials.mtl lies.
    EXPECT_EQ(morvek_test::read_text(out / "models/stages/ST03/map/0.obj"), expected);

    const auto catalog = read_json(out / "catalog.json");
    const auto& models = catalog["models"];
    // The document is const, and nlohmann leaves operator[] undefined there for an index that does
    // not exist, so an empty list has to end the test before models[0].
    ASSERT_FALSE(models.empty());
    // dump() keeps the key order, so this fixes the fields and their sequence. The totals follow
    // from the text above: 3 + 4 + 3 + 3 = 13 vertices and 1 + 2 + 1 + 1 = 5 faces.
    EXPECT_EQ(models[0].dump(), R"({"id":"stages/ST03/map/0","label":"Map part 0",)"
                                R"("file":"models/stages/ST03/map/0.obj","vertices":13,"faces":5})");
    EXPECT_EQ(catalog["stage"], "ST03");
    EXPECT_EQ(catalog["units"], kUnits);

    // Every model source once, in order, each file where `file` says.
    const auto sources = catalog::models(game.assets);
    // Equal lengths keep the index in the loop valid for both lists and rule out extra catalog
    // entries.
    ASSERT_EQ(models.size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(models[i]["id"], sources[i].key);
        EXPECT_TRUE(fs::is_regular_file(out / models[i]["file"].get<std::string>())) << sources[i].key;
    }
    // An actor part lies one level less deep than a map part.
    const auto hero =
        std::find_if(sources.begin(), sources.end(), [](const auto& s) { return s.key == "actors/0000/0"; });
    // find_if returns end() when the part is absent, and `hero` is dereferenced for its label
    // below.
    ASSERT_NE(hero, sources.end());
    const auto actor = morvek_test::read_text(out / "models/actors/0000/0.obj");
    // The inner find lands on the first line feed and the outer one on the second; the + 1 keeps
    // that line feed, so exactly the two header lines are compared.
    EXPECT_EQ(actor.substr(0, actor.find('\n', actor.find('\n') + 1) + 1),
              "# " + hero->label + "\nmtllib ../../../materials.mtl\n");

    // A, used by faces and by a sprite, is one file and counted once.
    const auto textures = morvek_test::folder_names(out / "textures");
    EXPECT_EQ(std::count(textures.begin(), textures.end(), a + ".png"), 1);
    EXPECT_EQ(catalog["textures"].size(), textures.size());
    // The captured text is compared whole: one line, the folder as it was passed in, and nothing
    // else on standard output.
    EXPECT_EQ(printed, format("Exported {} textures and {} models to {}\n", textures.size(), models.size(),
                              out.string()));
}

// Ties materials.mtl and pack.json together: the names gathered from the first are compared later
// with the keys of the second's materials table.
TEST_F(TemplateExport, MaterialsAndPackDocument) {
    const fs::path out = dir / "pack";
    ASSERT_TRUE(export_quietly(game, out).ok());
    const std::string a = identity_of(game, 0, 16, 8);
    const std::string mtl = morvek_test::read_text(out / "materials.mtl");
    // Each name once, byte-wise ascending, each block closed by an empty line.
    std::vector<std::string> names;
    // Group 1 is the material name, group 2 the optional map_Kd line and group 3 the 32 hex digits
    // of the picture's identity.
    const std::regex block("newmtl ([^\n]+)\nKd 1 1 1\n(map_Kd textures/([0-9a-f]{32})\\.png\n)?\n");
    std::string rebuilt;
    // sregex_iterator silently skips text that does not match, so the matched blocks are joined in
    // `rebuilt`. Its equality with the file afterwards proves that nothing stands before, between
    // or after the blocks.
    for (std::sregex_iterator it(mtl.begin(), mtl.end(), block), end; it != end; ++it) {
        names.push_back((*it)[1]);
        rebuilt += it->str();
        const bool flat = names.back().rfind("flat", 0) == 0;
        // A textured material must have its map_Kd line, and one whose name starts with "flat"
        // must not.
        EXPECT_EQ((*it)[2].matched, !flat) << names.back();
        if (!flat) {
            // The identity is the 32 characters after "tex_"; a suffix such as _b3_d1 starts
            // behind it.
            EXPECT_EQ(names.back().substr(4, 32), (*it)[3].str());
        }
    }
    EXPECT_EQ(rebuilt, mtl);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // In a sorted list equal names are neighbours, so finding no equal pair rules out duplicates.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    // The collinear quad (mode 1) made no material.
    EXPECT_EQ(std::count(names.begin(), names.end(), "tex_" + a + "_b2_d0"), 0);
    EXPECT_NE(mtl.find("newmtl tex_" + a + "_b3_d1\nKd 1 1 1\nmap_Kd textures/" + a + ".png\n\n"), std::string::npos);

    const auto pack = read_json(out / "pack.json");
    std::vector<std::string> keys;
    for (const auto& [key, value] : pack.items()) keys.push_back(key);
    // items() walks the document in order, so the sequence of the top-level keys is checked along
    // with their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "textures", "surfaces", "water", "vegetation", "motion",
                                              "models", "model_patches", "materials", "lights", "player_models"}));
    EXPECT_EQ(pack["version"], 1);
    // An unused table must be written as {}; null or [] would not compare equal.
    for (const char* empty : {"surfaces", "models", "model_patches"}) EXPECT_EQ(pack[empty], Json::object()) << empty;
    // The mission's fifteen-part bodies as templates, by model number.
    const auto bodies = morvek_pc::visuals::appearance::exported(game);
    ASSERT_FALSE(bodies.empty());
    // Equal counts here, together with the lookup of each body below, leave no room for additional
    // entries.
    ASSERT_EQ(pack["player_models"].size(), bodies.size());
    for (const auto& [key, body] : bodies)
        EXPECT_EQ(pack["player_models"][key], morvek_assets::codec::to_json(body)) << key;
    const auto catalog = read_json(out / "catalog.json");
    // The counts are matched first, so the loop's lookups also exclude pack entries the catalog
    // lacks. The values are paths relative to the pack folder.
    ASSERT_EQ(pack["textures"].size(), catalog["textures"].size());
    for (const auto& id : catalog["textures"])
        EXPECT_EQ(pack["textures"][id.get<std::string>()], "textures/" + id.get<std::string>() + ".png");
    std::vector<std::string> materials;
    for (const auto& [key, value] : pack["materials"].items()) materials.push_back(key);
    // `names` was shown to be sorted, so equality also fixes the order of the pack's table.
    EXPECT_EQ(materials, names);
    // The name's suffix repeats the fields: b0 is blend 0 and d1 is double_sided true. A flat
    // material states its lack of a picture as an explicit null.
    EXPECT_EQ(pack["materials"]["flat_b0_d1"].dump(), R"({"texture":null,"blend":0,"double_sided":true})");
    // Doubled braces are format's escape for literal ones. The texture is given by its bare
    // identity, which is the key into the pack's textures table, not by a file path.
    EXPECT_EQ(pack["materials"]["tex_" + a + "_b3_d1"].dump(),
              format(R"({{"texture":"{}","blend":3,"double_sided":true}})", a));
    EXPECT_EQ(pack["lights"], morvek_assets::codec::to_json(lights::defaults()));
    EXPECT_FALSE(pack["water"].empty());

    // The pack reader takes the document back as written.
    const std::string text = morvek_test::read_text(out / "pack.json");
    // The span only views `text`, so the string must stay alive and unchanged while the reader
    // runs.
    const auto read = visuals::pack::Manifest::read(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(read.ok()) << read.error();
    // Writing the parsed manifest again must give the same bytes, so a field lost by the reader or
    // a different key order shows up here.
    EXPECT_EQ(read->write(), text);
}

TEST_F(TemplateExport, AModelWithoutPartsGivesTheHeaderAlone) {
    // The numbered models are copied into a new object so that an entry can be added, and the
    // pointer in the assets is then moved to that copy.
    auto numbered = std::make_shared<morvek_assets::stage::NumberedModels>(game.assets.numbered_models());
    (*numbered)[99] = {};
    game.assets.item_models = numbered;
    const fs::path out = dir / "out";
    ASSERT_TRUE(export_quietly(game, out).ok());
    // The file is written even though there is no geometry. It lies two folders deep, hence two
    // "../".
    EXPECT_EQ(morvek_test::read_text(out / "models/common/99.obj"), "# Common model 99\nmtllib ../../materials.mtl\n");
    const auto models = read_json(out / "catalog.json")["models"];
    const auto empty = std::find_if(models.begin(), models.end(), [](const Json& m) { return m["id"] == "common/99"; });
    ASSERT_NE(empty, models.end());
    // The catalog lists the empty model with zero counts instead of leaving it out.
    EXPECT_EQ(empty->dump(), R"({"id":"common/99","label":"Common model 99",)"
                             R"("file":"models/common/99.obj","vertices":0,"faces":0})");
}

TEST_F(TemplateExport, FolderRules) {
    // An existing empty folder is taken.
    fs::create_directories(dir / "empty");
    EXPECT_TRUE(export_quietly(game, dir / "empty").ok());
    // One hidden file refuses it before anything is written, the path as given.
    ASSERT_TRUE(morvek_test::write_text(dir / "used/.keep", ""));
    // fs::path does not normalise what it is built from, so the trailing "/./" reaches the
    // exporter and must come back unchanged in the message.
    const std::string given = (dir / "used/./").string();
    EXPECT_EQ(export_quietly(game, given).error(),
              given + ": is not empty; export to a new directory to preserve edits");
    EXPECT_EQ(morvek_test::folder_names(dir / "used"), (std::vector<std::string>{".keep"}));
    // A file is no folder.
    ASSERT_TRUE(morvek_test::write_text(dir / "file", "x"));
    // This is the system's own text for the error, without the path that the refusal above puts in
    // front.
    EXPECT_EQ(export_quietly(game, dir / "file").error(), "Not a directory");
}

TEST_F(TemplateExport, AnAreaMapFailureWritesNoDocuments) {
    // Taking 16 bytes off the end makes a read of the terrain run out of data. The models and
    // materials are still written, so the failure arises after them.
    game.assets.terrain.bytes.resize(game.assets.terrain.bytes.size() - 16);
    const fs::path out = dir / "out";
    const auto status = export_quietly(game, out);
    ASSERT_FALSE(status.ok());
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(status.error().rfind("Missing asset bytes ", 0), 0u) << status.error();
    // What came before the catalog stays.
    EXPECT_TRUE(fs::is_regular_file(out / "materials.mtl"));
    EXPECT_TRUE(fs::is_regular_file(out / "models/stages/ST03/map/0.obj"));
    // Both documents depend on the area map step, so a failure there must leave neither. Writing
    // either one earlier would break these two checks.
    EXPECT_FALSE(fs::exists(out / "catalog.json"));
    EXPECT_FALSE(fs::exists(out / "pack.json"));
}

// ---------------------------------------------------------------------------
// The folder read by python3, assimp and the OBJ reader

constexpr const char* kCheckTemplate = R"(
import hashlib, json, os, sys
folder = sys.argv[1]
def document(name):
    text = open(os.path.join(folder, name), encoding='utf-8').read()
    assert not text.endswith('\n'), name + ': final line feed'
    doc = json.loads(text, object_pairs_hook=lambda pairs: pairs)
    assert json.dumps(json.loads(text), indent=2, ensure_ascii=False) == text, name + ': not two-space pretty JSON'
    return doc
def keys(pairs):
    return [k for k, _ in pairs]
def get(pairs, key):
    return dict(pairs)[key]
def ascending(pairs, number=False):
    k = [int(x) for x in keys(pairs)] if number else keys(pairs)
    assert k == sorted(k), k
def sorted_objects(value):
    if isinstance(value, list) and value and isinstance(value[0], tuple):
        ascending(value)
        for _, v in value: sorted_objects(v)
    elif isinstance(value, list):
        for v in value: sorted_objects(v)

catalog = document('catalog.json')
assert keys(catalog) == ['version', 'stage', 'units', 'alpha', 'textures', 'texture_details', 'mission_usage', 'models']
textures = get(catalog, 'textures')
assert textures == sorted(textures)
details = get(catalog, 'texture_details')
ascending(details)
assert keys(details) == textures
for id, detail in details:
    assert keys(detail) == ['size', 'alpha', 'scrolling', 'models', 'sprites', 'terrain_attributes', 'map_samples']
    ascending(get(detail, 'alpha'), number=True)
    ascending(get(detail, 'models'))
    for _, use in get(detail, 'models'): assert keys(use) == ['triangles', 'blends']
    width, height, rgba = pixels(os.path.join(folder, 'textures', id + '.png'))
    assert [width, height] == get(detail, 'size')
    assert hashlib.sha256(struct.pack('<HH', width, height) + rgba).hexdigest()[:32] == id
assert sorted(os.listdir(os.path.join(folder, 'textures'))) == [i + '.png' for i in textures]
sorted_objects(get(catalog, 'mission_usage'))
assert keys(get(catalog, 'mission_usage')) == ['actors', 'environment']

pack = document('pack.json')
assert keys(pack) == ['version', 'textures', 'surfaces', 'water', 'vegetation', 'motion', 'models',
                      'model_patches', 'materials', 'lights', 'player_models']
assert dict(get(pack, 'textures')) == {i: 'textures/' + i + '.png' for i in textures}
for table in ['textures', 'water', 'vegetation', 'motion', 'materials']: ascending(get(pack, table))
for _, material in get(pack, 'materials'): assert keys(material) == ['texture', 'blend', 'double_sided']
materials = set(keys(get(pack, 'materials')))

mtl = open(os.path.join(folder, 'materials.mtl')).read()
assert [l[7:] for l in mtl.split('\n') if l.startswith('newmtl ')] == sorted(materials)
for model in get(catalog, 'models'):
    assert keys(model) == ['id', 'label', 'file', 'vertices', 'faces']
    model = dict(model)
    path = os.path.join(folder, model['file'])
    lines = open(path).read().split('\n')
    assert lines[0] == '# ' + model['label'] and lines[-1] == ''
    assert os.path.normpath(os.path.join(os.path.dirname(path), lines[1][7:])) == os.path.join(folder, 'materials.mtl')
    assert sum(l.startswith('v ') for l in lines) == model['vertices'] == sum(l.startswith('vt ') for l in lines)
    assert sum(l.startswith('f ') for l in lines) == model['faces']
    assert {l[7:] for l in lines if l.startswith('usemtl ')} <= materials
bodies = get(pack, 'player_models')
assert bodies and keys(bodies) == sorted(keys(bodies))
for key, body in bodies:
    assert len(key) == 4 and int(key, 16) >= 0
    body = dict(body)
    assert body['name'] and len(body['parts']) == 15
    for part in body['parts']:
        part = dict(part)
        assert len(part['position']) == 3
        if part.get('file') is not None:
            assert part['file'].startswith('models/actors/' + key + '/')
            assert os.path.isfile(os.path.join(folder, part['file'])), part['file']
print(len(textures), len(get(catalog, 'models')))
)";

// The script recomputes each picture's identity as the first 32 hex digits of the SHA-256 over
// width and height, as little-endian 16-bit numbers, followed by the RGBA bytes. It also checks
// key orders, counts and paths; the loop below then gives the models to the other two readers.
TEST_F(TemplateExport, Python3AssimpAndTheObjReaderReadTheFolder) {
    const fs::path out = dir / "template";
    ASSERT_TRUE(export_quietly(game, out).ok());
    const auto catalog = read_json(out / "catalog.json");
    // The script uses pixels() and struct without defining or importing them, so kPythonPngPixels
    // has to come first. The folder is made absolute because the script compares a normalised
    // mtllib path with the folder as given: "./x" would lose its "./" on one side only.
    const auto checked = morvek_test::run(
        {"python3", "-c", std::string(morvek_test::kPythonPngPixels) + kCheckTemplate, (fs::absolute(out)).string()});
    ASSERT_EQ(checked.status, 0) << checked.err;
    // The script prints these two counts in its last statement, so matching output also shows that
    // it ran to its end.
    EXPECT_EQ(checked.out, format("{} {}\n", catalog["textures"].size(), catalog["models"].size()));

    // assimp starts slowly: the planted parts and one of each other kind.
    std::set<std::string> kinds;
    for (const auto& model : catalog["models"]) {
        const std::string id = model["id"], file = (out / model["file"].get<std::string>()).string();
        const uint64_t faces = model["faces"];
        // A model without faces has no triangles to compare, so neither reader is asked about it.
        if (faces == 0) continue;
        const auto read = obj::decode(morvek_test::read_text(file));
        ASSERT_TRUE(read.ok()) << id << ": " << read.error();
        EXPECT_EQ(read->size(), faces) << id;
        // The kind is the id up to its last slash: "stages/ST03/map/0" gives "stages/ST03/map". An
        // id such as "actors/0000/0" gives "actors/0000", so each actor counts as a kind of its
        // own.
        const std::string kind = id.substr(0, id.rfind('/'));
        // insert reports false for a kind already seen. Such a model has still been through the
        // OBJ reader above; only the assimp run is spared.
        if (!kinds.insert(kind).second) continue;
        // Read raw, assimp keeps a vertex per triangle corner.
        const auto info = morvek_test::run({"assimp", "info", file, "-r"});
        ASSERT_EQ(info.status, 0) << info.err;
        // The leading line feed and the padding tie the number to its own line of assimp's report.
        // Map part 0, with 13 OBJ vertices and 5 faces, must show 3 * 5 = 15 vertices here.
        EXPECT_NE(info.out.find(format("\nVertices:           {}\n", 3 * faces)), std::string::npos) << id << info.out;
        EXPECT_NE(info.out.find(format("\nFaces:              {}\n", faces)), std::string::npos) << id << info.out;
    }
    // Without this check a catalog with no map parts, or only empty ones, would pass the loop
    // unnoticed.
    EXPECT_TRUE(kinds.contains("stages/ST03/map"));
}

// ---------------------------------------------------------------------------
// The command over the kit disc

TEST(TemplateCommand, ExportsTheKitMissionAndRefusesOutfits) {
    const TempDir dir;
    const auto files = morvek_test::write_kit_replay(dir.path());
    const morvek_test::ProfiledProgram program(files.profile_json);
    const TempDir home;
    morvek_test::RunOptions options;
    // HOME and the disc cache point into a temporary folder, so the run does not depend on files
    // in the real home or leave any there.
    options.env = {{"HOME", home.path().string()}, {"MORVEK_DISC_CACHE", (home / "cache").string()}};
    options.timeout_seconds = 240;
    const fs::path out = dir / "pack";
    const auto run = morvek_test::run(
        {program.path().string(), "export-assets", files.cue.string(), out.string(), "--mission", "3"}, options);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto catalog = read_json(out / "catalog.json");
    EXPECT_EQ(run.out, format("Exported {} textures and {} models to {}\n", catalog["textures"].size(),
                              catalog["models"].size(), out.string()));
    EXPECT_EQ(catalog["stage"], "ST03");
    EXPECT_TRUE(fs::is_regular_file(out / "pack.json"));

    // The alternate outfit gets the same refusal with no character named and with the wrong one.
    // "Armour" shows that outfit names are case-sensitive, and the last case ends with the option
    // but no value.
    const struct {
        std::vector<std::string> options;
        const char* error;
    } refused[] = {
        {{"--outfit", "alternate"}, "The alternate outfit is only available for Quira"},
        {{"--outfit", "alternate", "--character", "vendaryo"}, "The alternate outfit is only available for Quira"},
        {{"--outfit", "Armour"}, "--outfit requires normal, armour or alternate"},
        {{"--mission", "3", "--outfit"}, "--outfit requires normal, armour or alternate"},
    };
    for (const auto& c : refused) {
        // The cases share one output path. That works because a refusal must not create the
        // folder, so the next case starts from the same state.
        std::vector<std::string> args = {program.path().string(), "export-assets", files.cue.string(),
                                         (dir / "refused").string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto again = morvek_test::run(args, options);
        EXPECT_EQ(again.status, 1) << c.error;
        EXPECT_NE(again.err.find(c.error), std::string::npos) << again.err;
        EXPECT_FALSE(fs::exists(dir / "refused"));
    }
}

}  // namespace
}  // namespace morvek_pc::visuals::exports
