// Loaded artwork packs made in code, for mesh building and the exports:
//
//     Pack pack = PackBuilder()
//                     .image("0123…", pixels::Image{2, 2, bytes})
//                     .material("skin", {.texture = "0123…"})
//                     .model("actors/0000/0", {obj_triangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "skin")})
//                     .build();
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pc/visuals/pack/pack.h"

namespace morvek_test {

// A triangle of a replacement model: corner i uses "v" statement
// `first_vertex` + i, with uv (0, 0), (1, 0), (0, 1) and no normal.
morvek_pc::visuals::obj::Triangle obj_triangle(const std::array<std::array<float, 3>, 3>& positions,
                                                const std::string& material, uint64_t first_vertex = 0);

class PackBuilder {
public:
    PackBuilder& image(const std::string& identity, morvek_pc::visuals::pixels::Image image);
    PackBuilder& material(const std::string& name, morvek_pc::visuals::pack::Material material);
    PackBuilder& model(const std::string& key, std::vector<morvek_pc::visuals::obj::Triangle> triangles);
    PackBuilder& skin(const std::string& key, std::vector<morvek_pc::visuals::appearance::skin::Influence> skin);
    PackBuilder& patches(const std::string& key, std::vector<morvek_pc::visuals::model_patch::Patch> patches);
    PackBuilder& lights(std::vector<morvek_pc::visuals::lights::Rule> rules);
    PackBuilder& water(const std::string& identity, morvek_pc::visuals::water::Kind kind);
    PackBuilder& vegetation(const std::string& identity, morvek_pc::visuals::vegetation::Kind kind);
    PackBuilder& motion(const std::string& key, std::vector<morvek_pc::visuals::motion::Rule> rules);
    PackBuilder& surface(const std::string& identity, morvek_pc::visuals::relief::Surface surface);
    morvek_pc::visuals::pack::Pack build() const { return pack_; }

private:
    morvek_pc::visuals::pack::Pack pack_;
};

}  // namespace morvek_test
