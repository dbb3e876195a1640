#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace wendle_test {

/// A fresh folder under the system's temporary folder, removed with everything
/// in it when the value goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::filesystem::path const& path() const { return m_path; }
    /// The path of `relative` inside the folder.
    std::filesystem::path operator/(std::string_view relative) const { return m_path / relative; }
    /// Writes a file (creating its folders) and returns its path.
    std::filesystem::path write(std::string_view relative, std::string_view bytes) const;
    /// The whole content of a file inside the folder; empty when missing.
    std::string read(std::string_view relative) const;

private:
    std::filesystem::path m_path;
};

} // namespace wendle_test
