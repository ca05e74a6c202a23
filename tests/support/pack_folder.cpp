/*
 * Writes an artwork pack as real files under a root folder and can bundle that folder into a
 * compressed tar. The manifest stays in memory until write() stores it as pack.json, and archive()
 * takes only what is on disk, so write() has to run first. The png, text and fifo helpers report
 * failure through ASSERT macros, which return from the helper but not from its caller.
 */
#include "tests/support/pack_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/files.h"
#include "tests/support/png_writer.h"

namespace morvek_test {

namespace fs = std::filesystem;

// Files already in the folder are kept, and archive() would pick them up as well.
PackFolder::PackFolder(fs::path root) : root_(std::move(root)) { fs::create_directories(root_); }

void PackFolder::png(const std::string& name, const morvek_pc::visuals::pixels::Image& image) const {
    fs::create_directories((root_ / name).parent_path());
    const std::string problem = write_png(root_ / name, image.width, image.height, image.pixels);
    ASSERT_TRUE(problem.empty()) << problem;
}

void PackFolder::text(const std::string& name, const std::string& content) const {
    ASSERT_TRUE(write_text(root_ / name, content)) << name;
}

void PackFolder::fifo(const std::string& name) const {
    fs::create_directories((root_ / name).parent_path());
    ASSERT_EQ(::mkfifo((root_ / name).c_str(), 0644), 0) << name;
}

void PackFolder::write() const { text("pack.json", manifest.dump()); }

void PackFolder::archive(const fs::path& path) const {
    std::vector<ArchiveEntry> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        // Skips directories and also FIFOs, where opening one to read would block while it has no
        // writer.
        if (!entry.is_regular_file()) continue;
        // Entry names are relative to the root with forward slashes, so root/a/b.png is stored as
        // a/b.png.
        entries.push_back(file(entry.path().lexically_relative(root_).generic_string(), read_text(entry.path())));
    }
    fs::path tar = path;
    tar += ".tar";
    write_tar(tar, entries);
    compress(tar, path, {"zstd", "-q", "-c", "--check"});
}

void PackFolder::box_body(const std::string& identity, const std::string& name, const std::vector<int>& parents,
                          const std::vector<std::array<int, 3>>& positions, int half, std::array<float, 3> rgb) {
    std::string box;
    // The low three bits of i choose the signs of x, y and z: i = 5 gives +half, -half, +half.
    // Faces count vertices from 1, so that corner is number 6 below.
    for (int i = 0; i < 8; ++i)
        box += "v " + std::to_string(i & 1 ? half : -half) + " " + std::to_string(i & 2 ? half : -half) + " " +
               std::to_string(i & 4 ? half : -half) + " " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) +
               " " + std::to_string(rgb[2]) + "\n";
    box += "usemtl box\n";
    for (const char* face :
         {"1 3 4", "1 4 2", "5 6 8", "5 8 7", "1 2 6", "1 6 5", "3 7 8", "3 8 4", "1 5 7", "1 7 3", "2 4 8", "2 8 6"})
        box += std::string("f ") + face + "\n";
    // The file and material names are fixed, so bodies in one folder share a single box size and
    // colour.
    text("box.obj", box);
    nlohmann::json parts = nlohmann::json::array();
    for (size_t i = 0; i < positions.size(); ++i) {
        nlohmann::json part = {{"file", "box.obj"}, {"position", positions[i]}};
        // A negative parent, or a parents list shorter than positions, leaves the part without a
        // parent key.
        if (i < parents.size() && parents[i] >= 0) part["parent"] = parents[i];
        parts.push_back(part);
    }
    manifest["materials"]["box"] = {{"texture", nullptr}, {"blend", 0}, {"double_sided", true}};
    manifest["player_models"][identity] = {{"name", name}, {"parts", parts}};
}

fs::path chain_body(const fs::path& root) {
    PackFolder folder(root);
    std::vector<int> parents;
    std::vector<std::array<int, 3>> positions;
    // Part 0 gets parent -1 and sits at the origin; parts 1 to 14 each name the part before them,
    // with a y step of -20 that equals the height of a box with half 10.
    for (int i = 0; i < 15; ++i) {
        parents.push_back(i - 1);
        positions.push_back({0, i ? -20 : 0, 0});
    }
    folder.box_body("body", "Body", parents, positions, 10);
    folder.write();
    return folder.root();
}

morvek_pc::visuals::pixels::Image solid(uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba) {
    // Widening width first makes the product size_t, so large dimensions don't wrap at 32 bits
    // where size_t is 64 bits wide.
    morvek_pc::visuals::pixels::Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (size_t i = 0; i < image.pixels.size(); i += 4) std::copy(rgba.begin(), rgba.end(), image.pixels.begin() + i);
    return image;
}

}  // namespace morvek_test
