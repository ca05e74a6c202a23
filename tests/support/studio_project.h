// Level Studio projects made in code: a valid tile-mission project and a
// valid campaign project, and helpers that add what tests need of the other
// members. Every project these give passes validation as it is.
//
//     Project p = morvek_test::studio::tile_project();   // 4 characters
//     const std::string model = studio::add_obj(p, 100); // an OBJ asset, by ID
//     studio::add_custom_scenery(p, model).position = {320000, 0, 0};
//     studio::add_event(p, triggers::Defeated{3});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/bytes.h"
#include "pc/level_editor/project.h"

namespace morvek_test::studio {

using morvek_pc::level_editor::project::Project;
namespace project = morvek_pc::level_editor::project;
namespace building = morvek_pc::level_editor::building;
namespace campaign = morvek_pc::level_editor::campaign;

inline constexpr int16_t kGuardKind = 20;
inline constexpr int16_t kLordKind = 6;

// Theme 0, ReachLord: the player (0), the lord (1, kind 6) and two guards
// (2 and 3, kind 20), the second patrolling.
Project tile_project();
// First-game stage 3, layout 1: the player and three guards (1 to 3), one
// prop, one pickup and one terrain edit.
Project campaign_project();

// The tile project holding one of every member: an OBJ model with its
// texture on a custom scenery entry and a disc one, a WAV a cue plays, two
// events, a stamp, a view and a replaced model.
Project full_tile_project();

// A campaign guard at the point, patrolling two points.
campaign::Actor campaign_guard(std::string name, campaign::Point at);

// An event of that trigger; by default one message cue at once.
project::Event& add_event(Project& p, project::Trigger trigger, std::vector<project::Cue> cues = {});
// A cue of the action after `delay` ticks.
project::Cue cue(project::Action action, uint32_t delay = 0);
// A disc entry: part `part` of the source (game, stage).
project::Scenery& add_scenery(Project& p, project::Game game = project::Game::Morvek, uint64_t stage = 3,
                              uint64_t part = 0);
// A scenery entry showing the custom model of the OBJ asset `asset`.
project::Scenery& add_custom_scenery(Project& p, const std::string& asset, uint32_t scale = 1000);
// Four cells of the mission's theme.
building::Stamp& add_stamp(Project& p);
building::View& add_view(Project& p);
// The model key for the character index.
void replace_model(Project& p, uint64_t index, std::string key = "library:monk");

// Files as a user imports them, and the same added to a project (returning
// the asset ID).
morvek_assets::Bytes png_file(uint32_t width = 2, uint32_t height = 2);
// `triangles` triangles over one square.
std::string obj_text(size_t triangles);
// 16-bit mono PCM at 8,000 Hz.
morvek_assets::Bytes wav_file(size_t samples = 800);
std::string add_png(Project& p, uint32_t width = 2, uint32_t height = 2);
// A side × side PNG of one colour (0xRRGGBB, opaque), a few kilobytes
// however large.
morvek_assets::Bytes flat_png(uint32_t colour, uint32_t side = 2048);
// The tile project holding `textures` one-colour 2048 × 2048 PNGs of the
// colours from `first` on: twelve fill the 192 MiB decoded budget in a
// project file of about 350 KB.
Project texture_heavy_project(uint32_t first, size_t textures = 12);
std::string add_obj(Project& p, size_t triangles = 1);
std::string add_wav(Project& p);

}  // namespace morvek_test::studio
