#pragma once

// A test's own home folder: HOME points into a fresh folder and no other
// variable leads to a configuration folder, until the value goes.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"

namespace wendle_test {

// HOME in a fresh folder, and no other way to a configuration folder.
class Home {
public:
    Home()
    {
        for (char const* name : { "HOME", "XDG_CONFIG_HOME", "USERPROFILE" }) {
            char const* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("HOME", m_dir.path().c_str(), 1);
    }
    ~Home()
    {
        for (auto const& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    Home(Home const&) = delete;
    Home& operator=(Home const&) = delete;

    std::filesystem::path const& path() const { return m_dir.path(); }
    std::filesystem::path config() const { return m_dir / ".config/wendle"; }
    void write(std::string_view relative, std::string_view bytes) const { (void)m_dir.write(relative, bytes); }

private:
    TempDir m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace wendle_test
