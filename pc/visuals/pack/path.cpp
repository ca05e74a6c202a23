/*
 * Decides from the text alone whether a name may be joined to a pack folder. validate_path turns
 * the yes or no of plain into a status; plain first refuses faults of the whole name, then walks
 * the parts between slashes, and last asks std::filesystem what the running platform itself reads
 * as a root. No state is kept between calls.
 */
#include "pc/visuals/pack/path.h"

#include <filesystem>
#include <string>

namespace morvek_pc::visuals::pack {
namespace {

bool has_control(std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        // Where char is signed, a UTF-8 byte such as 0xc3 would be negative and pass for a control
        // character without this cast.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) return true;
        // U+0080..U+009F in UTF-8: C2 80..C2 9F.
        if (c == 0xc2 && i + 1 < name.size()) {
            const auto d = static_cast<unsigned char>(name[i + 1]);
            if (d >= 0x80 && d <= 0x9f) return true;
        }
    }
    return false;
}

// Windows opens these device names whatever the extension.
bool is_device(std::string_view part) {
    // Only the text before the first dot counts: "com1.tar.gz" gives COM1 and is refused, while
    // "com10" has five characters and is allowed.
    const std::string_view stem = part.substr(0, part.find('.'));
    std::string upper(stem);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

bool plain(std::string_view name) {
    if (name.empty() || name.find(':') != std::string_view::npos || has_control(name) ||
        name.find('\\') != std::string_view::npos)
        return false;
    size_t begin = 0;
    while (true) {
        const size_t end = name.find('/', begin);
        const std::string_view part =
            name.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (part.empty() || part == "." || part == "..") return false;
        // Windows drops trailing spaces and dots, so "a." would name the same file as "a" there.
        if (part.back() == ' ' || part.back() == '.') return false;
        if (is_device(part)) return false;
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    const std::filesystem::path path{std::string(name)};
    if (path.has_root_name() || path.has_root_directory()) return false;
    for (const auto& component : path)
        if (component == "." || component == ".." || component.has_root_path()) return false;
    return true;
}

}  // namespace

morvek_assets::Status validate_path(std::string_view name) {
    if (plain(name)) return {};
    return morvek_assets::fail("Asset path must stay inside the pack: " + std::string(name));
}

}  // namespace morvek_pc::visuals::pack
