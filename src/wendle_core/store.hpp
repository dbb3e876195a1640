#pragma once

// The vault's store of named binary blobs, kept as ".wendle/wendle.wdb".

#include "wendle_fs/fs.hpp"
#include "wendle_idx/blobs.hpp"

#include <memory>
#include <string_view>

namespace wendle_core::store {

/// Where the store is kept inside the vault.
inline constexpr std::string_view FILE_PATH = ".wendle/wendle.wdb";

class Store {
public:
    /// Waits for the background writer, then reads the vault's store; a
    /// missing, unreadable or damaged file gives what could be read.
    static Store load_in(wendle_fs::Fs const& fs);
    /// Queues a write of the store as it is now; a failed write is dropped.
    void save_in(std::shared_ptr<wendle_fs::Fs> fs) const;

    wendle_idx::blobs::Blobs& blobs() { return m_blobs; }
    wendle_idx::blobs::Blobs const& blobs() const { return m_blobs; }

private:
    wendle_idx::blobs::Blobs m_blobs;
};

} // namespace wendle_core::store
