#include "tests/support/pack_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/files.h"
#include "tests/support/png_writer.h"

namespace morvek_test {

namespace fs = std::filesystem;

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
        if (!entry.is_regular_file()) continue;
        entries.push_back(file(entry.path().lexically_relative(root_).generic_string(), read_text(entry.path())));
    }
    fs::path tar = path;
    tar += ".tar";
    write_tar(tar, entries);
    compress(tar, path, {"zstd", "-q", "-c", "--check"});
}

morvek_pc::visuals::pixels::Image solid(uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba) {
    morvek_pc::visuals::pixels::Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (size_t i = 0; i < image.pixels.size(); i += 4) std::copy(rgba.begin(), rgba.end(), image.pixels.begin() + i);
    return image;
}

}  // namespace morvek_test
