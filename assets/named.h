// A message about a file names the file once, in front.
#pragma once

#include <filesystem>
#include <string>

namespace morvek_assets {

// "FILE: message", unless the message names the file already.
inline std::string named(const std::filesystem::path& file, std::string message) {
    const std::string name = file.string();
    if (message.find(name) == std::string::npos) message = name + ": " + message;
    return message;
}

}  // namespace morvek_assets
