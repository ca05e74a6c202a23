// Artwork pack folders for tests: pack.json from its sections, PNG pictures
// through the test PNG writer, OBJ and other texts, and the same folder as a
// .tar.zst written by python3's tarfile and the real zstd.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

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

private:
    std::filesystem::path root_;
};

// A picture of one colour.
morvek_pc::visuals::pixels::Image solid(uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba);

}  // namespace morvek_test
