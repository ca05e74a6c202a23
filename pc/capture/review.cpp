#include "pc/capture/review.h"

#include <system_error>

namespace morvek_pc::capture::review {

namespace fs = std::filesystem;

morvek_assets::Status prepare_directory(const fs::path& folder) {
    return prepare_directory(folder, "Preview output must be an empty directory");
}

morvek_assets::Status prepare_directory(const fs::path& folder, const std::string& refusal) {
    std::error_code error;
    const auto status = fs::status(folder, error);
    if (error && status.type() != fs::file_type::not_found) return morvek_assets::fail(error.message());
    if (fs::exists(status)) {
        fs::directory_iterator it(folder, error);
        if (error) return morvek_assets::fail(error.message());
        if (it != fs::directory_iterator()) return morvek_assets::fail(refusal);
    }
    fs::create_directories(folder, error);
    if (error) return morvek_assets::fail(error.message());
    return {};
}

}  // namespace morvek_pc::capture::review
