/*
 * Backs each TempDir with a folder of its own made by mkdtemp, keeps its path as the base for
 * reads and writes, and deletes the whole tree when the object dies.
 */
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace wendle_test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "wendle-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("couldn't make a temporary folder");
    // mkdtemp has replaced the six X's in place, so pattern now holds the real path.
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // A test may leave a folder without write permission behind.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Runs before the increment descends into this folder, so the walk can enter it. Links are
        // left out because permissions would follow one to a folder outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(
                it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    }
    // The walk doesn't visit the starting folder itself.
    std::filesystem::permissions(
        m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDir::write(std::string_view relative, std::string_view bytes) const
{
    auto target = m_path / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return target;
}

std::string TempDir::read(std::string_view relative) const
{
    std::ifstream in(m_path / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace wendle_test
