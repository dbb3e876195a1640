// Writing the open vault's saved index, through the background writer.

#include <system_error>

#include "wendle_app/app.hpp"
#include "wendle_app/saved_index.hpp"
#include "wendle_core/later.hpp"
#include "wendle_fs/atomic.hpp"

namespace wendle_app::app {

namespace fs = std::filesystem;

/// Queues bytes for a file of the saved index; no place drops them.
void WendleApp::write_derived(Place const& place, std::string bytes)
{
    if (place.outside) {
        fs::path const file = *place.outside;
        wendle_core::later::write(file, [file, bytes = std::move(bytes)] {
            std::error_code error;
            fs::create_directories(file.parent_path(), error);
            (void)wendle_fs::atomic::write(file, bytes);
        });
    } else if (place.inside && m_fs) {
        fs::path const key = m_fs->root() / place.inside->text();
        wendle_core::later::write(key, [storage = m_fs, inside = *place.inside, bytes = std::move(bytes)] {
            (void)storage->write(inside, bytes);
        });
    }
}

/// Writes the saved index when the index or the picture count changed.
void WendleApp::save_index()
{
    if (!m_harness.keeps_files || !m_vault_path || !m_fs)
        return;
    if (!m_vault.index.dirty() && m_images.size_count() == m_vault.picture_count)
        return;
    auto const sizes = m_images.sizes();
    m_vault.picture_count = sizes.size();

    bool const shared = m_fs->shared();
    fs::path const& root = *m_vault_path;
    Place main;
    if (shared) {
        // No configuration folder, no place for a shared vault's index.
        if (!m_config_dir)
            return;
        main.outside = index_file_in(*m_config_dir, root);
    } else {
        main.inside = wendle_fs::VPath::parse(INSIDE_INDEX);
    }

    wendle_idx::Container container;
    container.key = shared ? path_text(root) : std::string(THIS_VAULT);
    container.spilled_before = m_vault.spilled;
    m_vault.index.set_dirty(false);
    container.sections.push_back(m_vault.index.notes_section());
    wendle_core::derived::PictureSizes pictures;
    pictures.reserve(sizes.size());
    for (auto const& [path, size] : sizes)
        pictures.emplace_back(fs::path(path), wendle_core::derived::Size { size.x, size.y });
    container.sections.push_back(wendle_core::derived::pictures(root, pictures));
    container.sections.push_back(m_search.corpus.sieves(root));

    auto finished = std::move(container).finish();
    m_vault.spilled.clear();
    // The side files go first: the main file names their hashes, and one
    // landing before them would vouch for stale bytes.
    for (auto& spilled : finished.spilled) {
        m_vault.spilled.push_back(spilled.id);
        write_derived(
            derived_at(m_config_dir, root, spilled.id, shared), std::string(spilled.blob.begin(), spilled.blob.end()));
    }
    write_derived(main, std::string(finished.file.begin(), finished.file.end()));
    trace("save_index");
}

} // namespace wendle_app::app
