/*
 * Makes ready-filled editor projects and the small image, model and sound files they refer to.
 * tile_project is the base that the other project makers extend, and the add_ functions each put
 * one more entry into a given project. Asset files are generated in code, imported through add and
 * known from then on by the id it returns, so an asset has to be added before scenery or events
 * can name it.
 */
#include "tests/support/studio_project.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/png_writer.h"
#include "tests/support/test_paths.h"

namespace morvek_test::studio {

namespace {

using morvek_assets::trial::mission::Mission;
using morvek_assets::trial::mission::Objective;
using morvek_assets::trial::mission::Placement;
using morvek_pc::level_editor::custom::Asset;
using morvek_pc::level_editor::custom::Kind;

// Low byte first, as RIFF files need: 0x1234 is stored as 34 12. put32 keeps that order by writing
// its low half first.
void put16(morvek_assets::Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(morvek_assets::Bytes& out, uint32_t v) {
    put16(out, uint16_t(v));
    put16(out, uint16_t(v >> 16));
}
void put_tag(morvek_assets::Bytes& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::string add(Project& p, std::string name, Kind kind, morvek_assets::Bytes bytes) {
    auto imported = Asset::import(std::move(name), kind, std::move(bytes));
    EXPECT_TRUE(imported.ok()) << imported.error();
    // The id is copied out before the asset is moved into the map, as it is needed for both the
    // key and the result. An asset whose id is already there replaces the old one.
    const std::string id = imported->data.id();
    p.assets.insert_or_assign(id, std::move(imported).value());
    return id;
}

}  // namespace

Project tile_project() {
    Mission mission = Mission::create(0, Objective::ReachLord, 0).value();
    mission.title = "Studio fixture";
    mission.author = "Tests";
    mission.placements.push_back(Placement{kGuardKind, {10, 10}, {}});
    mission.placements.push_back(Placement{kGuardKind, {20, 10}, {{{20, 10}, 1, 0}, {{20, 20}, 3, 2}}});
    return Project::create(std::move(mission));
}

// The patrol starts at the spawn point and has its second stop 1000 further along the first axis.
// campaign_project sets its guards 2000 apart, so their paths do not overlap.
campaign::Actor campaign_guard(std::string name, campaign::Point at) {
    campaign::Actor actor;
    actor.name = std::move(name);
    actor.source_kind = kGuardKind;
    actor.spawn.kind = kGuardKind;
    actor.spawn.position = at;
    actor.spawn.patrol = {{at, 30}, {{at[0] + 1000, at[1], at[2]}, 0}};
    return actor;
}

// Keeps the tile mission underneath, so the project holds both a mission and a campaign.
Project campaign_project() {
    Project p = tile_project();
    campaign::Campaign c;
    c.source = campaign::sources::Morvek{3, 1};
    c.start = {10000, 0, -10000};
    c.facing = 1024;
    c.actors = {campaign_guard("Guard 1", {1000, 0, -2000}), campaign_guard("Guard 2", {3000, 0, -2000}),
                campaign_guard("Guard 3", {5000, 0, -2000})};
    c.props = {{0, false, {100, 0, 200}, 1024}};
    campaign::Pickup pickup;
    pickup.kind = 5;
    pickup.position = {10, 0, 20};
    c.pickups = {pickup};
    const morvek_assets::terrain::Node node{-100, 10, {0, 0, 9, 9}, 0x4000, 0x00FF};
    // The edit holds a node before and after the change; the two differ only in y, -100 against
    // -120.
    morvek_assets::terrain::Node raised = node;
    raised.y = -120;
    c.terrain = {campaign::Edit{{3, 1}, node, raised, true}};
    p.campaign = std::move(c);
    return p;
}

project::Cue cue(project::Action action, uint32_t delay) { return project::Cue{delay, std::move(action)}; }

// With no cues given, the event keeps those of Event::defaults(). The name uses the count before
// the add, so the first is "Event 0". Use the returned reference before adding another event, as
// full_tile_project does, since a container that grows may move its entries.
project::Event& add_event(Project& p, project::Trigger trigger, std::vector<project::Cue> cues) {
    project::Event event = project::Event::defaults();
    event.name = "Event " + std::to_string(p.events.size());
    event.trigger = std::move(trigger);
    if (!cues.empty()) event.cues = std::move(cues);
    return p.events.emplace_back(std::move(event));
}

project::Scenery& add_scenery(Project& p, project::Game game, uint64_t stage, uint64_t part) {
    return p.scenery.emplace_back(
        project::Scenery{std::nullopt, "Scenery " + std::to_string(p.scenery.size()), game, stage, part, {0, 0, 0}, 0});
}

// Goes through add_scenery for the name and the remaining fields, then sets the custom model on
// the stored entry, not on a copy.
project::Scenery& add_custom_scenery(Project& p, const std::string& asset, uint32_t scale) {
    project::Scenery& entry = add_scenery(p);
    entry.custom = morvek_pc::level_editor::custom::Model{asset, scale, true, {}};
    return entry;
}

// Copied from the project's own mission, so later changes to p.mission should be made before this
// call if the stamp is to show them.
building::Stamp& add_stamp(Project& p) {
    const building::Stamp stamp =
        building::Stamp::copy(p.mission, {0, 0}, {1, 1}).value();
    return p.stamps.emplace_back(stamp);
}

building::View& add_view(Project& p) {
    return p.views.emplace_back(building::View{"View " + std::to_string(p.views.size()), {1000, -500, 2000}, 0.5f,
                                               -0.25f, 60});
}

void replace_model(Project& p, uint64_t index, std::string key) { p.actors[index] = std::move(key); }

// The image goes through a file in a temporary directory and is read back whole before that
// directory goes out of scope. Pixel bytes step by 37 and wrap at 256, starting 0, 37, 74, 111, so
// alpha varies as well as colour.
morvek_assets::Bytes png_file(uint32_t width, uint32_t height) {
    TempDir dir;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 37);
    const auto path = dir.path() / "texture.png";
    EXPECT_EQ(write_png(path, width, height, rgba), "");
    std::ifstream in(path, std::ios::binary);
    return morvek_assets::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every face reuses the same three vertices, so the triangle count grows without the vertex count.
// A face line is 8 bytes, which is what the reserve counts on: 4 triangles make 24 + 32 = 56
// bytes.
std::string obj_text(size_t triangles) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    text.reserve(text.size() + triangles * 8);
    for (size_t i = 0; i < triangles; ++i) text += "f 1 2 3\n";
    return text;
}

morvek_assets::Bytes wav_file(size_t samples) {
    morvek_assets::Bytes out;
    const uint32_t data = uint32_t(samples * 2);
    put_tag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36.
    put32(out, 36 + data);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, 8000);
    // Bytes per second, 8000 frames of 2 bytes; it must change along with the rate or the sample
    // width.
    put32(out, 16000);
    put16(out, 2);
    put16(out, 16);
    put_tag(out, "data");
    put32(out, data);
    // A sawtooth from -16000 to 15200 every 40 samples, 200 Hz at this rate. The subtraction wraps
    // in unsigned arithmetic, and the narrowing to 16 bits brings the negative values back.
    for (size_t i = 0; i < samples; ++i) put16(out, uint16_t(int16_t((i % 40) * 800 - 16000)));
    return out;
}

std::string add_png(Project& p, uint32_t width, uint32_t height) {
    return add(p, "texture.png", Kind::Texture, png_file(width, height));
}

// The colour is read as 0xRRGGBB and its top byte is ignored; every pixel is opaque.
morvek_assets::Bytes flat_png(uint32_t colour, uint32_t side) {
    TempDir dir;
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = uint8_t(colour >> 16);
        rgba[i + 1] = uint8_t(colour >> 8);
        rgba[i + 2] = uint8_t(colour);
        rgba[i + 3] = 0xFF;
    }
    const auto path = dir.path() / "flat.png";
    EXPECT_EQ(write_png(path, side, side, rgba), "");
    std::ifstream in(path, std::ios::binary);
    return morvek_assets::Bytes(std::istreambuf_iterator<char>(in), {});
}

Project texture_heavy_project(uint32_t first, size_t textures) {
    Project p = tile_project();
    // All textures share a name and a size, so the colour alone makes their files differ. Colours
    // stay distinct while first + i is below 0x1000000, since flat_png drops the higher bits.
    for (uint32_t i = 0; i < textures; ++i) add(p, "flat.png", Kind::Texture, flat_png(first + i));
    return p;
}

std::string add_obj(Project& p, size_t triangles) {
    const std::string text = obj_text(triangles);
    return add(p, "model.obj", Kind::Model, morvek_assets::Bytes(text.begin(), text.end()));
}

std::string add_wav(Project& p) { return add(p, "sound.wav", Kind::Audio, wav_file()); }

Project full_tile_project() {
    namespace actions = project::actions;
    namespace triggers = project::triggers;
    using project::Game;
    Project p = tile_project();
    // The ids are fetched first because the scenery, its material and the sound cue below refer to
    // assets by id.
    const std::string model = add_obj(p, 4);
    const std::string texture = add_png(p);
    const std::string sound = add_wav(p);
    add_scenery(p, Game::Morvek2, 23, 12).position = {-320000, 5, 320000};
    add_custom_scenery(p, model).custom->materials["bark"] = texture;
    add_event(p, triggers::Defeated{3},
              {cue(actions::CustomSound{sound, 100, 64}), cue(actions::Music{Game::Morvek2, 7}, 30)});
    // Has no cues of its own, so it carries the default ones, and it is switched off while the
    // event before it keeps its default state.
    add_event(p, triggers::Enter{{0, 0, 0}, {10, 10, 10}}).enabled = false;
    add_stamp(p);
    add_view(p);
    replace_model(p, 3);
    p.limits.events = 300;
    return p;
}

}  // namespace morvek_test::studio
