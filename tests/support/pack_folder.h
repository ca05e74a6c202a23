// Artwork pack folders for tests: pack.json from its sections, PNG pictures
// through the test PNG writer, OBJ and other texts, and the same folder as a
// .tar.zst written by python3's tarfile and the real zstd.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pc/visuals/pixels.h"

namespace morvek_test {

class PackFolder {
public:
    explicit PackFolder(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    // Starts as {"version": 1}; written by write().
    nlohmann::json manifest = {{"version", 1}};

    void png(const std::string& name, const morvek_pc::visuals::pixels::Image& image) const;
    void text(const std::string& name, const std::string& content) const;
    void fifo(const std::string& name) const;
    void write() const;
    // Every regular file of the folder in one archive at `path`.
    void archive(const std::filesystem::path& path) const;
    // A player body `identity` named `name` into the manifest: one part per
    // joint position, part i hanging from parents[i] (negative: a root),
    // each a box of half-size `half` in vertex colour `rgb` ("box.obj",
    // material "box", written here).
    void box_body(const std::string& identity, const std::string& name, const std::vector<int>& parents,
                  const std::vector<std::array<int, 3>>& positions, int half = 45,
                  std::array<float, 3> rgb = {1, 0, 0});

private:
    std::filesystem::path root_;
};

// A folder at `root` holding one player body, "body": fifteen red boxes of
// half-size 10 in a chain, each joint 20 units below its parent's.
std::filesystem::path chain_body(const std::filesystem::path& root);

// A picture of one colour.
morvek_pc::visuals::pixels::Image solid(uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba);

}  // namespace morvek_test
