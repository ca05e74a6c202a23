// Environment changes that last for one scope: each named variable is set
// (a value) or removed (nullopt) and put back as it was afterwards.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace morvek_test {

class ScopedEnv {
public:
    explicit ScopedEnv(const std::map<std::string, std::optional<std::string>>& changes) {
        for (const auto& [name, value] : changes) set(name, value);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) apply(name, value);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        apply(name, value);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace morvek_test
